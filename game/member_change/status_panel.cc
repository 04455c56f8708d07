// The member change screen's status panels: nine blocks, one a row, each built for a member from
// its layout's label images (0xFFFF for none, the rest closing up), portrait, name from the image
// it shares with its pair, and level, HP, maximum HP, EP and maximum EP as right-aligned digits
// of which only the last three (two for EP) are drawn; built into one copy and drawn from it in
// every later frame. Every cell goes through the sheet's bounds, so no group overruns its pairs.
#include "dialogue/dialogue.h"
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/screens/screens.h"
#include "menu/sheet_cells.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

namespace menu::screens {
namespace {

constexpr u32 kNoImage = 0xFFFF;
constexpr u32 kPortraitCells = 334;  // + the member
constexpr s32 kNameWidth = 72;
constexpr s32 kNamePageX = 384, kNamePageY = 0;
constexpr s32 kDigitStep = 8;
constexpr u8 kBlankDigit = 255;
constexpr u32 kDigits = 9;
// Entries of the layout tables past the nine label images.
enum LayoutEntry : s32 {
  kPortraitAt = 9,
  kLevelAt = 10,
  kHpAt = 12,
  kMaxHpAt = 13,
  kEpAt = 14,
  kMaxEpAt = 15,
  kNameAt = 16,
};

struct Layout {
  u32 x_table, y_table;
  s32 row_y;
  s32 x(s32 e) const { return table_entry(x_table, e); }
  s32 y(s32 e) const { return table_entry(y_table, e) + row_y; }
};

u32& panel_pointer(u32 k) {
  MenuState& s = state();
  return k < kCandidateRows ? s.reserve_status_panels[k] : s.target_panels[k - kCandidateRows];
}

template <u32 N>
u32 draw_into(u32 cell, POLY_FT4 (&pairs)[N][2], u8 used, s32 x, s32 y) {
  return draw_sheet_cell(cell, address_of(pairs[used]), N - used, x, y);
}

void build_labels(MemberChangeStatusPanel& p, const Layout& l) {
  p.label_count = 0;
  for (u32 k = 0; k < kStatusLabels; k++) {
    const u32 image = folded<u32>(kStatusPanelLayoutImages + 4 * k);
    if (image == kNoImage) continue;
    const s32 e = static_cast<s32>(k);
    p.label_count = static_cast<u8>(p.label_count +
                                    draw_into(image, p.label_quads, p.label_count, l.x(e), l.y(e)));
  }
}

// The pair's image: even members in plane 0, odd members in plane 1.
void build_name(MemberChangeStatusPanel& p, s32 member, const Layout& l) {
  POLY_FT4& q = p.name_quads[layout_copy()];
  const u32 quad = address_of(&q);
  SetPolyFT4(quad);
  q.r0 = q.g0 = q.b0 = 128;
  SetSemiTrans(quad, 0);
  q.tpage = GetTPage(0, 0, kNamePageX, kNamePageY);
  q.clut = at<u16>((member & 1) != 0 ? text::kPlane1Clut : text::kPlane0Clut);
  const u32 n = static_cast<u32>(member) / 2;
  const s32 u = 4 * folded<u8>(kMemberNameImageXTable + 4 * n);
  const s32 v = folded<u8>(kMemberNameImageYTable + 4 * n);
  set_line_corners(q, l.x(kNameAt), l.y(kNameAt), kNameWidth);
  set_line_texture(q, u, v, kNameWidth);
}

// The value's last `places` digits, blank leading places keeping their room.
template <u32 N>
void build_number(POLY_FT4 (&pairs)[N][2], u8& count, u32 value, u32 places, s32 e,
                  const Layout& l) {
  member_change_split_digits(value);
  const u8* digits = state().digit_buffer;
  count = 0;
  for (u32 i = 0; i < places; i++) {
    const u8 d = digits[kDigits - places + i];
    if (d == kBlankDigit) continue;
    const s32 x = l.x(e) + kDigitStep * static_cast<s32>(i);
    count = static_cast<u8>(count + draw_into(d, pairs, count, x, l.y(e)));
  }
}

}  // namespace
}  // namespace menu::screens

using namespace menu;
using namespace menu::screens;

extern "C" {

s32 member_change_test_bit(s32 mask, s32 index) {
  return mask & folded<u16>(kMemberChangeBitMasks + 2 * static_cast<u32>(index));
}

void member_change_alloc_or_free_status_panels(s32 allocate) {
  for (u32 k = 0; k < kStatusPanelSlots; k++) {
    u32& panel = panel_pointer(k);
    if (allocate != 0) {
      panel = alloc_zeroed(kStatusPanelBytes);
    } else {
      heap_free(panel);
    }
  }
}

void member_change_status_panel_build(u32 panel, s32 member, s32 row, u32 x_table, u32 y_table,
                                      s32 row_step) {
  MemberChangeStatusPanel& p = folded<MemberChangeStatusPanel>(panel);
  const Layout l = {x_table, y_table, row * row_step};
  const CharacterRecord& c = at<GameData>(mode::kGameData).characters[member];
  build_labels(p, l);
  draw_sheet_cell(kPortraitCells + static_cast<u32>(member), address_of(p.portrait_quads), 1,
                  l.x(kPortraitAt), l.y(kPortraitAt));
  build_name(p, member, l);
  build_number(p.level_quads, p.level_count, c.level, 3, kLevelAt, l);
  build_number(p.hp_quads, p.hp_count, c.hp, 3, kHpAt, l);
  build_number(p.max_hp_quads, p.max_hp_count, c.maxHp, 3, kMaxHpAt, l);
  build_number(p.ep_quads, p.ep_count, c.ep, 2, kEpAt, l);
  build_number(p.max_ep_quads, p.max_ep_count, c.maxEp, 2, kMaxEpAt, l);
  p.shown = 1;
  p.buffer = layout_copy();
}

// The portrait lies on top: it is linked first into the entry.
void member_change_draw_status_panel(u32 panel) {
  const MemberChangeStatusPanel& p = folded<MemberChangeStatusPanel>(panel);
  if (p.shown == 0) return;
  const s32 c = p.buffer;
  AddPrim(ot_entry(kWidgetDepth), address_of(&p.portrait_quads[c]));
  AddPrim(ot_entry(kWidgetDepth), address_of(&p.name_quads[c]));
  item_shop_draw_quads(p.label_count, address_of(p.label_quads), c);
  item_shop_draw_quads(p.level_count, address_of(p.level_quads), c);
  item_shop_draw_quads(p.hp_count, address_of(p.hp_quads), c);
  item_shop_draw_quads(p.max_hp_count, address_of(p.max_hp_quads), c);
  item_shop_draw_quads(p.ep_count, address_of(p.ep_quads), c);
  item_shop_draw_quads(p.max_ep_count, address_of(p.max_ep_quads), c);
}

}  // extern "C"
