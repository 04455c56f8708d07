// The sound test module's entries and the cells its doubles keep; shared by the module and the
// host-side tests.
#pragma once

namespace sound_test {

enum Entry : unsigned {
  kInitPool = 1,
  kAllocLow,
  kAllocHigh,
  kFree,
  kClear,
  kCopy,
  kInitMap,
  kAllocSpuAt,
  kAllocWaveBank,
  kFreeSpu,
  kFindFreeSpu,
  kClaim,
  kKeyOn,
  kRelease,
  kKeyOff,
  kWriteRelease,
  kSilence,
  kRestore,
  kApplyVolumes,
  kSetStereoVolume,
  kOpenTickEvent,  // opens the tick's event as the start-up does and keeps its handle
  kHoldTick,       // DisableEvent on the tick's handle
  kDeliverTick,    // root counter 2's interrupt
};

// Counts the runs of the tick's handler.
constexpr unsigned kTickRuns = 0x80001000;
constexpr unsigned kTickHandler = 0x8003C020;

}  // namespace sound_test
