// What the world-map mode test module and its host share: the entries, the argument words, the
// doubles' log and the scripts the handler, actor, pad, stream and menu doubles follow.
#pragma once

namespace worldmap_mode_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[8]
// The doubles' log: a count, then per call its tag and five words.
constexpr unsigned kLog = 0x80010000;
constexpr unsigned kLogWords = 6;
constexpr unsigned kLogCapacity = 2500;

// The handler doubles' script, consumed one entry per handler call: the result and mode index
// to set (kKeep leaves them), 1 to spawn the scripted actor, 1 to set the next-scene flag.
constexpr unsigned kHandlerScript = 0x80040000;  // u32 count taken, then 16-byte entries
constexpr unsigned kHandlerEntries = 16;
constexpr int kKeep = 0x7FFFFFFF;

// The scripted actor's frames: one 32-byte record per run of its update, one a frame (the
// loop's set-up runs its start). The run count is at kActorRuns.
constexpr unsigned kActorRuns = 0x80040200;
constexpr unsigned kActorScript = 0x80040400;
constexpr unsigned kActorRecordBytes = 32;
constexpr unsigned kActorRecords = 64;
// Record fields (s32 each; kKeep leaves the global): the loop's stop with its result (+0), the
// menu request (+4), the encounter expiries (+8), the screen fade (+12), the path name id (+16),
// and the count of error answers the stream gives next (+20).
constexpr unsigned kActorRunLimit = 60;  // then the loop is stopped with kRunawayResult
constexpr int kRunawayResult = -99;

// The pad queue: a count, a read index, then 16-byte entries (the frame from which the state
// is taken, then the six words held 0, held 1, pressed 0, pressed 1, repeated 0, repeated 1).
constexpr unsigned kPadQueue = 0x80041000;
constexpr unsigned kPadEntries = 64;
// The controller kind on port 0 by call: a count of calls answering 0 (no pad) first.
constexpr unsigned kNoPadCalls = 0x80041800;
// The answers of the pending-read count, in turn (the last one repeats).
constexpr unsigned kPendingReads = 0x80041804;
constexpr unsigned kPendingReadAnswers = 8;
constexpr unsigned kFileSizes = 0x80041840;  // per file number 0 to 255: aligned size
constexpr unsigned kFileSizeEntries = 256;
constexpr unsigned kStreamErrors = 0x80041C40;  // error answers left for the next step

// The menu double's work: it fills both saved video-memory regions with a pattern and writes
// the party's member 1 and its riding from these words.
constexpr unsigned kMenuParty = 0x80041C80;  // u8[3] party, u8[3] riding

enum Logged : unsigned {
  kHandlerRan = 1,      // handler address, mode index, resuming, loop result
  kActorRan,            // run, buffer index, loop running, pad vertical blanks, menu request
  kModeSelected,        // mode
  kOverlayBlockLoaded,  // mode
  kModeDispatched,      // code
  kSeqCreated,          // data, first word of it
  kSeqPlayed,           // seq, level
  kSeqsStopped,
  kVSync,       // mode
  kPauseImage,  // y
  kVoicesSilenced,
  kVoicesRestored,
  kStreamStep,  // answer
  kStreamDrained,
  kSyncFlush,
  kRidingToggle,    // riding lock
  kEncounterCheck,  // expiries, path name
  kQuadsFreed,      // layer (1 billboards, 2 clouds, 3 effects)
  kQuadsAllocated,  // layer (0 terrain packets, 3 effects, 2 clouds, 1 billboards)
  kFadeSaved,       // frames, level, step, blend
  kFileListRead,    // list address, first file, its destination, second file
  kFileRead,        // file, destination
  kReadsSynced,     // the first word at the menu program's place
  kMenuRun,         // screen, debug start, screen parameter, riding lock
  kDisplayInit,
  kAreaImageUploaded,
  kPaletteLoaded,  // x, y
  kPadQueueCleared,
  kSoftResetCheck,
  kFillStarted,  // index
  kUploadsRun,
  kPartyApplied,  // movement mode
  kLayerAsked,
  kDirectorySelected,  // group, sub
  kPendingAsked,       // answer
};

enum Entry : unsigned {
  kInitDigests = 1,
  kSetUp,       // the heap above the overlay, the actor slots, the GPU and both display buffers
  kMain,        // worldmap_main
  kMainByCode,  // the main routine by its console code address, as the mode kernel enters it
  kFrameLoop,   // the loop alone
  kMenuVisit,   // the visit alone
  kPaint,       // LoadImage of (x | y << 16, w | h << 16) from the address in argument 2
};

// The menu program file's contents (its first 0x400 bytes), handed to the list read's
// destination by the CD double.
constexpr unsigned kMenuProgramContents = 0x80140000;
constexpr unsigned kMenuProgramBytes = 0x400;

}  // namespace worldmap_mode_test
