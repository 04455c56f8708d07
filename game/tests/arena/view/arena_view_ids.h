// What the arena view test module and its host share: the entries, their argument words and the
// doubles' log.
#pragma once

namespace arena_view_test {

constexpr unsigned kArgs = 0x80000E00;        // u32[8]
constexpr unsigned kVectorsOut = 0x80000E40;  // VXY0, VZ0, VXY1, VZ1, VXY2, VZ2 after a load
constexpr unsigned kLogCount = 0x80000F00;
constexpr unsigned kLog = 0x80000F10;  // records of five words: the call, four arguments
constexpr unsigned kLogRecords = 200;
constexpr unsigned kChargeMarks = 0x80000EC0;  // s32[2]: each side's special charge check

enum Entry : unsigned {
  kHeapInit = 1,
  kHeapAlloc,     // size, policy
  kSetScreen,     // x offset, y offset, distance
  kInitFighter,   // actor, file, side
  kPlace,         // actor
  kAllocLayer,    // length
  kAllocRig,      // layer
  kDrawArena,     // rig: the public routine
  kDrawBody,      // rig: the console body alone
  kStartLayer,    // layer
  kAimRig,        // rig
  kDrawStage,     // view matrix
  kLoadView,      // matrix: rotation and translation loaded
  kProject3,      // three SVECTORs: loaded and projected (RTPT), then NCLIP
  kGroundPacket,  // the seven arguments
  kGroundSliver,  // the seven arguments
  kLoadRgbc,      // colour word into RGBC
  kFaceVectors,   // face, vertices, slot, defer; V0 to V2 stored at kVectorsOut
  kMeshLink,      // packet, entry, length code, coords, count
  kScaleVector,   // source, dest, factor
  kModelNode,     // node, sprite model: a node model made, attached and built
  kNodeAlloc,
  kAddChild,       // parent, child
  kCopyInstances,  // source, parent
  kDrawTree,       // node
  kDrawInstances,  // node
  kClearOt,        // table, entries
  kSetFarColor,    // r, g, b
  kBenchFrame,     // rig, count: that many frames of the public routine, buffers alternating
  kBenchGround,    // view, count: that many ground passes
  kRelocateGroup,  // group
  kSpawnEffects,   // the ground particles' pools made and filled at both fighters, 40 lines latched
};

// The doubles' calls, as the log records them.
enum Call : unsigned {
  kMenuOverlay = 1,  // root word
  kPlayVolumePan,    // effect, channel, volume, pan
  kSetVolume,        // channel, volume
  kSetPan,           // channel, pan
  kStopChannel,      // channel
  kStopAll,
};

}  // namespace arena_view_test
