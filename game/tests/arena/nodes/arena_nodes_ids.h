// What the arena nodes test module and its host share: the log of its doubles, the heap they
// stand for, and the module's entries.
#pragma once

namespace arena_nodes_test {

constexpr unsigned kLogCount = 0x80001000;
constexpr unsigned kLog = 0x80001004;
constexpr unsigned kLogCapacity = 0x3000;
constexpr unsigned kTag = 0xD0000000;
constexpr unsigned kTagMask = 0xFF000000;
enum Call : unsigned {
  kAlloc = 1,       // class, size, block
  kFree,            // block
  kDelayFree,       // block, frames
  kStartMorph,      // model, mode
  kBuildPackets,    // model, packets, mode
  kClutOverride,    // x, y
  kFreeOwnedBlock,  // model
  kRelocateGroup,   // group
  kLoadImageList,   // list, mode a, x a, y a, mode b, x b, y b
  kLoadImage,       // x, y, w, h (as two words, x | y << 16 and w | h << 16), data
};

// The doubles' heap: blocks handed out upward from here, each 16-byte aligned.
constexpr unsigned kHeapNext = 0x80000F00;
constexpr unsigned kHeapBase = 0x80100000;
constexpr unsigned kMorphState = 0x80AB0000;  // what the morph start answers

enum Entry : unsigned {
  kNodeAlloc = 1,
  kNodeReset,
  kAddChild,
  kSetModel,
  kSetLight,
  kSetOverrides,
  kAllocModel,
  kInitModel,
  kFreeTree,
  kEase,
  kRewind,
  kStep,
  kStepAll,  // players, count, blend: each by one frame, rewound when it ends
  kPlaceModel,
  kPartVisibility,
  kLoadPoseFlags,
  kStorePoseFlags,
  kPartPoint,     // actor, part << 16 | vertex, out
  kInitFromFile,  // actor, file, side
};

}  // namespace arena_nodes_test
