// The stepped-line marker of a gear's turn: while the turn's lists are shown it rests, sets off
// now and then in a straight line toward one of five x and five y targets at a random speed,
// and overshoots its target by a pixel; its glyphs and, while it travels, two rows of flickering
// digits are built into the HUD primitive lists every frame.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

namespace {

using namespace battle::hud;

constexpr u32 kEndPoints = game_globals::battle_stepped_line_end_points;  // s32[2][5]
constexpr u32 kTargets = 5;

struct Line {
  u8& ended;
  s32 &progress_x, &progress_y;
  s32 &start_x, &start_y, &end_x, &end_y;
  s32 &step_x, &step_y;
  u8 &x_decreasing, &y_decreasing;
  s32& speed;
};

Line line() {
  return {at<u8>(game_globals::battle_stepped_line_ended),
          at<s32>(game_globals::battle_stepped_line_progress_x),
          at<s32>(game_globals::battle_stepped_line_progress_y),
          at<s32>(game_globals::battle_stepped_line_start_x),
          at<s32>(game_globals::battle_stepped_line_start_y),
          at<s32>(game_globals::battle_stepped_line_end_x),
          at<s32>(game_globals::battle_stepped_line_end_y),
          at<s32>(game_globals::battle_stepped_line_step_x),
          at<s32>(game_globals::battle_stepped_line_step_y),
          at<u8>(game_globals::battle_stepped_line_x_decreasing),
          at<u8>(game_globals::battle_stepped_line_y_decreasing),
          at<s32>(game_globals::battle_stepped_line_speed)};
}

// A 4 in 100 chance a frame to set off; targets come from the overlay's table.
constexpr s32 kSetOffRoll = 99, kSetOffFrom = 96;
constexpr s32 kFastest = 8;
constexpr s32 kUnitStep = 256;

// The marker's cells: 169 + (x AND 15) at the screen's middle, 185 and 130 at the marker, 201 +
// (y AND 15) darkening it; the digit rows' cells 186 to 195.
constexpr u32 kColumnCell = 169, kMarkerCell = 185, kDotCell = 130, kRowCell = 201;
constexpr u32 kDigitCell = 186;
constexpr s32 kDigitKinds = 9;
constexpr s32 kMiddleX = 160, kMiddleY = 100;
constexpr u32 kRowDigits = 10;
constexpr s32 kRowX = 130, kRowStep = 6, kTopRowY = 10, kBottomRowY = 199;
constexpr u32 kLowBits = 15;

u8 roll(s32 low, s32 high) { return mode_get_random_byte_in_range(low, high); }

s32 abs_of(s32 v) { return v < 0 ? -v : v; }

void start(Line& l, const ListPrims& lists) {
  l.start_x = lists.marker_x;
  l.start_y = lists.marker_y;
  l.end_x = at<s32>(kEndPoints + 4 * roll(0, kTargets - 1));
  l.end_y = at<s32>(kEndPoints + 4 * (kTargets + roll(0, kTargets - 1)));
  // A target in the marker's own column or row is never travelled to.
  if (l.end_x == l.start_x || l.end_y == l.start_y) return;
  l.x_decreasing = l.end_x < l.start_x ? 1 : 0;
  l.y_decreasing = l.end_y < l.start_y ? 1 : 0;
  const s32 dx = abs_of(l.end_x - l.start_x), dy = abs_of(l.end_y - l.start_y);
  if (dx >= dy) {
    l.step_x = kUnitStep;
    l.step_y = qel_mips_div(dy * kUnitStep, dx);
  } else {
    l.step_y = kUnitStep;
    l.step_x = qel_mips_div(dx * kUnitStep, dy);
  }
  l.progress_x = l.progress_y = 0;
  l.speed = roll(1, kFastest);
  l.ended = 0;
}

void travel(Line& l, ListPrims& lists) {
  for (s32 k = 0; k < l.speed && k < kFastest; ++k) {
    l.progress_x += l.x_decreasing != 0 ? -l.step_x : l.step_x;
    l.progress_y += l.y_decreasing != 0 ? -l.step_y : l.step_y;
  }
  const bool along_x = l.step_x == kUnitStep;
  const s32 current =
      along_x ? l.start_x + l.progress_x / kUnitStep : l.start_y + l.progress_y / kUnitStep;
  const s32 end = along_x ? l.end_x : l.end_y;
  const bool decreasing = (along_x ? l.x_decreasing : l.y_decreasing) != 0;
  if (decreasing ? current < end : current > end) l.ended = 1;
  lists.marker_x = static_cast<s16>(l.start_x + l.progress_x / kUnitStep);
  lists.marker_y = static_cast<s16>(l.start_y + l.progress_y / kUnitStep);
}

// A list of the block with its count and buffer bytes, rebuilt from part 0.
template <u32 N>
void build(u32 cell, u8 (&list)[N], u8& count, u8& buffer, s32 x, s32 y) {
  count = static_cast<u8>(battle_build_glyph(cell, address_of(list), x, y));
  buffer = static_cast<u8>(drawing_buffer());
}

template <u32 N>
void blend(u8 (&list)[N], u8 count, u8 buffer, void (*init)(u32)) {
  for (u32 i = 0; i < count; ++i) {
    init(address_of(list) + kPartPairBytes * i + sizeof(POLY_FT4) * (buffer & 1));
  }
}

void build_marker(ListPrims& l) {
  const s32 x = l.marker_x, y = l.marker_y;
  build(kMarkerCell, l.line_list_1, l.line_list_1_count, l.line_list_1_buffer, x, y);
  build(kColumnCell + (static_cast<u32>(x) & kLowBits), l.line_list_0, l.line_list_0_count,
        l.line_list_0_buffer, kMiddleX, kMiddleY);
  build(kDotCell, l.line_list_2, l.line_list_2_count, l.line_list_2_buffer, x, y);
  blend(l.line_list_1, l.line_list_1_count, l.line_list_1_buffer, battle_quad_init_full_additive);
  blend(l.line_list_2, l.line_list_2_count, l.line_list_2_buffer, battle_quad_init_full_additive);
  blend(l.line_list_0, l.line_list_0_count, l.line_list_0_buffer, battle_quad_init_full_additive);
  build(kRowCell + (static_cast<u32>(y) & kLowBits), l.line_list_3, l.line_list_3_count,
        l.line_list_3_buffer, x, y);
  blend(l.line_list_3, l.line_list_3_count, l.line_list_3_buffer,
        battle_quad_init_full_subtractive);
}

void build_digit_rows(ListPrims& l) {
  const u32 b = drawing_buffer();
  const u32 quads = address_of(l.line_quads);
  const s32 rows[2] = {kTopRowY, kBottomRowY};
  for (u32 r = 0; r < 2; ++r) {
    for (u32 i = 0; i < kRowDigits; ++i) {
      const u32 pair = quads + kPartPairBytes * (kRowDigits * r + i);
      battle_build_glyph(kDigitCell + roll(0, kDigitKinds), pair,
                         kRowX + kRowStep * static_cast<s32>(i), rows[r]);
      battle_quad_init_full_additive(pair + sizeof(POLY_FT4) * b);
    }
  }
  l.line_quads_buffer = static_cast<u8>(b);
}

}  // namespace

extern "C" void battle_stepped_line_draw() {
  if (ui().turn_lists_shown == 0) return;
  Line l = line();
  ListPrims& lists = battle::hud::lists();
  if (l.ended != 0 && roll(0, kSetOffRoll) >= kSetOffFrom) start(l, lists);
  if (l.ended == 0) travel(l, lists);
  build_marker(lists);
  if (l.ended != 0) return;
  build_digit_rows(lists);
}
