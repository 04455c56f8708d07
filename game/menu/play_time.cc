// The play-time window: the frame count split into hundreds of hours down to seconds, and the
// seven digits and two colons laid out as sprite-sheet cells into copy `buffer_index`.
#include "menu/menu.h"
#include "menu/sheet_cells.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"

namespace {

using namespace menu;

constexpr u32 kFramesPerSecond = 60;
constexpr u32 kColonCell = 238;
constexpr s16 kWindowY = 202;
constexpr u32 kDigits = 7;

// Frames per unit of each digit, hundreds of hours first.
u32 unit_frames(u32 k) {
  u32 frames = kFramesPerSecond;
  if (k < 6) frames *= 10;  // tens of seconds
  if (k < 5) frames *= 6;   // minutes
  if (k < 4) frames *= 10;  // tens of minutes
  if (k < 3) frames *= 6;   // hours
  if (k < 2) frames *= 10;  // tens of hours
  if (k < 1) frames *= 10;  // hundreds of hours
  return frames;
}

// Digit k's place: the hours, the minutes and the seconds each two cells apart.
s16 digit_x(u32 k) {
  const u32 group_gap = k < 3 ? 0 : k < 5 ? 8 : 16;
  return static_cast<s16>(208 + 8 * k + group_gap);
}

// A digit takes its one pair, a colon its two (the frame draws pairs 0 to 6 one by one and 7 to
// 10 together); a cell of more parts is left out.
void draw(u32 cell, u32 pair, u32 room, s16 x) { draw_sheet_cell(cell, pair, room, x, kWindowY); }

}  // namespace

extern "C" {

// Unsigned throughout; the hundreds are not limited, so from 1,000 hours they pass 9.
void menu_split_play_time(u32 frames) {
  MenuState& s = state();
  u32 rest = frames;
  for (u32 k = 0; k < kDigits; k++) {
    const u32 unit = unit_frames(k);
    s.play_time_digits[k] = static_cast<s32>(rest / unit);
    rest %= unit;
  }
}

void menu_play_time_window_layout_digits() {
  MenuState& s = state();
  MenuPlayTimeWindow& w = folded<MenuPlayTimeWindow>(s.field_menu2_block);
  for (u32 k = 0; k < kDigits; k++) {
    draw(static_cast<u32>(s.play_time_digits[k]), address_of(w.quads[k]), 1, digit_x(k));
    qel_loop_poll();
  }
  draw(kColonCell, address_of(w.quads[7]), 2, 232);
  draw(kColonCell, address_of(w.quads[9]), 2, 256);
  w.buffer = layout_copy();
}

}  // extern "C"
