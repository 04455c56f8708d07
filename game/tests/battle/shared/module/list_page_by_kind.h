// The battle frame's HUD step as a double: the list page's glyphs, then what the page's kind
// draws of the block into the HUD's ordering-table entry, written from the layout table (a quad
// q of the copy a buffer byte names); shared by the test modules that draw the HUD themselves.
#pragma once

#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "runtime/memory.h"
#include "system/gpu.h"

inline void draw_list_page_by_kind() {
  battle_draw_list_page_glyphs();
  const u8 kind = battle::hud::ui().page_kind;
  const u32 block = battle::hud::graphics().list_page;
  if (kind == 0 || block == 0) return;
  const ListPageBlock& p = at<ListPageBlock>(block);
  const u32 entry = battle::area().ot + 4 * battle::kHudEntry;
  const auto quad = [&](u32 q, u8 buffer) { AddPrim(entry, address_of(&p.quads[q][buffer & 1])); };
  const auto selection_head = [&] {
    if (p.selection_digit_count > 0) quad(12, p.extra_buffer);
    quad(4, p.detail_buffer);
  };
  switch (kind) {
    case 1:
      battle_draw_list_page_image();
      if (p.image_shown != 0) {
        for (u32 q = 13; q <= 17; ++q) quad(q, p.extra_buffer);
        AddPrim(entry, address_of(&p.glyph[p.extra_buffer & 1]));
      }
      if (p.selection_shown != 0) {
        selection_head();
        for (u32 k = 0; k < p.selection_digit_count && k < 3; ++k) quad(5 + k, p.detail_buffer);
        battle_draw_list_page_text();
        battle_draw_list_page_icons();
      }
      return;
    case 2:
      battle_draw_list_page_image();
      if (p.selection_shown != 0) quad(4, p.detail_buffer), quad(5, p.detail_buffer);
      if (p.detail_shown != 0) battle_draw_list_page_icons(), battle_draw_list_page_text();
      return;
    case 3:
      battle_draw_list_page_image();
      if (p.meter_shown != 0) {
        AddPrim(entry, address_of(&p.meter_fill[p.extra_buffer & 1]));
        AddPrim(entry, address_of(&p.meter_rest[p.extra_buffer & 1]));
      }
      return;
    case 4:
      battle_draw_list_page_image();
      if (p.selection_shown != 0) {
        selection_head();
        battle_draw_list_page_text();
        battle_draw_list_page_icons();
      }
      return;
    case 5:
      battle_draw_list_page_image();
      return;
  }
}
