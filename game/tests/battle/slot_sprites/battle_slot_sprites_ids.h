// What the slot sprites test module and its host share: the entries, the argument words, the
// doubles' call log and the settings the doubles read.
#pragma once

namespace battle_slot_sprites_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[8]
// The doubles' call log: a count, then records of four words (routine, a, b, c).
constexpr unsigned kLogCount = 0x80001000, kLog = 0x80001004, kLogLimit = 160;
// The doubles' settings: the shown condition of each slot (u8[11]), each slot object's height
// (s16[11]), the ticks an animation's script runs (0: none), what the battle frame double does
// (kFrame* bits), the frames a gear load takes and the frames a party object stays busy after its
// script 5.
constexpr unsigned kConditions = 0x80000F00;
constexpr unsigned kHeights = 0x80000F10;
constexpr unsigned kAnimationTicks = 0x80000F28;
constexpr unsigned kFrameWork = 0x80000F2C;
constexpr unsigned kGearLoadFrames = 0x80000F30;
constexpr unsigned kObjectBusyFrames = 0x80000F34;
// What the frame double counts: frames run, and the slot the pending gear load is for.
constexpr unsigned kFramesRun = 0x80000F40;
constexpr unsigned kGearLoadSlot = 0x80000F44;
constexpr unsigned kGearLoadLeft = 0x80000F48;
// The objects the frame double moves each frame: their root x grows by this much (s32).
constexpr unsigned kObjectDrift = 0x80000F4C;
// Non-zero: the heap free double overwrites a freed block's serial word (bytes 16 to 19).
constexpr unsigned kPoisonFreedSerials = 0x80000F50;

// The battle frame double's work, by bit.
constexpr unsigned kFrameRunsTasks = 1;  // the draw list, then the main list
constexpr unsigned kFrameRunsMenu = 2;   // the battle menu double's walk watch
constexpr unsigned kFrameMovesObjects = 4;

// The routines the log names.
enum Logged : unsigned {
  kFrame = 1,
  kStartAnimation,  // sprite, animation
  kSetFacing,       // sprite, facing
  kMenuState,       // state
  kArrive,          // sprite, target
  kEffectSprites,   // sprite, tag, mode
  kCameraMove,      // mask
  kStopReads,
  kGearLoad,       // slot
  kEffectScript,   // object, source, script
  kFreeObject,     // index
  kHeapFree,       // block
  kTick,           // sprite
  kDraw,           // sprite
  kRemovePending,  // sprite
};

enum Entry : unsigned {
  kHeapInit = 1,
  kHeapAlloc,  // size
  kInitGeom,
  kClearLists,
  kMakeSpriteTask,  // slot: a battle sprite task for the slot, listed in the battle area
  kAllocMain,       // owner, size
  kRunMainList,
  kRunDrawList,
  kPlan,        // slot, target
  kWalkNext,    // sprite
  kWalkTo,      // sprite, animation
  kWalkBeside,  // sprite, target
  kSettle,
  kFollowing,        // task
  kList,             // mask, out, partner
  kFaceFirst,        // actor
  kFaceSide,         // slot
  kRemove,           // slot
  kSwap,             // slot
  kEndParty,         // keep
  kFollowerCreate,   // slot
  kFollowerUpdate,   // task
  kFollowerDraw,     // node
  kFollowerDestroy,  // task
  kDispatchDestroy,  // task: through the default two-node destroy's address
  kSetGeomScreen,    // h
  kSetGeomOffset,    // x, y
  kRunFrame,
  kSquareRoot,         // value
  kSettleAndRunLists,  // a settling pass, then the main and draw lists
  kGroundDirection,    // point, origin: the heading between two packed ground points
};

}  // namespace battle_slot_sprites_test
