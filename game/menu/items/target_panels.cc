// The target window's panels, one per party slot: frame parts, the slot mark, the member's (or
// the gear's) name image, the level, and the HP and EP figures (a gear's HP), drawn by the frame
// loop while flag block byte 70 is set. Built for the item command and the arts screen.
#include "dialogue/dialogue.h"
#include "member_change/member_change.h"
#include "menu/items/items.h"
#include "menu/sheet_cells.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/gpu.h"

namespace {

using namespace menu;
using namespace menu::items;

constexpr s32 kSlotDrop = 56;  // each party slot's panel lies this much lower
// Each group's room in part pairs: the drawing links the first 9 pairs as the frame and always
// the next five, so frame parts past 9 would be linked twice.
constexpr u32 kFrameParts = 9, kFramePartRoom = 9, kSlotMarkRoom = 1;
constexpr u32 kSlotMarkCell = 331;
constexpr s32 kDigitStep = 8;
constexpr s16 kNamePageX = 384;
constexpr s32 kCharacterNameWidth = 72, kGearNameWidth = 96;
constexpr u32 kGearNameEntries = 3;
constexpr u32 kCharacters = 11, kGears = 20;
constexpr s32 kGearMode = 2;
constexpr u8 kBlankDigit = 255;

// The places of one panel's groups and their part counts.
constexpr u32 kSlotMark = 1120, kNameQuads = 1200, kLevelDigits = 1280, kHpDigits = 1760;
constexpr u32 kMaxHpDigits = 2160, kEpDigits = 2560, kMaxEpDigits = 2800;
constexpr u32 kLevelRoom = 3, kHpRoom = 5, kEpRoom = 3;
enum Count : u32 { kCountLevel, kCountNone, kCountHp, kCountMaxHp, kCountEp, kCountMaxEp };

struct Layout {
  const MenuAnchor& x;
  const MenuAnchor& y;
  u32 part_cells;
  u32 name_entries;
  s32 name_width;
};

// A cell drawn at `pairs` when its parts fit the `room` pairs left there; the pairs drawn. A cell
// of more parts (disc data) is left out rather than run into the next group or block.
u32 draw(u32 cell, u32 pairs, u32 room, s32 x, s32 y) {
  return draw_sheet_cell(cell, pairs, room, x, y);
}

void draw_frame(TargetPanel& p, const Layout& l, s32 dy) {
  const u32 base = address_of(&p);
  u32 count = 0;
  for (u32 k = 0; k < kFrameParts; k++) {
    const u32 cell = folded<u32>(l.part_cells + 4 * k);
    if (cell == kNoPart) continue;
    count += draw(cell, base + sizeof(POLY_FT4) * 2 * count, kFramePartRoom - count, l.x.parts[k],
                  l.y.parts[k] + dy);
  }
  p.head_count = static_cast<u8>(count);
}

// The last `places` digit positions of `value`, blanks left out, each drawn as its digit's cell.
void draw_figure(TargetPanel& p, u32 group, u32 room, Count counter, u32 value, u32 places, s32 x,
                 s32 y) {
  member_change_split_digits(value);
  const u8* digits = state().digit_buffer;
  u32 count = 0;
  for (u32 j = 0; j < places; j++) {
    const u8 d = digits[9 - places + j];
    if (d == kBlankDigit) continue;
    count += draw(d, address_of(&p) + group + sizeof(POLY_FT4) * 2 * count, room - count,
                  x + kDigitStep * static_cast<s32>(j), y);
  }
  p.digit_counts[counter] = static_cast<u8>(count);
}

void place_name(TargetPanel& p, const Layout& l, u32 slot, bool plane1, s32 dy) {
  const u32 quad = address_of(&p) + kNameQuads + sizeof(POLY_FT4) * layout_copy();
  menu_quad_init(quad);
  POLY_FT4& q = folded<POLY_FT4>(quad);
  q.tpage = GetTPage(0, 0, kNamePageX, 0);
  q.clut = at<u16>(plane1 ? text::kPlane1Clut : text::kPlane0Clut);
  const u32 e = l.name_entries + slot;
  const s32 u = (4 * folded<u8>(kNameImageXTable + 4 * e)) & 0xFC;
  const s32 v = folded<u8>(kNameImageYTable + 4 * e);
  menu_quad_place(quad, static_cast<s16>(l.x.label), l.y.label + dy, u, v, l.name_width);
}

void build_panel(TargetPanel& p, const Layout& l, u32 slot, bool gear) {
  const GameData& d = at<GameData>(mode::kGameData);
  const u8 c = flags().party_slot_ids[slot];
  if (c >= kCharacters) {
    p.shown = 0;
    return;
  }
  const CharacterRecord& member = d.characters[c];
  const u8 g = member.gearId;
  // A member without a gear has no gear panel; the cleared block is not shown.
  if (gear && g >= kGears) return;
  const s32 dy = kSlotDrop * static_cast<s32>(slot);
  draw_frame(p, l, dy);
  draw(kSlotMarkCell + slot, address_of(&p) + kSlotMark, kSlotMarkRoom, l.x.face, l.y.face + dy);
  // Names come in pairs on the two planes: gear g's name, 11 + g, is on plane 1 when g is even.
  place_name(p, l, slot, gear ? g % 2 == 0 : c % 2 != 0, dy);
  draw_figure(p, kLevelDigits, kLevelRoom, kCountLevel, member.level, 3, l.x.base, l.y.base + dy);
  if (gear) {
    const GearRecord& r = d.gears[g];
    draw_figure(p, kHpDigits, kHpRoom, kCountHp, r.hp, 5, l.x.hp, l.y.hp + dy);
    draw_figure(p, kMaxHpDigits, kHpRoom, kCountMaxHp, r.maxHp, 5, l.x.hpMax, l.y.hpMax + dy);
  } else {
    draw_figure(p, kHpDigits, kHpRoom, kCountHp, member.hp, 3, l.x.hp, l.y.hp + dy);
    draw_figure(p, kMaxHpDigits, kHpRoom, kCountMaxHp, member.maxHp, 3, l.x.hpMax, l.y.hpMax + dy);
    draw_figure(p, kEpDigits, kEpRoom, kCountEp, member.ep, 2, l.x.ep, l.y.ep + dy);
    draw_figure(p, kMaxEpDigits, kEpRoom, kCountMaxEp, member.maxEp, 2, l.x.epMax, l.y.epMax + dy);
  }
  p.shown = 1;
  p.buffer = layout_copy();
}

}  // namespace

extern "C" {

void menu_target_panels_build(s32 mode) {
  MenuState& s = state();
  u8& allocated = at<u8>(kTargetPanelsAllocated);
  if (allocated == 0) {
    for (u32& panel : s.target_panels) panel = alloc_zeroed(sizeof(TargetPanel));
    allocated = 1;
  }
  for (const u32 panel : s.target_panels) libc_memset(panel, sizeof(TargetPanel));
  const bool gear = mode == kGearMode;
  const Layout l = {folded<MenuAnchor>(gear ? kPanelGearXAnchors : kPanelXAnchors),
                    folded<MenuAnchor>(gear ? kPanelGearYAnchors : kPanelYAnchors),
                    kPanelLayoutImages + (gear ? 4 * kFrameParts : 0), gear ? kGearNameEntries : 0,
                    gear ? kGearNameWidth : kCharacterNameWidth};
  for (u32 slot = 0; slot < kPartySlots; slot++) {
    build_panel(folded<TargetPanel>(s.target_panels[slot]), l, slot, gear);
  }
  flags().target_panels_shown = 1;
}

}  // extern "C"
