// What the list menus and pages share while they build: text images cleared for rendering,
// uploads of a rectangle, the digit images and the blank image, the list page's quads of the
// buffer being built, the icon cells placed with their plane's palette, and slot bits that stay
// inside the slot table.
#pragma once

#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "dialogue/dialogue.h"
#include "runtime/memory.h"
#include "system/clib.h"
#include "system/system.h"

namespace battle::hud::pages {

constexpr u32 kBlankTextImage = game_globals::battle_blank_text_image;  // u32
constexpr s32 kNameColumns = 27, kDescriptionColumns = 57;
constexpr s16 kTextRows = 13;
constexpr u32 kDigitCells = 10;

// A text image of `columns` characters with its pixels zeroed.
inline u32 cleared_text_image(s32 columns) {
  const u32 image = battle_heap_alloc_text_image(columns);
  libc_memset(image, 2 * kTextRows * (columns + 3));
  return image;
}

inline void upload(s16 x, s16 y, s16 w, s16 h, u32 image) {
  const RECT r{x, y, w, h};
  battle_upload_image_and_wait(address_of(&r), image);
}

// The image of one decimal digit; only the last place of a larger number is ever asked for.
inline u32 digit_image(u32 digit) { return at<u32>(kDigitTextImages + 4 * (digit % kDigitCells)); }
inline u32 blank_image() { return at<u32>(kBlankTextImage); }

inline ListPageBlock& page() { return at<ListPageBlock>(graphics().list_page); }
inline u32 quad(u32 q) { return address_of(&page().quads[q][drawing_buffer()]); }
inline u16 plane_clut(u32 plane) {
  return at<u16>(plane != 0 ? text::kPlane1Clut : text::kPlane0Clut);
}
inline void set_clut(u32 q, u32 plane) { at<POLY_FT4>(quad(q)).clut = plane_clut(plane); }

// A quad showing one of the command-name strip's texts, 13 rows high.
inline void place_icon(u32 q, s32 x, s32 y, u32 cell) {
  const IconCell& c = at<IconCell>(kIconCells + sizeof(IconCell) * (cell % kIconCellCount));
  battle_quad_place_text_row(quad(q), x, y, c.u, c.v, c.w);
  set_clut(q, c.alternate);
}

// A digit of the strip at (990, 256): 8 texels a digit from u = 120.
inline void place_digit(u32 q, s32 x, s32 y, u32 digit) {
  battle_quad_place(quad(q), x, y, static_cast<s32>(120 + 8 * (digit % kDigitCells)), 0, 8, 13);
}

// The first target icon names the side, the second the range.
inline u32 side_icon(u16 targeting) {
  return (targeting & 0x4000) != 0 ? 9 : (targeting & 0x1000) != 0 ? 7 : 8;
}

// A slot's bit, none for a slot past the battle's eleven (255 names no slot).
inline u32 slot_bit(u32 slot) {
  return slot < kSlotCount ? battle_get_slot_bit(static_cast<u8>(slot)) : 0;
}

}  // namespace battle::hud::pages
