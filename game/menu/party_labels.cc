// The party on the main menu's screens: the three party labels, the name images (two names to
// one 4-bit image, one on each text plane) and the name labels that show them, the member marks
// while there is more than one member to choose, and the step from one party slot to the next.
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "member_change/member_change.h"
#include "menu/menu.h"
#include "menu/sheet_cells.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"

namespace {

using namespace menu;

constexpr u32 kPartyLabels = 3;
constexpr s16 kNameImageUnits = 40, kNameImageRows = 13;
constexpr u32 kNameImageBytes = 2 * kNameImageUnits * kNameImageRows;
constexpr s16 kNameWidthArgument = 36;
constexpr s32 kNameImageX = 384;
constexpr u8 kNoName = 255;
constexpr s32 kCharacterNameWidth = 72, kGearNameWidth = 96;
constexpr s32 kCharacterNameShift = 36, kGearNameShift = 48;
constexpr u32 kGearNameEntries = 3;
constexpr u32 kNameImageEntries = 19;
constexpr u32 kMarkRows = 4;
constexpr u32 kMarkCells[2] = {356, 357};
constexpr u32 kMarkQuads = 4;
constexpr u32 kNameBytes = 20;

const GameData& game_data() { return at<GameData>(mode::kGameData); }

u16 plane_clut(bool plane1) { return at<u16>(plane1 ? text::kPlane1Clut : text::kPlane0Clut); }

u32 party_slot(s32 slot) { return slot < 0 || slot > 2 ? 0 : static_cast<u32>(slot); }

bool qualifies(u32 s, s32 gear) {
  const MenuFlagBlock& f = flags();
  return gear != 0 ? f.slot_has_gear[s] != 0 : f.party_slot_ids[s] != kEmptySlot;
}

}  // namespace

