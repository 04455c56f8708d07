// Cells of the menu's sprite sheet drawn into a widget's quad pairs. The sheet is disc data: a
// cell is drawn only when it lies in the sheet's offset table and all of its parts fit the pairs
// left in the group it is drawn into, so no widget runs into the next group or block and no read
// leaves the sheet's table.
#pragma once

#include "menu/menu.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "sprite/sprite.h"

namespace menu {

// The entries of the sheet's offset table. The table starts at +4 and cell 0, a digit with
// parts of its own, lies after it, so the table cannot reach past cell 0's offset.
inline u32 sheet_cell_count(u32 sheet) {
  const u32 first = folded<u16>(sheet + 4);
  return first < 4 ? 0 : (first - 4) / 2;
}

// The parts cell `cell` draws: none for a cell past the table or a count below 1.
inline u32 sheet_cell_parts(u32 sheet, u32 cell) {
  if (cell >= sheet_cell_count(sheet)) return 0;
  const s16 n = folded<s16>(sheet + folded<u16>(sheet + 4 + 2 * cell));
  return n > 0 ? static_cast<u32>(n) : 0;
}

// Cell `cell` of the menu's sheet into copy `buffer_index` of the pairs at `pairs`, when its
// parts fit the `room` pairs there; the pairs written (0 when it is left out).
inline u32 draw_sheet_cell(u32 cell, u32 pairs, u32 room, s32 x, s32 y, u16 scale = kFullSize) {
  const u32 sheet = state().sprite_sheet;
  const u32 parts = sheet_cell_parts(sheet, cell);
  if (parts == 0 || parts > room) return 0;
  return sprite_sheet_draw_scaled(sheet, cell, pairs, layout_copy(), static_cast<s16>(x),
                                  static_cast<s16>(y), scale);
}

// The same drawn upward (`sprite_sheet_draw_scaled_flip`).
inline u32 draw_sheet_cell_flip(u32 cell, u32 pairs, u32 room, s32 x, s32 y) {
  const u32 sheet = state().sprite_sheet;
  const u32 parts = sheet_cell_parts(sheet, cell);
  if (parts == 0 || parts > room) return 0;
  return sprite_sheet_draw_scaled_flip(sheet, cell, pairs, layout_copy(), static_cast<s16>(x),
                                       static_cast<s16>(y));
}

}  // namespace menu
