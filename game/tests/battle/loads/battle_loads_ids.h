// Shared by the battle loads test module and its hosts: the cells through which the host hands
// the booted module its commands, the frame log, the call log and its tags, and the entries.
#pragma once

namespace battle_loads_test {

// The test's own cells lie outside the console's memory map, so the real heap may take the whole
// of RAM; blocks the tests read from the disc or DMA from are heap blocks.
constexpr unsigned kCells = 0x30000000;
constexpr unsigned kStarted = kCells;          // 1 once the start-up is done
constexpr unsigned kCommand = kCells + 4;      // the entry to run, 0 when none
constexpr unsigned kDone = kCells + 8;         // commands finished
constexpr unsigned kResult = kCells + 12;      // the last command's result
constexpr unsigned kArgs = kCells + 16;        // eight words
constexpr unsigned kIdleFrames = kCells + 64;  // 1: battle frames between commands
constexpr unsigned kPopupShown = kCells + 68;  // battle_is_total_popup_shown
constexpr unsigned kFramesRun = kCells + 76;   // the frames' own ticks
constexpr unsigned kTickRuns = kCells + 80;    // 1: the frame's tick is the real one
// The battle menu run's doubles: the frames a started animation and a walk leg last, and the
// menu's states after the outermost frames, each change once.
constexpr unsigned kAnimationFrames = kCells + 84;
constexpr unsigned kWalkFrames = kCells + 88;
constexpr unsigned kMenuStatesSeen = kCells + 92;
constexpr unsigned kSingleActor = kCells + 96;  // the single action's sprite
constexpr unsigned kMenuStates = kCells + 0x100;
constexpr unsigned kMenuStatesCapacity = 64;

// One entry per frame's own tick, as the frame stood then.
constexpr unsigned kFrameLog = 0x30001000;
constexpr unsigned kFrameLogCapacity = 4096;
struct FrameEntry {
  unsigned nesting;
  unsigned pending_reads;
  unsigned module_loaded;   // sprite_battle_module_loaded
  unsigned objects_loaded;  // battle_gear_objects_loaded
  unsigned load_count;      // battle_gear_object_load_count
  unsigned active_tasks;
  unsigned play_time_before;  // pad_vblank_count as the tick began
  unsigned play_time_after;   // and as it returned
};

// The call log: a count, then for each call its tag and five argument words.
constexpr unsigned kLog = 0x30100000;
constexpr unsigned kLogWords = 6;
constexpr unsigned kLogCapacity = 1024;

enum Tag : unsigned {
  kTagCreateObject = 1,  // slot, x, y, palette row, the file list
  kTagFollower,          // slot
  kTagObjectsIdle,
  kTagSoftReset,
};

enum Entry : unsigned {
  kRunFrames = 1,  // count
  kLoadModule,
  kLoadSlotCommandFile,  // sprite
  kInstallParts,         // file -> the last effect bank
  kFinishLoads,
  kStopReadsFinishLoads,
  kEndTurn,         // slot
  kMenuLoadModule,  // slot
  kMenuReleaseFile3,
  kMenuReleaseModule,
  kSelectMenuDirectory,  // -> the selected directory's index
  kSelectMusicDirectory,
  kBattleHeapAlloc,  // size, placement -> block
  kTextImage,        // width -> block
  kHeapAlloc,        // size, placement -> block, under the selected tag
  kHeapFree,         // block
  kSelectOwnerTag,   // tag
  kLoadWaveBank5,
  kReleaseWaveBank,
  kSoundBankId,          // object, kind
  kPlaySystemSound,      // effect
  kPlayMenuSound,        // effect
  kResultsSound,         // effect
  kEffectMask,           // effect id -> the channels playing it
  kDriverLoadWaveBank,   // block -> the bank, its transfer waited for
  kDriverAddEffectBank,  // bank
  kGearLoadStart,        // slot
  kUploadPortraits,      // block, first cell
  kUploadRequested,
  kSelectedDirectory,       // -> the selected directory's index
  kSelectDirectory,         // group, sub
  kBlockSize,               // block -> heap_get_block_size
  kStartTask,               // frames: an active task double that ends after them (0: never)
  kBenchStart,              // the heap and the sound driver without a disc, for the benchmark
  kDriverRemoveEffectBank,  // bank
  kStartPads,               // the pad layer as the boot starts it, read at every vertical blank
  kBuildCardLevels,         // use_game_data
  kBuildCardExpRows,        // the totals, then the experience to count
  kWaitForCross,            // the fanfare, then the wait for the confirm button
  kOpenWindow,              // slot, x, y, width, height, grow
  // The battle menu run's, in its own module.
  kPlaceSprites,    // the command file the members' records name, the others'
  kPlayActionList,  // slot
  kOpenTurn,        // slot, target slot, next turn slot: the walk to the target
  kCancelTurn,
  kCommitAction,  // slot, targets, animation, step command
  // The effect modules' tasks, run through the dispatch while a module read from the disc is
  // resident.
  kAllocTwoNode,  // size, owner, update, draw, destroy -> block
  kRunMainList,
  kRunDrawList,
  kEndTwoNode,  // block: both nodes unlinked, the block freed
};

}  // namespace battle_loads_test
