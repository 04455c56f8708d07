// What the arena task test module and its host share: the entries, their argument words, the
// log the doubles write, and the staged files the disc doubles read.
#pragma once

namespace arena_task_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[8]
constexpr unsigned kLogCount = 0x80001000;
constexpr unsigned kLog = 0x80001004;  // records of 5 words: call, then four arguments
constexpr unsigned kLogRecords = 400;
// The staged files: file n's address and size at kStagedFiles + 8 n, the bytes from kStage.
constexpr unsigned kStagedFiles = 0x80002E00;  // {u32 address, u32 size}[16]
constexpr unsigned kStagedFileCount = 16;
constexpr unsigned kStage = 0x8001D000, kStageEnd = 0x80030000;

enum Call : unsigned {
  kLightRig = 1,     // layer
  kAllocLayer,       // length
  kRelocateModel,    // model
  kReadList,         // list, next
  kSyncReads,        // mode
  kResolution,       // width
  kEnvmapMapping,    // u, v
  kVblankHook,       // code
  kFontCluts,        // background
  kLayoutPage,       // page
  kCreateEmitter,    // shape, emitter
  kAllocPool,        // emitter, count
  kFreeScreenCopy,   // keep
  kAddEffectBank,    // bank
  kCreateSeq,        // data, seq
  kPlaySeq,          // seq, level
  kWindowOpen,       // window, image x, image row, screen x
  kResetBackground,  // -
  kWinnerScreen,     // actor
  kGeomScreen,       // h
  kMenuUpdate,       // current menu
  kShowPage,         // page
  kHideCaptions,     // -
  kMenuOverlay,      // entry
  kGlowStep,         // -
  kGlowDraw,         // entry, level, mode
  kGlowFree,         // -
  kStartLayer,       // layer
  kLinkLayer,        // layer
  kClearBuffers,     // -
  kFreeTree,         // node
  kStopEffects,      // -
  kSeqTempo,         // seq, tempo
  kLoadWholeFile,    // file, block
  kWindowReset,      // window
  kWindowFrame,      // window
  kLoadModel,        // side, model id
  kReleaseModel,     // side
  kInitFromFile,     // actor, file, side
  kFadeFrame,        // fade level
  kResetForRound,    // actor
  kStopSparks,       // emitter
  kClearGround,      // -
  kClearSparkles,    // -
  kSoundReset,       // -
  kTutorialStart,    // -
  kBoutUpdate,       // next state before
  kFrameActors,      // -
  kDrawArena,        // rig
  kReplayFrame,      // rig
  kVictoryFrame,     // rig
  kWinnerFrame,      // rig
  kSceneEnter,       // scene
  kRunScript,        // -
  kWindowColor,      // window, r
  kHighlightLine,    // window, row
  kQueueMessage,     // window, text
  kModeExit,         // -
  kMergePads,        // -
  kRawSectors,       // sector, destination, bytes
  kStepSetting,      // value, max, result
  kSound,            // effect
  kTextLine,         // text, cursor x
  kHighlight,        // value, blue
  kAimCamera,        // rig
  kLightActor,       // actor
  kDrawTree,         // node
  kHitSparks,        // table
  kDrawLines,        // table
};

// Cells the doubles read.
constexpr unsigned kBoutRequests = 0x80002F00;  // s32[2]: the state the next bout update asks for
                                                // on frame [0] (−1: none), then [1] ever after
constexpr unsigned kBoutFrames = 0x80002F08;    // bout updates so far
constexpr unsigned kStepBy = 0x80002F0C;        // what the menu's stepping adds to a value
constexpr unsigned kSelectFileSector = 0x80002F10;

enum Entry : unsigned {
  kHeapInit = 1,
  kHeapAlloc,  // size, policy
  kRunTask,
  kSetState,  // state
  kStartRound,
  kRunFrames,    // rig
  kSelectEnter,  // kind
  kStepFirst,
  kStepSecond,
  kDrawWheels,
  kTutorialFrame,  // rig
};

}  // namespace arena_task_test
