// The character detail page: the member's portrait, name image, part images and eleven numbers
// (the gear's values on the gear page) built once into the page block, then the tabs, the stat
// panel and the equipment labels, a frame passing before the panel and one before the labels.
#include "dialogue/dialogue.h"
#include "member_change/member_change.h"
#include "menu/detail/detail.h"
#include "menu/equip/equip.h"
#include "menu/sheet_cells.h"
#include "mode/mode.h"
#include "sprite/sprite.h"

namespace {

using namespace menu;
using namespace menu::detail;

constexpr u32 kFirstPortraitCell = 331;
constexpr s32 kPortraitSize = 48;
constexpr s32 kPortraitY = 14, kCharacterPortraitX = 24;
constexpr s32 kNameImageX = 384, kNameHeight = 13;
constexpr s32 kCharacterNameWidth = 72, kGearNameWidth = 96, kGearShiftLeft = 24;
constexpr s32 kDigitStep = 8;
constexpr u32 kDigits = 9;
constexpr u8 kBlank = 255;
constexpr u8 kLevel2Green = 128;

// An area of the page: its quad pairs, vertex rectangles, capacity and count byte.
struct Area {
  u32 pairs, verts, capacity;
  u8& count;
};
template <u32 N>
Area area(POLY_FT4 (&pairs)[N][2], SVECTOR (&verts)[N][4], u8& count) {
  return {address_of(pairs), address_of(verts), N, count};
}

// Cell `cell` at (x, y) into pair `used` of an area, or nothing when its parts would not fit in
// the pairs left (the sheet and the tables are disc data); the pairs written.
u32 draw_cell(u32 cell, u32 pairs, u32 used, u32 capacity, s32 x, s32 y) {
  if (used > capacity) return 0;
  return draw_sheet_cell(cell, pairs + sizeof(POLY_FT4[2]) * used, capacity - used, x, y);
}

void add_cell(const Area& a, u32 cell, s32 x, s32 y) {
  a.count = static_cast<u8>(a.count + draw_cell(cell, a.pairs, a.count, a.capacity, x, y));
}

// The corners of copy `c` of a built quad, as a vertex rectangle.
void rect_from_quad(u32 verts, const POLY_FT4& q) {
  member_change_set_rect_verts(verts, q.x0, q.y0, q.x1 - q.x0, q.y3 - q.y0);
}

void write_rects(const Area& a) {
  const u8 c = layout_copy();
  for (u32 k = 0; k < a.count; k++) {
    rect_from_quad(a.verts + sizeof(SVECTOR[4]) * k,
                   folded<POLY_FT4>(a.pairs + sizeof(POLY_FT4[2]) * k + sizeof(POLY_FT4) * c));
  }
}

// A number right-aligned in nine places from `first` on: a blank place stays empty, digits above
// `first` are not drawn.
void show(const Area& a, u32 value, u32 first, s32 x0, s32 y) {
  member_change_split_digits(value);
  a.count = 0;
  s32 x = x0;
  for (u32 i = first; i < kDigits; i++) {
    const u8 d = state().digit_buffer[i];
    if (d != kBlank) add_cell(a, d, x, y);
    x += kDigitStep;
  }
}

// The position pair that starts at `table`.
s32 px(u32 table) { return folded<s32>(table); }
s32 py(u32 table) { return folded<s32>(table + 4); }

struct Number {
  u32 value, first;
  s32 dx, dy;
};

void show_number(const Area& a, const Number& n, u32 table) {
  show(a, n.value, n.first, px(table) + n.dx, py(table) + n.dy);
  write_rects(a);
}

void build_portrait(MenuDetailPage& p, s32 slot, s32 kind) {
  const s32 x = kind == kCharacterPage ? kCharacterPortraitX : 0;
  draw_cell(kFirstPortraitCell + static_cast<u32>(slot), address_of(p.portrait_quads), 0, 1, x,
            kPortraitY);
  const POLY_FT4& q = p.portrait_quads[layout_copy()];
  member_change_set_rect_verts(address_of(p.portrait_verts), q.x0, q.y0, kPortraitSize,
                               kPortraitSize);
}

void build_name(MenuDetailPage& p, s32 slot, s32 kind, u32 id, u8 gear_id) {
  const u32 quad = address_of(&p.name_quads[layout_copy()]);
  menu_quad_init(quad);
  POLY_FT4& q = folded<POLY_FT4>(quad);
  q.tpage = GetTPage(0, 0, kNameImageX, 0);
  const bool plane1 = kind == kCharacterPage ? id % 2 != 0 : gear_id % 2 == 0;
  q.clut = at<u16>(plane1 ? text::kPlane1Clut : text::kPlane0Clut);
  const u32 i = static_cast<u32>(kind * 3 + slot);
  const s32 u = (folded<u8>(kNameImageXTable + 4 * i) & 63) * 4;
  const s32 v = folded<u8>(kNameImageYTable + 4 * i);
  const s32 w = kind == kCharacterPage ? kCharacterNameWidth : kGearNameWidth;
  menu_quad_place(quad, 0, 0, u, v, w);
  member_change_set_rect_verts(address_of(p.name_verts), px(kNameX) - kGearShiftLeft * kind,
                               py(kNameX), w, kNameHeight);
}

void build_parts(MenuDetailPage& p, s32 kind) {
  const Area a = area(p.parts_quads, p.parts_verts, p.parts_count);
  a.count = 0;
  const u32 from = kPartsPerPage * static_cast<u32>(kind);
  for (u32 k = from; k < from + kPartsPerPage; k++) {
    const u32 cell = folded<u32>(kDetailPartImages + 4 * k);
    if (cell == kNoPart) continue;
    add_cell(a, cell, folded<s32>(kDetailPartXTable + 4 * k), folded<s32>(kPartYTable + 4 * k));
  }
  write_rects(a);
}

// The derived value of the character page: three digits, an empty place, then the tenths.
void show_derived_value(const Area& a, const CharacterRecord& r) {
  const u32 sum =
      (static_cast<u32>(r.field77) + r.field78) * 10 + folded<u8>(address_of(&r) + kField79);
  const u16 v = static_cast<u16>(sum * 22);
  const s32 x0 = px(kValueX), y = py(kValueX);
  show(a, v / 100u, 6, x0, y);
  add_cell(a, (v % 100u) / 10u, x0 + 4 * kDigitStep, y);
  write_rects(a);
}

// Level 2 shows green on both pages.
void tint_level2(MenuDetailPage& p) {
  const u8 c = layout_copy();
  for (u32 k = 0; k < p.level2_count; k++) {
    const u32 quad = address_of(&p.level2_quads[k][c]);
    SetShadeTex(quad, 0);
    POLY_FT4& q = folded<POLY_FT4>(quad);
    q.r0 = 0;
    q.g0 = kLevel2Green;
    q.b0 = 0;
    rect_from_quad(address_of(p.level2_verts[k]), q);
  }
}

void build_numbers(MenuDetailPage& p, s32 kind, const CharacterRecord& c, const GearRecord& g) {
  const bool gear = kind == kGearPage;
  const u32 record = address_of(&c);
  const s32 shift = gear ? -kGearShiftLeft : 0;
  if (gear) {
    show_number(area(p.hp_quads, p.hp_verts, p.hp_count), {g.hp, 4, -16, 0}, kHpX);
    show_number(area(p.max_hp_quads, p.max_hp_verts, p.max_hp_count), {g.maxHp, 4, -56, 8},
                kMaxHpX);
    show_number(area(p.ep_quads, p.ep_verts, p.ep_count), {g.fuel, 5, -24, 8}, kEpX);
    show_number(area(p.max_ep_quads, p.max_ep_verts, p.max_ep_count), {g.maxFuel, 5, -56, 16},
                kMaxEpX);
  } else {
    show_number(area(p.hp_quads, p.hp_verts, p.hp_count), {c.hp, 6, 0, 0}, kHpX);
    show_number(area(p.max_hp_quads, p.max_hp_verts, p.max_hp_count), {c.maxHp, 6, 0, 0}, kMaxHpX);
    show_number(area(p.ep_quads, p.ep_verts, p.ep_count), {c.ep, 7, 0, 0}, kEpX);
    show_number(area(p.max_ep_quads, p.max_ep_verts, p.max_ep_count), {c.maxEp, 7, 0, 0}, kMaxEpX);
  }
  show_number(area(p.level_quads, p.level_verts, p.level_count), {c.level, 6, shift, 0}, kLevelX);
  const Area level2 = area(p.level2_quads, p.level2_verts, p.level2_count);
  show(level2, c.level2, 6, px(kLevel2X) + shift, py(kLevel2X));
  tint_level2(p);
  show_number(area(p.exp_next_a_quads, p.exp_next_a_verts, p.exp_next_a_count),
              {c.expNextA, 2, shift, 0}, kExpNextAX);
  show_number(area(p.exp_next_b_quads, p.exp_next_b_verts, p.exp_next_b_count),
              {c.expNextB, 2, shift, 0}, kExpNextBX);
  const Area extra = area(p.extra_quads, p.extra_verts, p.extra_count);
  if (gear) {
    show_number(extra, {g.field68, 4, -16, 8}, kValueX);
  } else {
    show_derived_value(extra, c);
  }
  show_number(area(p.exp_total_a_quads, p.exp_total_a_verts, p.exp_total_a_count),
              {folded<u32>(record + kExpTotalA), 1, shift, 0}, kExpTotalAX);
  show_number(area(p.exp_total_b_quads, p.exp_total_b_verts, p.exp_total_b_count),
              {folded<u32>(record + kExpTotalB), 1, shift, 0}, kExpTotalBX);
}

}  // namespace