extern "C" {

void menu_party_labels_show(s32 show) {
  MenuState& s = state();
  MenuFlagBlock& f = flags();
  if (show == 0) {
    for (u32 k = 0; k < kPartyLabels; k++) {
      f.row_labels_shown[k] = 0;
      qel_loop_poll();
    }
    return;
  }
  menu_label_render_pairs(address_of(s.row_labels), kPartyLabelIds, 4, 6);
  for (u32 k = 0; k < kPartyLabels; k++) {
    MenuLabel& l = s.row_labels[kPartyLabels + k];
    member_change_set_rect_verts(
        address_of(l.verts), table_entry(kPartyLabelXTable, static_cast<s32>(k)),
        table_entry(kPartyLabelYTable, static_cast<s32>(k)), l.width, kTextLineHeight);
    l.buffer = layout_copy();
    l.projected = 1;
    f.row_labels_shown[kPartyLabels + k] = 1;
    qel_loop_poll();
  }
}

void menu_name_image_render(s32 name, s32 slot) {
  const u32 buffer = alloc_zeroed(kNameImageBytes);
  if (name != kNoName) {
    // Names come in pairs on the two planes; an index past the names renders nothing.
    const u32 n = static_cast<u32>(name) & ~1u;
    if (n + 1 < sizeof(GameData::names) / kNameBytes) {
      const u32 names = address_of(game_data().names);
      window_render_text_line(names + kNameBytes * n, buffer, kNameWidthArgument, 0);
      window_render_text_line(names + kNameBytes * (n + 1), buffer, kNameWidthArgument, 1);
    }
  }
  const u32 e = static_cast<u32>(slot) / 2;
  if (e < kNameImageEntries) {
    RECT rect = {static_cast<s16>(table_entry(kNameImageXTable, static_cast<s32>(e)) + kNameImageX),
                 table_entry(kNameImageYTable, static_cast<s32>(e)), kNameImageUnits,
                 kNameImageRows};
    LoadImage(address_of(&rect), buffer);
    _sync();
  }
  heap_free(buffer);
}

void menu_name_label_layout(u32 label, s32 slot, s32 gear, s32 row) {
  MenuLabel& l = folded<MenuLabel>(label);
  const u8 b = layout_copy();
  const u32 quad = address_of(&l.quads[b]);
  menu_quad_init(quad);
  POLY_FT4& q = folded<POLY_FT4>(quad);
  q.tpage = GetTPage(0, 0, kNameImageX, 0);
  const u32 s = party_slot(slot);
  const u8 c = flags().party_slot_ids[s];
  const s32 r = row < 0 || row >= static_cast<s32>(kMarkRows) ? 0 : row;
  s32 x = table_entry(kNameLabelXTable, r);
  s32 width = kCharacterNameWidth;
  u32 e = s;
  if (gear == 0) {
    q.clut = plane_clut(c % 2 != 0);
    x -= kCharacterNameShift;
  } else {
    const u8 g = c < 11 ? game_data().characters[c].gearId : kEmptySlot;
    q.clut = plane_clut(g % 2 == 0);  // gear g's name is name 11 + g
    x -= kGearNameShift;
    width = kGearNameWidth;
    e = s + kGearNameEntries;
  }
  const s32 y = table_entry(kNameLabelYTable, r);
  const s32 u = (4 * folded<u8>(kNameImageXTable + 4 * e)) % 256;
  const s32 v = folded<u8>(kNameImageYTable + 4 * e);
  menu_quad_place(quad, x, y, u, v, width);
  member_change_set_rect_verts(address_of(l.verts), x, y, width, kTextLineHeight);
  l.buffer = b;
}

void menu_member_marks_show(s32 row, s32 gear) {
  MenuState& s = state();
  MenuFlagBlock& f = flags();
  if ((gear != 0 ? s.gear_member_count : s.party_member_count) == 1) return;
  if (f.member_marks_allocated == 0) {
    s.member_marks_block = alloc_zeroed(sizeof(MenuMemberMarks));
    f.member_marks_allocated = 1;
  }
  MenuMemberMarks& m = folded<MenuMemberMarks>(s.member_marks_block);
  const u8 b = layout_copy();
  const u32 r = row < 0 || row >= static_cast<s32>(kMarkRows) ? 0 : static_cast<u32>(row);
  const s16 y = static_cast<s16>(folded<s32>(kMemberMarkYTable + 4 * r));
  // Each mark has two pairs of its own; a cell of more parts is left out.
  for (u32 k = 0; k < 2; k++) {
    draw_sheet_cell(kMarkCells[k], address_of(m.mark_quads[2 * k]), 2,
                    static_cast<s16>(folded<s32>(kMemberMarkXTable + 4 * k)), y);
    qel_loop_poll();
  }
  for (u32 i = 0; i < kMarkQuads; i++) {
    const POLY_FT4& q = m.mark_quads[i][b];
    member_change_set_rect_verts(address_of(m.mark_verts[i]), q.x0, q.y0, q.x1 - q.x0, q.y3 - q.y0);
    qel_loop_poll();
  }
  m.mark_buffer = b;
  f.member_marks_shown = 1;
}

void menu_member_marks_hide() {
  MenuState& s = state();
  MenuFlagBlock& f = flags();
  if (f.member_marks_allocated == 0) return;
  f.member_marks_shown = 0;
  f.member_marks_allocated = 0;
  heap_free(s.member_marks_block);
}

// With no slot that qualifies the walk stops when it is back at the start, after three steps.
s32 menu_step_party_slot(s32 slot, s32 direction, s32 gear) {
  if (direction != 0 && direction != 1) return slot;
  u32 s = party_slot(slot);
  for (u32 step = 0; step < kPartySlots; step++) {
    s = direction == 0 ? (s == 2 ? 0 : s + 1) : (s == 0 ? 2 : s - 1);
    if (qualifies(s, gear)) return static_cast<s32>(s);
    qel_loop_poll();
  }
  return static_cast<s32>(s);
}

}  // extern "C"
