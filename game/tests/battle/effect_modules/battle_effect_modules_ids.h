// What the effect modules test module and its host share: the entries, the argument words and
// the doubles' records.
#pragma once

namespace battle_effect_modules_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[8]
// The matrix the sprite draw-matrix double loads (MATRIX); the doubles' counts and last values.
constexpr unsigned kDrawMatrix = 0x80000F00;
constexpr unsigned kOrientations = 0x80000F20;  // sprite_update_orientation calls
constexpr unsigned kGroupEntries = 0x80000F24;  // sprite_alloc_group_entries calls
constexpr unsigned kResolved = 0x80000F28;      // what sprite_vm_resolve_variable answers
constexpr unsigned kResolvedFrom = 0x80000F2C;  // the operand it was given
constexpr unsigned kCameraMoves = 0x80000F30;   // battle_camera_start_move calls
constexpr unsigned kCameraMask = 0x80000F34;    // its last mask
constexpr unsigned kFreedLater = 0x80000F40;    // count, then the blocks (up to 8)
constexpr unsigned kFreedLaterMost = 8;

enum Entry : unsigned {
  kHeapInit = 1,
  kInitGeom,
  kClearLists,
  kSetGeomScreen,  // h
  kSetGeomOffset,  // x, y
  kCommand,        // number, sprite, argument
  kAllocTwoNode,   // size, owner, update, draw, destroy
  kRunMainList,
  kRunDrawList,
  kHoldUpdate,  // the routines, each with its node
  kHoldDraw,
  kScrollUpdate,
  kScrollDraw,
  kSpinUpdate,
  kSpinDraw,
  kTilesUpdate,
  kTilesDraw,
  kDebrisUpdate,
  kDebrisDraw,
  kDebrisDestroy,
  kBounds,      // sprite, width, height, box
  kQueueCells,  // parts, count, dx, dy, depth, sprite
  kGeomOffsetX,
  kGeomScreen,
  kLoadMatrix,   // matrix: the GTE rotation and translation
  kBattleFrame,  // hold, scroll, spin, debris: their updates, then their draws
  kNothing,
};

}  // namespace battle_effect_modules_test
