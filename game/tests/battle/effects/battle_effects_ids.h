// What the battle effects test module and its host share: the entries, the argument words and
// the doubles' settings and counts.
#pragma once

namespace battle_effects_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[8]
// The draw matrix the sprite draw-matrix double loads (MATRIX), the script ticks the tick double
// counted, and whether a tick ends the script (non-zero: `script` becomes 0).
constexpr unsigned kDrawMatrix = 0x80000F00, kTicks = 0x80000F20, kTickEndsScript = 0x80000F24;

enum Entry : unsigned {
  kHeapInit = 1,
  kInitGeom,
  kClearLists,
  kSetGeomScreen,   // h
  kSetGeomOffset,   // x, y
  kCurvePoint,      // group, step, points, out
  kGetAnchors,      // sprite, out
  kTrailStart,      // sprite, params: the block
  kTrailUpdate,     // task
  kTrailDraw,       // task
  kSegment,         // from, to
  kStreakDraw,      // node
  kParentLineDraw,  // node
  kOrbitUpdate,     // task
  kLinkStart,       // sprite, anchors: the block
  kLinkUpdate,      // task
  kRunMainList,
  kRunDrawList,
  kAllocMain,     // owner, size
  kMakeDrawNode,  // sprite, draw routine: a two-node task whose draw node's data is the sprite
  kNothing,
};

}  // namespace battle_effects_test
