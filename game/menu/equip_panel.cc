// The stat panel: per shown value its name image, a gauge bar scaled by the largest value, its
// digits and, while an item is tried, a change bar with a sign and the change's digits, built
// into copy `buffer_index` of the panel block for the frame's equip-block drawing.
#include "battle/battle.h"
#include "member_change/member_change.h"
#include "menu/menu.h"
#include "menu/sheet_cells.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/gpu.h"

namespace {

using namespace menu;

// A row group has four pairs: four value digits, or a sign and three change digits, when each cell
// has one part.
constexpr u32 kRows = 7, kNamePairs = 47, kRowPairs = 4;
constexpr u32 kNoRowsFrom = 7;
constexpr s32 kBarHeight = 6, kBarPixels = 6400, kPercent = 100, kBarDivisor = 10000;
constexpr s32 kRowSpacing = 8, kDigitSpacing = 8, kSignOffset = 32, kChangeDigitsOffset = 40;
constexpr u8 kDimmed = 64;
constexpr s32 kDimTint = 2;
constexpr u8 kGaugeColour = 0, kRiseColour = 2, kFallColour = 3;
constexpr u8 kPlusCell = 227, kMinusCell = 229;
constexpr u32 kBlankDigit = 255;
constexpr u32 kDigits = 9;

struct Place {
  s32 x, y;
};
// The equipment screen passes 1 and so gets the lower position.
Place place_of(s32 place) { return place == 0 ? Place{152, 38} : Place{128, 144}; }

s32 table_s32(u32 table, u32 k) { return at<s32>(table + 4 * k); }

// A cell is drawn only when all of its parts fit the pairs left in its group.
u32 draw_cell(u32 cell, u32 pairs, u32 used, u32 capacity, s32 x, s32 y) {
  // Each pair is two quads, one per frame copy, so the offset skips the pairs already used and the
  // capacity shrinks by as many.
  return draw_sheet_cell(cell, pairs + 2 * sizeof(POLY_FT4) * used, capacity - used, x, y);
}

// A rectangle per quad from the quad's own corners.
void quad_rects(const POLY_FT4 (*pairs)[2], SVECTOR (*verts)[4], u32 count) {
  const u8 c = layout_copy();
  for (u32 k = 0; k < count; k++) {
    const POLY_FT4& q = pairs[k][c];
    member_change_set_rect_verts(address_of(verts[k]), q.x0, q.y0, q.x1 - q.x0, q.y3 - q.y0);
    qel_loop_poll();
  }
}

// Bar length of `value` where 64 pixels stand for `scale`; a scale of 0 gives 0.
s32 bar_length(s32 value, s32 scale) {
  // Both divisions drop their remainder. For 37 of 120 the first gives 30 percent and the second
  // 30 * 6400 / 10000 = 19 pixels; a value of 1 percent gives no bar at all.
  return qel_mips_div(qel_mips_div(value * kPercent, scale) * kBarPixels, kBarDivisor);
}

u8 digit(u32 k) { return state().digit_buffer[k]; }

void draw_names(MenuEquipPanel& p, u32 rows, u32 n, Place at_place) {
  for (u32 r = 0; r < n; r++) {
    // The image table has seven entries per row kind, even for kinds that show fewer rows.
    const u32 cell = static_cast<u32>(table_s32(kStatNameImages, rows * kRows + r));
    const u32 first = p.name_count;
    const u32 written = draw_cell(cell, address_of(p.name_quads), first, kNamePairs,
                                  table_s32(kStatNameXTable, r) + at_place.x,
                                  table_s32(kStatNameYTable, r) + at_place.y);
    p.name_count = static_cast<u8>(first + written);
    // Odd rows are dimmed to set neighbouring rows apart. Shading must be turned on for the quad's
    // colour to affect its texture; 64 is half of the neutral 128.
    if (r % 2 == 1) {
      // Only the quads this row added are touched, and only in this frame's copy.
      for (u32 k = first; k < p.name_count; k++) {
        const u32 q = address_of(&p.name_quads[k][layout_copy()]);
        SetShadeTex(q, 0);
        POLY_FT4& quad = folded<POLY_FT4>(q);
        quad.r0 = quad.g0 = quad.b0 = kDimmed;
      }
    }
    qel_loop_poll();
  }
  quad_rects(p.name_quads, p.name_verts, p.name_count);
}

// Both sets count, so neither the old nor the new value can exceed 64 pixels. All seven values are
// read even when fewer rows are shown, so a value without a row can still shorten the bars.
u16 largest(const u16* before, const u16* after) {
  u16 m = 0;
  for (u32 k = 0; k < kRows; k++) {
    if (before[k] > m) m = before[k];
    if (after[k] > m) m = after[k];
  }
  return m;
}

void set_rect(SVECTOR (&verts)[4], s32 x, s32 y, s32 w, s32 h) {
  member_change_set_rect_verts(address_of(verts), x, y, w, h);
}

// The value's last four digits in fixed slots, right-aligned.
void draw_value(MenuEquipPanel& p, u32 r, s32 value, Place at_place, s32 y) {
  // The digits go to a shared buffer that the next split overwrites, so they must be drawn before
  // draw_change runs.
  member_change_split_digits(static_cast<u32>(value));
  const u32 pairs = address_of(p.digit_quads[r]);
  for (u32 k = 0; k < 4; k++) {
    const u32 d = digit(kDigits - 4 + k);
    // A blank is skipped but keeps its place, as x follows k: digits at k 1, 2 and 3 stand 8, 16
    // and 24 pixels in. Of 12345 only 2345 is drawn.
    if (d == kBlankDigit) continue;
    const s32 x = at<s32>(kStatDigitsXOffset) + at_place.x + kDigitSpacing * static_cast<s32>(k);
    p.digit_counts[r] = static_cast<u8>(p.digit_counts[r] +
                                        draw_cell(d, pairs, p.digit_counts[r], kRowPairs, x, y));
  }
  quad_rects(p.digit_quads[r], p.digit_verts[r], p.digit_counts[r]);
  p.digit_buffers[r] = layout_copy();
  if (r % 2 == 1) menu_tint_quads(pairs, kDimTint, p.digit_counts[r], layout_copy());
}

// The sign, then the change's last three digits left-aligned after it.
void draw_change(MenuEquipPanel& p, u32 r, s32 change, u8 colour, Place at_place, s32 y) {
  const u32 pairs = address_of(p.change_quads[r]);
  const s32 x0 = at<s32>(kStatDigitsXOffset) + at_place.x;
  u8& count = p.change_counts[r];
  count = static_cast<u8>(count + draw_cell(at<u8>(kStatBarChangeSignImage), pairs, count,
                                            kRowPairs, x0 + kSignOffset, y));
  member_change_split_digits(static_cast<u32>(change));
  // Counts the digits drawn, not the places, so blanks leave no gap: a change of 25 has its sign
  // at 32 pixels and its digits at 40 and 48.
  s32 j = 0;
  for (u32 k = kDigits - 3; k < kDigits; k++) {
    const u32 d = digit(k);
    if (d == kBlankDigit) continue;
    count = static_cast<u8>(count + draw_cell(d, pairs, count, kRowPairs,
                                              x0 + kChangeDigitsOffset + kDigitSpacing * j, y));
    j++;
  }
  quad_rects(p.change_quads[r], p.change_verts[r], count);
  p.change_buffers[r] = layout_copy();
  p.changes_shown = 1;
  // The tint is 0 for a rise and 1 for a fall.
  menu_tint_quads(pairs, colour - kRiseColour, count, layout_copy());
}

void build_row(MenuEquipPanel& p, u32 r, s32 from, s32 to, s32 scale, bool compare,
               Place at_place) {
  // The drawing functions add to these counts, so without the reset a rebuilt row would run out of
  // pairs.
  p.digit_counts[r] = 0;
  p.change_counts[r] = 0;
  s32 change = to - from;
  at<s32>(kStatBarFrom) = from;
  at<s32>(kStatBarUnreadTo) = to;
  const s32 length = bar_length(from, scale);
  at<s32>(kStatBarLength) = length;
  const bool fall = change < 0;
  const u8 colour = fall ? kFallColour : kRiseColour;
  at<u8>(kStatBarChangeColor) = colour;
  // draw_change reads the sign's cell from this address, so it must be stored before that call.
  at<u8>(kStatBarChangeSignImage) = fall ? kMinusCell : kPlusCell;
  // From here on the change is a magnitude, with the direction kept in fall: 50 to 30 gives 20.
  if (fall) change = from - to;
  at<s32>(kStatBarChange) = change;
  const s32 change_length = bar_length(change, scale);
  at<s32>(kStatBarChangeLength) = change_length;
  const s32 y = at_place.y + kRowSpacing * static_cast<s32>(r);
  const s32 bar_x = at<s32>(kStatBarXOffset) + at_place.x;
  const s32 bar_y = y + at<s32>(kStatBarYOffset);
  battle_results_init_gauge_bar(address_of(p.bars[r]), kGaugeColour);
  set_rect(p.bar_verts[r], bar_x, bar_y, length, kBarHeight);
  p.bar_buffers[r] = layout_copy();
  draw_value(p, r, from, at_place, y + at<s32>(kStatDigitsYOffset));
  if (compare) {
    battle_results_init_gauge_bar(address_of(p.change_bars[r]), colour);
    // A rise extends the gauge and a fall covers its end. With scale 100, 50 to 75 draws 16 pixels
    // from pixel 32; 50 to 30 draws 12 pixels from pixel 20, ending at 32.
    const s32 x = bar_x + length - (fall ? change_length : 0);
    set_rect(p.change_bar_verts[r], x, bar_y, change_length, kBarHeight);
    p.change_bar_buffers[r] = layout_copy();
    // An unchanged value gets a change bar of zero length and no sign or digits.
    if (change != 0) draw_change(p, r, change, colour, at_place, y + at<s32>(kStatDigitsYOffset));
  }
  p.rows_built[r] = 1;
}

}  // namespace

