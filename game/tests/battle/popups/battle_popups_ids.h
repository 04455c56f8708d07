// What the popups test module and its host share: the entries and the argument words.
#pragma once

namespace battle_popups_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[12]

enum Entry : unsigned {
  kHeapInit = 1,
  kInitGeom,
  kSetGeomScreen,  // h
  kSetGeomOffset,  // x, y
  kShow,           // sprite, value, kind
  kRefresh,
  kHide,
  kShown,
  kRunMainList,
  kRunDrawList,
  kDestroyAll,
  kDrawGlyph,          // part, colour
  kCountActive,        // the active main-task count less the shown total
  kDrawTotal,          // draw node
  kDrawNumber,         // draw node
  kAllocEffectSprite,  // pool, semi
  kDrawSpritePool,     // pool, view, ordering-table entry, buffer: one frame's step
  kNothing,
  kFrame,  // ordering-table entry, packet area: the entry and area reset, the main and draw lists
};

}  // namespace battle_popups_test
