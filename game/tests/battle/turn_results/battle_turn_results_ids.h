// Shared by the battle turn and results test module and its hosts: entry numbers, the argument
// cell, the blocks the tests fill, the doubles' cells and the call log with its tags.
#pragma once

namespace battle_turn_results_test {

constexpr unsigned kArgs = 0x80180000;  // eight words

// Blocks the tests fill: the turn state, the formation, the battle UI, the graphics block, the
// direction arrows, eleven sprites and eleven battle objects.
constexpr unsigned kTurnStateBlock = 0x80181000;  // 760 bytes
constexpr unsigned kFormationBlock = 0x80182000;  // 832 bytes
constexpr unsigned kUiBlock = 0x80183000;         // 268 bytes
constexpr unsigned kArrowsBlock = 0x80183400;     // 240 bytes
constexpr unsigned kGraphicsBlock = 0x80184000;   // 40,000 bytes
constexpr unsigned kSpriteBlocks = 0x80190000;    // 11 of 180 bytes, 256 apart
constexpr unsigned kSpriteStride = 256;
constexpr unsigned kObjectBlocks = 0x80191000;  // 11 of 64 bytes
constexpr unsigned kObjectStride = 64;

// The doubles' cells: the frames the fall of a freshly started animation lasts, the frames a
// gear load takes, the frame-wait's key script (a count, the next index, then the keys; past its
// end the wait leaves the cancel key), and the frames run.
constexpr unsigned kFallFrames = 0x801A0000;
constexpr unsigned kFramesRun = 0x801A0004;
constexpr unsigned kKeyScript = 0x801A0010;
constexpr unsigned kKeyScriptKeys = kKeyScript + 8;
constexpr unsigned kKeyScriptCapacity = 64;

// The call log: a count, then for each call its tag and five argument words.
constexpr unsigned kLog = 0x801B0000;
constexpr unsigned kLogWords = 6;
constexpr unsigned kLogCapacity = 4096;

enum Tag : unsigned {
  kTagWaitFrame = 1,  // the cursor slot, the candidate mask
  kTagRunFrame,
  kTagUploadImages,
  kTagHighlight,     // mask
  kTagCameraMove,    // mask
  kTagSwapSprite,    // slot
  kTagObjectScript,  // object, mask, script
  kTagObjectsIdle,
  kTagPopup,           // sprite, amount, kind, running total, colour kind
  kTagStartAnimation,  // sprite, animation
  kTagFinishLoads,
  kTagGearLoad,   // slot
  kTagWriteBack,  // the party's write-back
};

// Every entry takes its arguments from kArgs and returns the routine's result.
enum Entry : unsigned {
  kLeaveGroup = 1,
  kJoinGroup,
  kJoinEmptyGroup,
  kOwnGroup,
  kBoardGear,
  kRestartGears,
  kStartDefending,
  kEndDefending,
  kTryEscape,
  kCanPutOutOfAction,
  kIsTargetable,
  kIsVisibleAndAlive,
  kCanAttack,
  kCanTarget,
  kIsAtLowerX,
  kFirstSelected,
  kOrderCandidates,
  kFindInDirection,
  kChooseTarget,
  kClearDamage,
  kClearEvent,
  kAccumulate,
  kApplyEvent,
  kAddPartyDamage,
  kResetRunning,
  kResetEventsForTarget,
  kShowResults,
  kShowResultsIfMenuOpen,
  kShowSlotResult,
  kKnockDown,
  kQueueReaction,
  kQueueEvent,
  kDirectionRuns,  // count: that many searches from the cases at kDirectionCases
};

// One direction search of the random run: the layout is written before, the case names the
// current slot and the direction; the result goes beside it.
struct DirectionCase {
  unsigned char current, direction, result, unused;
  unsigned short x[11], z[11];
  unsigned char candidates[11], unused2;
};
constexpr unsigned kDirectionCases = 0x80100000;
constexpr unsigned kDirectionBatch = 4096;

}  // namespace battle_turn_results_test
