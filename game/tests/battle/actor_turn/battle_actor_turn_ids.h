// Shared by the actor turn's test module and its host: entry numbers, the argument cell, the
// blocks the tests fill, the doubles' cells and the call log with its tags.
#pragma once

namespace battle_actor_turn_test {

constexpr unsigned kArgs = 0x80180000;  // four words

constexpr unsigned kTurnStateBlock = 0x80181000;  // 760 bytes
constexpr unsigned kUiBlock = 0x80182000;         // 268 bytes
constexpr unsigned kGraphicsBlock = 0x80184000;   // 25,624 bytes

// The doubles' cells.
constexpr unsigned kFramesRun = 0x801A0000;
constexpr unsigned kFrameLimit = 0x801A0004;
constexpr unsigned kPanelOpensAfter = 0x801A0008;  // frames until the panel reads open
constexpr unsigned kNextSlot = 0x801A000C;         // the next-turn search's answer
constexpr unsigned kTimer = 0x801A0010;            // the turn timer's answer
constexpr unsigned kLoopTargets = 0x801A0014;      // the targets the command loop leaves
constexpr unsigned kLoopCounts = 0x801A0018;       // the countsAsTurn it leaves
constexpr unsigned kLoopGiven = 0x801A001C;        // the commandGiven it leaves
constexpr unsigned kPlayDecides = 0x801A0020;      // non-zero: the play decides the battle
constexpr unsigned kPlayTargets = 0x801A0024;      // the targets the list's play leaves
constexpr unsigned kCandidates = 0x801A0030;       // u8[11]: each slot's default target

// The call log: a count, then for each call its tag and four argument words.
constexpr unsigned kLog = 0x801B0000;
constexpr unsigned kLogWords = 5;
constexpr unsigned kLogCapacity = 1024;

enum Tag : unsigned {
  kTagWaitFrame = 1,
  kTagMenuSound,  // effect, sounds enabled
  kTagHudLists,
  kTagGearHud,    // slot
  kTagAutomatic,  // slot
  kTagReleaseModule,
  kTagReleaseFile3,
  kTagLeaveMenu,     // slot
  kTagAmmoRelease,   // slot
  kTagResetResults,  // atb enabled
  kTagClearRefresh,
  kTagPublishRefresh,
  kTagCountDown,  // slot, actorSlot, acting slot, atb enabled
  kTagAiTurn,     // slot
  kTagListPlay,   // slot
  kTagHideMessages,
  kTagRenderMessage,
  kTagShowMessage,
  kTagEventScript,
  kTagCommandLoop,   // slot, menu state, marker shown
  kTagHighlight,     // mask
  kTagReactionPass,  // the eight targeted bytes packed, bit e for record e
  kTagCandidates,    // slot
  kTagLowerX,        // slot, target
  kTagPreload,       // slot
  kTagNextSlot,      // skip
  kTagAliveMask,
  kTagDrain,  // slot
  kTagTidy,   // marker shown
  kTagTimer,  // slot
};

enum Entry : unsigned {
  kPrepare = 1,  // member
  kLeave,        // member
  kActorTurn,    // kind
};

}  // namespace battle_actor_turn_test
