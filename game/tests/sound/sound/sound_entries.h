// The sound test module's entries, the cells its doubles keep and the scenario its boot runs
// under the real runtime; shared by the module and the host-side tests.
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
  kStartQueue,     // the sound library and the driver's queue as the start-up leaves them
  kQueue,          // completion routine from kNextCompletion
  kStartNext,
  kSync,
  kRingFull,
  kStreamPart,
  kTransferDone,  // the DMA channel 4 completion, through interrupt delivery
  kSpuIrq,        // the sound processor's interrupt, through interrupt delivery
  kLoadWaveBank,
  kFindWaveBank,
  kReleaseWaveBank,
};

// Counts the runs of the tick's handler.
constexpr unsigned kTickRuns = 0x80001000;
constexpr unsigned kTickHandler = 0x8003C020;

// The completion routine kQueue passes.
constexpr unsigned kNextCompletion = 0x80001010;
// What the routine at kQueueAgain queues: target, source, count.
constexpr unsigned kAgain = 0x80001020;

// Console code addresses of the doubles: each logs its tag and what it sees.
constexpr unsigned kRecordDone = 0x8000F000;    // logs flags, read and write index
constexpr unsigned kQueueAgain = 0x8000F010;    // logs as kRecordDone, then queues kAgain
constexpr unsigned kRecordHook = 0x8000F020;    // the sound interrupt's hook: logs flags
constexpr unsigned kEventHandler = 0x8000F030;  // a transfer event's handler: logs
// The library's callback reaching the driver's completion logs the inside-interrupt flag.
constexpr unsigned kTagCompletion = 0xC0000000;

// The log: a count, then words.
constexpr unsigned kLog = 0x80001100;
constexpr unsigned kLogLimit = 256;
// The error signal's codes: a count, then codes.
constexpr unsigned kErrors = 0x80001080;
constexpr unsigned kErrorLimit = 15;

// The boot scenario: the driver's queue started, the wave bank file at kScenarioFile loaded and
// its upload awaited; then vertical blanks for ever.
constexpr unsigned kScenarioFile = 0x80001400;
constexpr unsigned kScenarioCopy = 0x80001404;
constexpr unsigned kScenarioFlagsLoaded = 0x80001408;
constexpr unsigned kScenarioFlagsSynced = 0x8000140C;
constexpr unsigned kScenarioDone = 0x80001410;

}  // namespace sound_test
