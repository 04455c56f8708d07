// What the arena entry test module and its host share: the log its doubles write, the cells
// that steer them, the test task's marks, and the module's entries.
#pragma once

namespace arena_entry_test {

// The log: a count, then words. A double writes kTag | its id, then its arguments.
constexpr unsigned kLogCount = 0x80001000;
constexpr unsigned kLog = 0x80001004;
constexpr unsigned kLogCapacity = 0x3000;
constexpr unsigned kTag = 0xD0000000;
constexpr unsigned kTagMask = 0xFF000000;
enum Call : unsigned {
  kDrawSyncCallback = 1,
  kInitGeom,
  kOwnerTag,
  kSelectDirectory,
  kConsoleOpen,
  kConsoleFlush,
  kConsolePrintf,
  kConsoleColor,
  kSoftReset,
  kHeapUpdate,
  kHeapReport,
  kVsync,
  kSync,
  kPutDispEnv,
  kDrawEnv,
  kAddQueue,
  kRemoveBank,
  kStopSeq,
  kReleaseSeq,
  kNextMode,
  kModeDispatch,
  kSoundReset,
  kAgeVoices,
  kGlowStep,
  kDrawWheels,
  kMenuOverlay,
  kGlowDraw,
  kDebugHook,
  kFieldFrame,  // visit
  kTaskStart,   // visit, argument, arena frame counter
  kTaskFrame,   // visit, frame, buffer index, shown buffer
  kTaskDeep,    // visit, frame, depth
  kCdRead,
  kCdSync,    // mode
  kHeapFree,  // block
};

// Cells the doubles read, in RAM the code under test leaves alone.
constexpr unsigned kScenario = 0x80000F00;     // 0 direct entries, 1 the field and arena
constexpr unsigned kActiveMasks = 0x80000F08;  // u32[4]: the mask by sound & 3
constexpr unsigned kFieldFrames = 0x80000F18;  // field frames before each visit
constexpr unsigned kTaskFrames = 0x80000F1C;   // task frames before the task leaves
constexpr unsigned kVisits = 0x80000F20;       // visits begun
constexpr unsigned kTaskDebug = 0x80000F24;    // the debug flags the task sets at its start
constexpr unsigned kTaskSum = 0x80000F28;      // the task's locals, summed each frame
constexpr unsigned kTaskEntry = 0x80DE0010;    // the test task's code address
constexpr unsigned kDebugHookEntry = 0x80DE0020;

enum Scenario : unsigned { kDirect = 0, kVisiting = 1 };

enum Entry : unsigned {
  kHeapInit = 1,
  kSaveSettings,
  kSetUpSettings,
  kFlagSet,
  kAddUnlocked,
  kAllocFile,
  kAllocLayer,
  kStartLayer,
  kLinkLayer,
  kCompact,
  kSetResolution,
  kInitSprite,
  kFadeFrame,
  kExit,
  kIsExiting,
  kCopyWords,
  kVblankHook,
  kDrawSyncCallbackEntry,
  kSetDrawArea,
  kSetDrawOffset,
  kLoadModel,
  kReleaseModel,
};

}  // namespace arena_entry_test
