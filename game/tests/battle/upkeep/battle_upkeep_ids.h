// Shared by the turn upkeep test module and its hosts: entry numbers, the argument cell, the
// blocks the tests fill, the doubles' cells and the call log with its tags.
#pragma once

namespace battle_upkeep_test {

constexpr unsigned kArgs = 0x80180000;  // eight words

// Blocks the tests fill: the turn state, eleven sprites with a sequencer each, the children the
// child double hands out, the status-effect resource.
constexpr unsigned kTurnStateBlock = 0x80181000;  // 760 bytes
constexpr unsigned kSpriteBlocks = 0x80190000;    // 11 of 180 bytes, 256 apart
constexpr unsigned kSpriteStride = 256;
constexpr unsigned kSequencerBlocks = 0x80191000;  // 11 of 64 bytes
constexpr unsigned kBlockStride = 64;
constexpr unsigned kChildBlocks = 0x80192000;  // handed out upward, 256 apart
constexpr unsigned kEffectResource = 0x80194000;

// The doubles' cells.
constexpr unsigned kFramesRun = 0x801A0000;     // battle_run_frame and battle_wait_frame calls
constexpr unsigned kTasksLeft = 0x801A0004;     // what the task count answers; a frame takes one
constexpr unsigned kPoseFrames = 0x801A0008;    // frames a started animation 10 lasts
constexpr unsigned kPoseAfter = 0x801A000C;     // the animation byte it leaves
constexpr unsigned kConditions = 0x801A0010;    // u8[11]: the shown condition of each slot
constexpr unsigned kAttackable = 0x801A001C;    // slot bits battle_can_attack_slot allows
constexpr unsigned kFinishAfter = 0x801A0020;   // waits before the action is marked finished
constexpr unsigned kRoute = 0x801A0024;         // the route planner's answer
constexpr unsigned kEffectsFound = 0x801A0028;  // bits 9 to 11: effect ids the search finds
constexpr unsigned kNextChild = 0x801A002C;     // the child double's next block; 0: none made
constexpr unsigned kFrameLimit = 0x801A0030;    // frames before the doubles trap
constexpr unsigned kGiveCommandAfter = 0x801A0034;  // waits before commandGiven is set; 0 never

// The call log: a count, then for each call its tag and five argument words.
constexpr unsigned kLog = 0x801B0000;
constexpr unsigned kLogWords = 6;
constexpr unsigned kLogCapacity = 4096;

enum Tag : unsigned {
  kTagStartAnimation = 1,  // sprite, animation
  kTagPopup,               // sprite, amount, kind, current menu, popup suppressed
  kTagPopupHide,           // popup suppressed, new tasks active, active main count
  kTagSettled,
  kTagFaceSide,     // slot
  kTagKnockDown,    // slot of the pass (the last face-side or pose slot)
  kTagFind,         // sprite, id, mode
  kTagCreateChild,  // parent, header, source, new tasks active
  kTagAliveMask,
  kTagPanelFlags,
  kTagEndDefending,    // slot
  kTagStartDefending,  // slot
  kTagBoard,           // slot
  kTagCameraMove,      // mask
  kTagRoute,           // slot, target
  kTagMenuOpen,        // event driven, slot, target, next turn slot
  kTagAttackStep,      // slot, paid, stepCommand, approach done, event cursor
  kTagArt,             // slot, chosenArt, ep
  kTagCloseQueue,      // slot
  kTagWaitFrame,       // auto action running
  kTagRunFrame,
  kTagLeaveGroup,  // slot
};

enum Entry : unsigned {
  kCountDown = 1,  // slot
  kDrain,          // slot
  kTidy,
  kAuto,       // slot
  kUpkeepAll,  // the countdown and the drain of all eleven slots
};

}  // namespace battle_upkeep_test
