// Shared by the battle menu and action list test module and its hosts: entry numbers, the
// argument cell, the blocks the tests fill, the doubles' cells and the call log with its tags.
#pragma once

namespace battle_menu_test {

constexpr unsigned kArgs = 0x80180000;  // eight words

// Blocks the tests fill: the turn state, the battle UI, the HUD lists, eleven sprites with a
// sequencer and a renderer each, and the heap the doubles hand out.
constexpr unsigned kTurnStateBlock = 0x80181000;  // 760 bytes
constexpr unsigned kUiBlock = 0x80183000;         // 268 bytes
constexpr unsigned kHudListsBlock = 0x80183400;
constexpr unsigned kSpriteBlocks = 0x80190000;  // 11 of 180 bytes, 256 apart
constexpr unsigned kSpriteStride = 256;
constexpr unsigned kSequencerBlocks = 0x80191000;  // 11 of 64 bytes
constexpr unsigned kRendererBlocks = 0x80192000;   // 11 of 64 bytes
constexpr unsigned kBlockStride = 64;
constexpr unsigned kHeap = 0x801C0000;  // handed out upward, 256 bytes a block

// The doubles' cells: the frames a started animation lasts, the frames a walk leg takes, the
// frames run, the next heap block, the resolution's use-count gains of slots 0 to 2 and its
// committed targets (0: keep the action's), the route planner's answer, the slots the
// knock-down reports, the animations that never finish.
constexpr unsigned kAnimationFrames = 0x801A0000;
constexpr unsigned kWalkFrames = 0x801A0004;
constexpr unsigned kFramesRun = 0x801A0008;
constexpr unsigned kNextBlock = 0x801A000C;
constexpr unsigned kUseGains = 0x801A0010;  // u16[3]
constexpr unsigned kResolvedTargets = 0x801A0018;
constexpr unsigned kKnockDown = 0x801A001C;
constexpr unsigned kCellDirectory = 0x801A0020;  // non-zero: every sprite's image is one
constexpr unsigned kWalkLeft = 0x801A0024;       // frames left of the leg under way
constexpr unsigned kFrameLimit = 0x801A0028;     // battle frames before the double traps
constexpr unsigned kResolutions = 0x801A002C;
constexpr unsigned kResolveKnocksOut = 0x801A0030;  // slot bits the resolution knocks out
constexpr unsigned kSingleActor = 0x801A0034;       // the single action's sprite

// The call log: a count, then for each call its tag and five argument words.
constexpr unsigned kLog = 0x801B0000;
constexpr unsigned kLogWords = 6;
constexpr unsigned kLogCapacity = 8192;

enum Tag : unsigned {
  kTagRunFrame = 1,    // the menu's state after the frame
  kTagStartAnimation,  // sprite, animation
  kTagCallback,        // sprite, callback
  kTagAlternate,       // sprite, resource
  kTagWalkNext,        // sprite
  kTagWalkBeside,      // sprite, target
  kTagArrive,          // sprite, target
  kTagFaceFirst,       // sprite
  kTagActingSlot,      // slot
  kTagObjectScript,    // object, mask, script
  kTagCameraMove,      // mask
  kTagFrameSlots,      // mask
  kTagControl,         // sprite, type
  kTagStepGear,
  kTagSingleStart,
  kTagSingleActor,  // sprite
  kTagSingleLoad,   // action, sprite
  kTagSingleRequest,
  kTagResolve,          // attacker, targets, shown command, command index
  kTagPlan,             // slot, target
  kTagJoin,             // mover, target, 0 own group / 1 empty group
  kTagRender,           // text, pixels, columns, plane
  kTagUpload,           // rect, image
  kTagLoadCommandFile,  // sprite
  kTagPreload,          // slot
  kTagFaceSide,         // slot
  kTagSettled,
  kTagRestartGears,
  kTagPopupHide,
  kTagFinishLoads,
  kTagDebugStop,
  kTagFree,  // block
  kTagFade,  // seq, level, ticks
  kTagKnockDown,
  kTagPrint,
  kTagReadFile,  // file, block
  kTagWaveBank,  // block
};

enum Entry : unsigned {
  kPlay = 1,
  kExecute,
  kCommit,
  kOpen,
  kUpdate,
  kCancel,
  kCloseQueue,
  kLeaveMemberMenu,
  kMarkDone,
  kSetState,
  kClose,
  kFrames,  // runs that many battle frames
};

}  // namespace battle_menu_test