namespace menu::detail {

bool build_areas(s32 slot, s32 kind) {
  // The callers pass a present member's slot and kind 0 or 1; anything else builds nothing.
  if (slot < 0 || slot >= static_cast<s32>(kPartySlots) || (kind != 0 && kind != 1)) return false;
  MenuDetailPage& p = folded<MenuDetailPage>(state().page_block);
  GameData& data = at<GameData>(mode::kGameData);
  const u32 id = flags().party_slot_ids[slot];
  const CharacterRecord& c = data.characters[id < 11 ? id : 0];
  const u8 gear_id = c.gearId;
  const GearRecord& g = data.gears[gear_id < 20 ? gear_id : 0];
  build_portrait(p, slot, kind);
  build_name(p, slot, kind, id, gear_id);
  build_parts(p, kind);
  build_numbers(p, kind, c, g);
  flags().detail_page_shown = 1;
  p.buffer = layout_copy();
  return true;
}

}  // namespace menu::detail

extern "C" {

void menu_member_page_build(s32 slot, s32 kind) {
  if (!menu::detail::build_areas(slot, kind)) return;
  menu_detail_layout_tabs(kind, at<GameData>(mode::kGameData).inGear[slot]);
  menu_run_frame();
  menu_equip_panel_build(0, 0, kind);
  menu_run_frame();
  menu_equip_labels_layout_parts(slot, 0, 0, kind);
}

}  // extern "C"
