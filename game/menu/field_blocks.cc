// The main menu's field-info blocks: each party member's portrait, name, parts and figures laid
// out at its mover's place, the three blocks sliding in from the right and out again one frame a
// step, and at the end of a slide in the gold window with the party's gold.
#include "dialogue/dialogue.h"
#include "gear_shop/gear_shop.h"
#include "member_change/member_change.h"
#include "menu/menu.h"
#include "menu/sheet_cells.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"

namespace {

using namespace menu;

// The block's index is added to this, so the block in slot 2 uses cell 333.
constexpr u32 kPortraitFrameCell = 331;
constexpr u32 kGoldMarkCell = 16;
constexpr s32 kNameImageWidth = 72;
constexpr s32 kNameImageX = 384;
constexpr s32 kDigitStep = 8;
// Nine positions, counted so that 796 is `digit_buffer[0]` and 804 is `digit_buffer[8]`.
constexpr u32 kFirstDigit = 796, kLastDigit = 804;
constexpr u8 kBlank = 255;
constexpr s32 kSoundGoldWindow = 93;
constexpr s32 kGoldDigitsX = 216, kGoldY = 182, kGoldMarkX = 296;
constexpr u32 kGoldDigitPairs = 9;
constexpr u8 kLevel2Green = 128;

// The movers' paths in: start, then end; a slide out runs them backwards.
constexpr s16 kPaths[kPartySlots][4] = {
    {256, 134, 96, 6}, {264, 62, 104, 62}, {272, -10, 112, 118}};

struct Origin {
  s32 x, y;
};
// The mover's offsets are in 1/256 of a pixel, so an offset of 640 adds 2. The division drops the
// fraction toward zero, for negative offsets too.
Origin block_origin(u32 i) {
  const MenuMover& m = state().movers[i];
  return {m.start_x + m.offset_x / 256, m.start_y + m.offset_y / 256};
}

// A number's digits from `digit_buffer` into its area: fixed places keep the blanks' room (right
// aligned), packed ones close up (left aligned).
enum class Placement : u8 { kFixed, kPacked };
// Kept small: the game program's initialised data has little room.
struct Number {
  // One byte, so a field shown here must start within the record's first 256 bytes; a larger
  // constant does not compile in the braces of `kNumbers`.
  u8 value_offset;  // in CharacterRecord
  u8 width;         // bytes of the value
  u16 first;        // first digit position shown
  Placement placement;
  u16 table;  // x, then y: the low half of its address in the screen program
  u16 area;   // offset in MenuFieldBlock
  // Room in the area, in pairs of quads, one quad for each layout copy.
  u8 pairs;
  u8 count;  // a FieldBlockCount
};
// The tables' addresses share their high half.
constexpr u32 kTablePage = kFieldBlockHpX & 0xFFFF0000;
constexpr u16 low(u32 table) { return static_cast<u16>(table); }
// `low` drops the high half and `lay_out_number` puts `kTablePage` back, which gives the right
// address only while the halves agree. A table added to `kNumbers` needs its own assert.
static_assert((kFieldBlockHpX & 0xFFFF0000) == kTablePage);
static_assert((kFieldBlockMaxHpX & 0xFFFF0000) == kTablePage);
static_assert((kFieldBlockEpX & 0xFFFF0000) == kTablePage);
static_assert((kFieldBlockMaxEpX & 0xFFFF0000) == kTablePage);
static_assert((kFieldBlockExpNextAX & 0xFFFF0000) == kTablePage);
static_assert((kFieldBlockExpNextBX & 0xFFFF0000) == kTablePage);
static_assert((kFieldBlockLevelX & 0xFFFF0000) == kTablePage);
static_assert((kFieldBlockLevel2X & 0xFFFF0000) == kTablePage);
// In each row the pairs equal the positions shown, 805 minus `first`: 802 gives 3, 803 gives 2 and
// 798 gives 7. Digits in positions before `first` are never looked at.
constexpr Number kNumbers[] = {
    {__builtin_offsetof(CharacterRecord, hp), 2, 802, Placement::kFixed, low(kFieldBlockHpX),
     __builtin_offsetof(MenuFieldBlock, hp_quads), 3, kCountHp},
    {__builtin_offsetof(CharacterRecord, maxHp), 2, 802, Placement::kPacked, low(kFieldBlockMaxHpX),
     __builtin_offsetof(MenuFieldBlock, max_hp_quads), 3, kCountMaxHp},
    {__builtin_offsetof(CharacterRecord, ep), 2, 803, Placement::kFixed, low(kFieldBlockEpX),
     __builtin_offsetof(MenuFieldBlock, ep_quads), 2, kCountEp},
    {__builtin_offsetof(CharacterRecord, maxEp), 2, 803, Placement::kPacked, low(kFieldBlockMaxEpX),
     __builtin_offsetof(MenuFieldBlock, max_ep_quads), 2, kCountMaxEp},
    {__builtin_offsetof(CharacterRecord, expNextA), 4, 798, Placement::kFixed,
     low(kFieldBlockExpNextAX), __builtin_offsetof(MenuFieldBlock, exp_next_a_quads), 7,
     kCountExpNextA},
    {__builtin_offsetof(CharacterRecord, expNextB), 4, 798, Placement::kFixed,
     low(kFieldBlockExpNextBX), __builtin_offsetof(MenuFieldBlock, exp_next_b_quads), 7,
     kCountExpNextB},
    {__builtin_offsetof(CharacterRecord, level), 1, 802, Placement::kFixed, low(kFieldBlockLevelX),
     __builtin_offsetof(MenuFieldBlock, level_quads), 3, kCountLevel},
    {__builtin_offsetof(CharacterRecord, level2), 1, 802, Placement::kFixed,
     low(kFieldBlockLevel2X), __builtin_offsetof(MenuFieldBlock, level2_quads), 3, kCountLevel2},
};

// Reads the field unsigned at its own width; a width other than 1 or 2 is read as four bytes.
u32 value_of(const CharacterRecord& r, const Number& n) {
  const u32 at_value = address_of(&r) + n.value_offset;
  if (n.width == 1) return folded<u8>(at_value);
  if (n.width == 2) return folded<u16>(at_value);
  return folded<u32>(at_value);
}

// The split overwrites the shared `digit_buffer`, so each number must be laid out before the next
// is split. With `first` 802, a blank there and digits in 803 and 804, fixed placement puts them
// at x + 8 and x + 16, packed at x and x + 8.
void lay_out_number(MenuFieldBlock& b, const Number& n, u32 value, Origin o) {
  member_change_split_digits(value);
  const u8* digits = state().digit_buffer;
  const u32 table = kTablePage | n.table;
  const s32 x = o.x + folded<s32>(table), y = o.y + folded<s32>(table + 4);
  const u32 area = address_of(&b) + n.area;
  u8& count = b.quad_counts[n.count];
  count = 0;
  u32 drawn = 0;
  for (u32 p = n.first; p <= kLastDigit; p++) {
    const u8 d = digits[p - kFirstDigit];
    if (d == kBlank) continue;
    const s32 place =
        n.placement == Placement::kFixed ? static_cast<s32>(p - n.first) : static_cast<s32>(drawn);
    // The digit itself is the cell number. A pair of POLY_FT4 takes 80 bytes, so the next free
    // pair lies at 80 * count, and the room passed shrinks as the area fills.
    count = static_cast<u8>(
        count + draw_sheet_cell(d, area + 80 * count, n.pairs - count, x + kDigitStep * place, y));
    drawn++;
  }
}

bool slot_filled(u32 i) { return flags().party_slot_ids[i] != kEmptySlot; }

void lay_out_filled_blocks() {
  for (u32 i = 0; i < kPartySlots; i++) {
    if (slot_filled(i)) menu_field_block_layout(static_cast<s32>(i), flags().party_slot_ids[i]);
  }
}

// The first mover to finish ends the slide for all of them.
bool any_mover_done() {
  const MenuState& s = state();
  for (u32 i = 0; i < kPartySlots; i++) {
    if (s.movers[i].done != 0) return true;
  }
  return false;
}

void open_gold_window() {
  MenuState& s = state();
  menu_play_sound(kSoundGoldWindow);
  menu_panel_open(0, 212, 178, 96, 16, 0, 0, 0);
  MenuGoldBlock& gold = folded<MenuGoldBlock>(s.field_menu_block);
  member_change_split_digits(at<GameData>(mode::kGameData).gold);
  gold.count = 0;
  for (u32 p = kFirstDigit; p <= kLastDigit; p++) {
    const u8 d = s.digit_buffer[p - kFirstDigit];
    if (d == kBlank) continue;
    const u32 room = kGoldDigitPairs - static_cast<u32>(gold.count);
    // Digits keep their fixed places, so the last one is always at x 280, just left of the mark at
    // 296, however short the amount.
    gold.count += static_cast<s32>(
        draw_sheet_cell(d, address_of(&gold.quads[gold.count]), room,
                        kGoldDigitsX + kDigitStep * static_cast<s32>(p - kFirstDigit), kGoldY));
  }
  // The mark has pair 9 to itself, behind the digits' room, because `draw_gold` adds that pair
  // separately from the counted ones.
  draw_sheet_cell(kGoldMarkCell, address_of(&gold.quads[kGoldDigitPairs]), 1, kGoldMarkX, kGoldY);
  MenuFlagBlock& f = flags();
  f.gold_shown = 1;
  gold.buffer = layout_copy();
  f.panel_shown[1] = 1;
  f.play_time_shown = 1;
}

}  // namespace

