// The world-map effects test module's entries, shared by the module and its host: the effect
// emitters and particles, the billboards and the script runner.
#pragma once

namespace worldmap_effects_test {

using word = unsigned;

enum Entry : word {
  kAllocSlots = 1,
  kFreeSlots,
  kStartEmitters,  // group, position, angles
  kStopEmitters,   // group
  kStopParticles,  // group
  kRunEmitters,
  kDrawParticles,
  kResolveLists,
  kDrawBillboards,
  kRunScript,    // slot
  kBenchFrames,  // frames: that many frames of billboards and particles, run and drawn
  kAllocQuads,   // the billboards' quad buffers, then the particles'
};

// The module's heap in place of the game's: blocks handed out upward from kHeapBase.
constexpr word kHeapBase = 0x80100000;
// Calls of the routines the module stands in for (the sound driver's three, the actor
// request), in order: count, then 4 words a call (kind, then the arguments).
constexpr word kCallLog = 0x8007F000;
constexpr word kCallLogCalls = 64;
// The area data is not in this module: what its stand-in answers for the bytes a section holds.
constexpr word kSectionBytes = 0x8007EFEC;
// The loop guard's passes within one entry's call; past the limit it traps.
constexpr word kPollCount = 0x8007EFF0;
constexpr word kPollLimit = 1000000;
enum Call : word { kPlayEffect = 1, kSlideVolume, kSeqFade, kActorRequest, kHeapAlloc, kHeapFree };

}  // namespace worldmap_effects_test
