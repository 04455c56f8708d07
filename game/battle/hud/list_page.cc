// The list page shared by the battle's list menus: its block of eighteen text quad pairs, the
// meter and a glyph, allocated and released by the menu that opens it; the four draw routines
// the battle frame calls; and the animated cursor glyph.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace battle::hud;

constexpr u32 kQuadPairs = 18;
constexpr u32 kPresentDialogueSpan = 6;
constexpr u32 kLinkMask = 0x00FFFFFF;
constexpr u8 kModeMessages = 2;
// The cursor shows cells 224 + frame, frame counting 4 down to 0, each for three calls.
constexpr u32 kCursorCell = 224;
constexpr s32 kCursorLastFrame = 4;
constexpr u8 kCallsPerCell = 3;

// Texture pages in quad order: 1 (896, 256), 2 (960, 256), 3 (960, 0); quads 9 and 11 on plane 1.
constexpr u8 kQuadPages[kQuadPairs] = {1, 1, 2, 2, 1, 2, 2, 2, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2};

ListPageBlock& block() { return at<ListPageBlock>(graphics().list_page); }
u32 hud_entry() { return battle::area().ot + 4 * battle::kHudEntry; }
void add_quad(const ListPageBlock& p, u32 q, u8 buffer) {
  AddPrim(hud_entry(), address_of(&p.quads[q][buffer & 1]));
}

}  // namespace

extern "C" {

void battle_alloc_list_page_block() {
  const u32 address = battle_heap_alloc(sizeof(ListPageBlock), 0);
  graphics().list_page = address;
  libc_memset(address, sizeof(ListPageBlock));
  for (u32 q = 0; q < kQuadPairs; ++q) {
    const u8 plane = (q == 9 || q == 11) ? 1 : 0;
    battle_init_text_quad_pair(address + sizeof(POLY_FT4) * 2 * q, plane, kQuadPages[q]);
  }
}

void battle_release_list_page_block() {
  battle_wait_frame();
  heap_free(graphics().list_page);
}

void battle_draw_list_page_image() {
  const ListPageBlock& p = block();
  if (p.image_shown == 0) return;
  for (u32 q = 0; q < 4; ++q) add_quad(p, q, p.image_buffer);
}

void battle_draw_list_page_text() {
  const ListPageBlock& p = block();
  add_quad(p, 8, p.detail_buffer);
  add_quad(p, 9, p.detail_buffer);
}

void battle_draw_list_page_icons() {
  const ListPageBlock& p = block();
  add_quad(p, 10, p.detail_buffer);
  add_quad(p, 11, p.detail_buffer);
}

void battle_draw_list_page_glyphs() {
  const BattleUi& u = ui();
  BattleGraphics& g = graphics();
  if (u.page_glyphs_shown != 0) {
    battle_add_prims_to_ot(address_of(g.page_glyphs), u.page_glyph_count, u.page_glyphs_buffer);
  }
  if (u.cursor_glyphs_shown != 0) {
    battle_add_prims_to_ot(address_of(g.cursor_glyphs), u.cursor_glyph_count,
                           u.cursor_glyphs_buffer);
  }
  if (u.list_glyphs_shown != 0) {
    battle_add_prims_to_ot(address_of(g.list_glyphs), u.list_glyph_count, u.list_glyphs_buffer);
  }
  const s32 n = u.cursor_glyph_count;
  if (at<u8>(battle::kFrameMode) == kModeMessages && u.cursor_glyphs_shown != 0 && n > 0) {
    const u32 first = address_of(g.cursor_glyphs) + sizeof(POLY_FT4) * u.cursor_glyphs_buffer;
    const u32 record[2] = {(first + kPartPairBytes * static_cast<u32>(n - 1)) & kLinkMask,
                           first & kLinkMask};
    qel_present(kPresentDialogueSpan, address_of(record), sizeof record);
  }
}

void battle_animate_cursor_glyph(s32 x, s32 y, u32 frame, u32 tick) {
  u8& t = at<u8>(tick);
  s32& f = at<s32>(frame);
  if (++t >= kCallsPerCell) {
    f = f - 1 < 0 ? kCursorLastFrame : f - 1;
    t = 0;
  }
  BattleUi& u = ui();
  u.cursor_glyph_count =
      battle_build_glyph(kCursorCell + static_cast<u32>(f), address_of(graphics().cursor_glyphs),
                         static_cast<s16>(x), static_cast<s16>(y));
  u.cursor_glyphs_buffer = static_cast<u8>(at<u32>(battle::kDrawingBufferByte));
  u.cursor_glyphs_shown = 1;
}

}  // extern "C"