extern "C" {

void menu_equip_panel_build(s32 place, s32 compare, s32 rows) {
  MenuState& s = state();
  MenuEquipPanel& p = folded<MenuEquipPanel>(s.equip_block);
  const Place at_place = place_of(place);
  // As unsigned, a negative row kind becomes large and builds no rows.
  const u32 row_kind = static_cast<u32>(rows);
  p.name_count = 0;
  if (row_kind < kNoRowsFrom) {
    // The equipment screen passes its gear mode here, so mode 0 shows seven rows and mode 1 shows
    // six.
    const u32 n = kRows - row_kind;
    draw_names(p, row_kind, n, at_place);
    // These are the values as last computed, so compute_values has to run before the panel is
    // built.
    const u16* after = folded<MenuTableDirectory>(s.table_directory).shown_values;
    // While the list is open the gauge shows the values saved by menu_equip_screen_keep_parts.
    // Otherwise both pointers are the same and each change is 0.
    const u16* before = compare != 0 ? &folded<u16>(s.equip_list_block + kKeptValues) : after;
    const s32 scale = largest(before, after);
    for (u32 r = 0; r < n; r++) {
      build_row(p, r, before[r], after[r], scale, compare != 0, at_place);
      qel_loop_poll();
    }
  }
  flags().equip_shown = 1;
  p.name_buffer = layout_copy();
}

}  // extern "C"
