// The gear values panel (its fourteen frame cells, the edited gear's hit points, maximum hit
// points, fuel, maximum fuel and `field68` in five right-aligned places, only their last five
// digits shown, and the gear's name rendered into the name plate's image) and the money numbers
// of the lists (gold, total, gold after and, installing, the trade-in, nine places each, with the
// white line under the totals).
#include "dialogue/dialogue.h"
#include "gear_shop/gear_shop.h"
#include "hooks/hooks.h"
#include "menu/screens/gear_shop.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace menu;
using namespace menu::screens;

constexpr u32 kFirstShownPlace = 4;  // the last five of the nine places
constexpr u32 kGearNameBase = 11;    // gear g's name is name 11 + g
constexpr s16 kNameImageX = 384, kNameImageY = 72, kNameImageUnits = 40;
constexpr u32 kNameImageBytes = 2 * kNameImageUnits * kTextLineHeight;
constexpr s32 kNameRenderWidth = 36;
constexpr s32 kLineLeft = 8, kLineRight = 78, kLineBelow = 9;

s32 half_at(u32 address) { return static_cast<s16>(folded<u16>(address)); }
GameData& game_data() { return at<GameData>(mode::kGameData); }

void lay_out_frame(GearScreen& g) {
  for (u32 i = 0; i < kValuesFrameParts; i++) {
    draw_sheet_cell(folded<u16>(kGearValuesFrameImages + 2 * i), address_of(g.values_frame[i]), 1,
                    half_at(kGearValuesFrameXTable + 2 * i),
                    half_at(kGearValuesFrameYTable + 2 * i));
    qel_loop_poll();
  }
}

// The name image at (384, 72), 40 x 13 units, which the name plate shows.
void render_name(u32 gear) {
  const u32 pixels = heap_alloc(kNameImageBytes, heap::kFirstFit);
  at<u32>(kGearNamePixels) = pixels;
  libc_memset(pixels, kNameImageBytes);
  window_render_text_line(address_of(game_data().names[kGearNameBase + gear]), pixels,
                          kNameRenderWidth, 0);
  RECT rect = {kNameImageX, kNameImageY, kNameImageUnits, kTextLineHeight};
  LoadImage(address_of(&rect), pixels);
  _sync();
  heap_free(pixels);
}

}  // namespace

extern "C" {

void gear_shop_layout_gear_values() {
  GearScreen& g = gear_screen();
  const u32 gear = edited_gear() < kGears ? edited_gear() : 0;
  const GearRecord& r = game_data().gears[gear];
  lay_out_frame(g);
  const u32 values[kNumberLists] = {r.hp, r.maxHp, r.fuel, r.maxFuel, r.field68};
  const u32 places[kNumberLists] = {kGearHpX, kGearMaxHpX, kGearFuelX, kGearMaxFuelX,
                                    kGearValue68X};
  for (u32 k = 0; k < kNumberLists; k++) {
    lay_out_amount(values[k], half_at(places[k]), half_at(places[k] + 2), g.numbers[k],
                   g.number_counts[k], g.numbers_buffer, kFirstShownPlace);
  }
  render_name(gear);
  g.numbers_buffer = layout_copy();
}

void gear_shop_layout_gold_numbers(u32 gold, u32 total, u32 gold_after, u32 trade_in, s32 install) {
  ShopDetails& d = shop_details();
  GearShopDetails& gd = gear_details();
  const s32 s = install != 0 ? 16 : 0, h = install != 0 ? 8 : 0;
  const s32 total_x = folded<s32>(kGearTotalX), total_y = folded<s32>(kGearTotalX + 4);
  for (LineF2& line : d.total_underline) {
    SetLineF2(address_of(&line));
    line.r0 = line.g0 = line.b0 = 255;
    line.x0 = static_cast<s16>(total_x - kLineLeft - s);
    line.x1 = static_cast<s16>(total_x + kLineRight - s);
    line.y0 = line.y1 = static_cast<s16>(total_y + kLineBelow - h);
  }
  u8* const b = d.gold_number_bytes;  // buffer and count of gold, total and gold after
  lay_out_amount(gold, folded<s32>(kGearGoldX) - s, folded<s32>(kGearGoldX + 4) - s, d.gold_digits,
                 b[1], b[0]);
  lay_out_amount(total, total_x - s, total_y - s, d.total_digits, b[3], b[2]);
  lay_out_amount(gold_after, folded<s32>(kGearNewGoldX) - s, folded<s32>(kGearNewGoldX + 4) - h,
                 d.new_gold_digits, b[5], b[4]);
  gd.second_total_count = 0;
  gd.second_total_shown = 0;
  if (install != 0) {
    lay_out_amount(trade_in, total_x - s, total_y - h, gd.second_total, gd.second_total_count,
                   gd.second_total_buffer);
    gd.second_total_shown = 1;
  }
  d.underline_shown = 1;
}

}  // extern "C"