extern "C" {

void menu_field_block_layout(s32 block, s32 id) {
  if (block == kEmptySlot) return;
  // The index goes unchecked into the movers, the field blocks and the shown flags below.
  if (block < 0 || block >= static_cast<s32>(kPartySlots)) return;
  MenuState& s = state();
  const u32 i = static_cast<u32>(block);
  MenuFieldBlock& b = folded<MenuFieldBlock>(s.field_blocks[i]);
  const u8 c = layout_copy();
  const Origin o = block_origin(i);
  draw_sheet_cell(kPortraitFrameCell + i, address_of(b.portrait_quads), 1, o.x, o.y);

  const u32 name = address_of(&b.name_quads[c]);
  menu_quad_init(name);
  POLY_FT4& q = folded<POLY_FT4>(name);
  q.tpage = GetTPage(0, 0, kNameImageX, 0);
  // The palette follows whether the id in the party slot is odd or even, not the `id` argument,
  // which only selects the record for the figures.
  q.clut = at<u16>(flags().party_slot_ids[i] % 2 != 0 ? text::kPlane1Clut : text::kPlane0Clut);
  // The texture page is 4-bit, four texels to a video memory unit, so a table value of 5 gives u
  // 20. Values of 64 and up would wrap in the byte.
  const u8 u = static_cast<u8>(4 * folded<u8>(kNameImageXTable + 4 * i));
  const u8 v = folded<u8>(kNameImageYTable + 4 * i);
  menu_quad_place(name, o.x + folded<s32>(kFieldBlockNameX),
                  o.y + folded<s32>(kFieldBlockNameX + 4), u, v, kNameImageWidth);

  constexpr u32 kPartPairs = sizeof(b.part_quads) / sizeof(b.part_quads[0]);
  u8& parts = b.quad_counts[kCountParts];
  parts = 0;
  for (u32 k = 0; k < kFieldBlockParts; k++) {
    const u32 cell = folded<u32>(kFieldBlockPartImages + 4 * k);
    if (cell == kNoPart) continue;
    parts = static_cast<u8>(
        parts + draw_sheet_cell(cell, address_of(b.part_quads[parts]), kPartPairs - parts,
                                o.x + folded<s32>(kFieldBlockPartXTable + 4 * k),
                                o.y + folded<s32>(kFieldBlockPartYTable + 4 * k)));
  }

  // An id outside 0 to 10 shows the figures of record 0 rather than reading past the known
  // characters.
  const u32 character = id < 0 || id > 10 ? 0 : static_cast<u32>(id);
  const CharacterRecord& r = at<GameData>(mode::kGameData).characters[character];
  for (const Number& n : kNumbers) lay_out_number(b, n, value_of(r, n), o);

  // This must follow the loop above, which sets the count and builds the quads. Shade 0 lets the
  // colour modulate the texture, and 128 is neutral brightness, so green stays as it is while red
  // and blue vanish. Only this frame's copy is tinted.
  for (u32 k = 0; k < b.quad_counts[kCountLevel2]; k++) {
    const u32 quad = address_of(&b.level2_quads[k][c]);
    SetShadeTex(quad, 0);
    POLY_FT4& green = folded<POLY_FT4>(quad);
    green.r0 = 0;
    green.g0 = kLevel2Green;
    green.b0 = 0;
  }
  flags().blocks_shown[i] = 1;
  // Tells the frame's drawing which copy was just laid out; the other may hold an older position.
  b.block_buffer = c;
}

void menu_field_blocks_slide(s32 direction) {
  MenuState& s = state();
  const bool in = direction != 0;
  if (in) {
    menu_label_render_table(8, address_of(s.command_labels), kFieldCommandLabelIds);
  } else {
    gear_shop_label_clear_shown(8, address_of(flags().command_labels_shown));
  }
  for (u32 i = 0; i < kPartySlots; i++) {
    const s16* p = kPaths[i];
    if (in) {
      menu_mover_start(p[0], p[1], p[2], p[3], static_cast<s32>(i));
    } else {
      menu_mover_start(p[2], p[3], p[0], p[1], static_cast<s32>(i));
    }
  }
  // With no member no mover moves, so the slide ends at once.
  const bool filled = slot_filled(0) || slot_filled(1) || slot_filled(2);
  // Each pass lays out, shows the frame and only then steps, so the starting place is seen too.
  // The step that finishes a mover ends the loop before its last position is laid out.
  while (filled && !any_mover_done()) {
    lay_out_filled_blocks();
    menu_run_frame();
    for (u32 i = 0; i < kPartySlots; i++) {
      if (slot_filled(i)) menu_mover_step(static_cast<s32>(i));
    }
  }
  // Makes the end of the path the mover's resting place with no offset left, so this layout and
  // later ones land exactly there, whichever mover finished first.
  if (in) {
    for (u32 i = 0; i < kPartySlots; i++) {
      MenuMover& m = s.movers[i];
      m.start_x = kPaths[i][2];
      m.start_y = kPaths[i][3];
      m.offset_x = 0;
      m.offset_y = 0;
    }
    lay_out_filled_blocks();
    open_gold_window();
  } else {
    MenuFlagBlock& f = flags();
    // The blocks are hidden only now, since they had to stay visible while sliding out.
    for (u32 i = 0; i < kPartySlots; i++) f.blocks_shown[i] = 0;
    f.panel_shown[0] = 0;
    f.gold_shown = 0;
  }
  // One more frame puts the final state on screen: the settled blocks with the gold window, or
  // neither.
  menu_run_frame();
}

}  // extern "C"
