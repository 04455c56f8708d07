// The gear values panel and the money numbers: the fourteen frame cells at their places, the
// five numbers right-aligned in five places with only their last five digits, the gear's name
// rendered into the name plate's image; the gold, total and gold after in nine places with the
// line under them, moved for the trade-in row in install mode; each layout in the current copy.
#include "gear_shop_screen_fixture.h"

namespace gear_shop_screen_test {
namespace gear_shop_screen_values_test {
namespace {

using menu_widgets_test::kRenders;
using menu_widgets_test::rendered_width;

constexpr u32 kGears = game_globals::game_data + 2424, kGearBytes = 164;
constexpr u32 kNames = game_globals::game_data;
// Gear 5's record starts 5 x 164 = 820 bytes into the gears. Its name is entry 11 + 5 = 16 of the
// 20-byte names, 320 bytes in.
constexpr u32 kGear = 5;
// The numbers' first places, in the order hp, max hp, fuel, max fuel, field68.
constexpr std::array<std::pair<s16, s16>, 5> kNumberPlaces = {
    {{200, 100}, {200, 112}, {200, 124}, {200, 136}, {200, 148}}};

// Lays out the panel for one fixed gear from position tables written in SetUp, then reads the
// packets back from memory without drawing a frame.
class GearShopValues : public GearShopScreenTest {
 protected:
  void SetUp() override {
    GearShopScreenTest::SetUp();
    set_byte(game_globals::gear_shop_edited_gear, kGear);
    const u32 xs[5] = {game_globals::gear_shop_gear_hp_x, game_globals::gear_shop_gear_max_hp_x,
                       game_globals::gear_shop_gear_fuel_x, game_globals::gear_shop_gear_max_fuel_x,
                       game_globals::gear_shop_gear_value68_x};
    // Each place is an x half with its y half 2 bytes on, so one address serves for both.
    for (u32 k = 0; k < 5; ++k) {
      set_half(xs[k], static_cast<u16>(kNumberPlaces[k].first));
      set_half(xs[k] + 2, static_cast<u16>(kNumberPlaces[k].second));
    }
    // Every cell gets its own x and y, so a cell laid from the wrong table entry shows up. The
    // images repeat from cell 10 on.
    for (u32 i = 0; i < 14; ++i) {
      set_half(game_globals::gear_shop_gear_values_frame_images + 2 * i,
               static_cast<u16>(kLampCell + i % 10));
      set_half(game_globals::gear_shop_gear_values_frame_x_table + 2 * i,
               static_cast<u16>(180 + 8 * i));
      set_half(game_globals::gear_shop_gear_values_frame_y_table + 2 * i, static_cast<u16>(90 + i));
    }
    set_byte(kNames + 20 * (11 + kGear), 7);  // the gear's name renders 16 + 4 x 7 wide
    set(kRenders, 0);
  }
  void set_values(u32 hp, u32 max_hp, u16 fuel, u16 max_fuel, u16 value68) {
    const u32 g = kGears + kGearBytes * kGear;
    set(g + 96, hp), set(g + 100, max_hp), set_half(g + 56, fuel), set_half(g + 58, max_fuel);
    // Only the half at 104 is written. The summary test's model adds the half at 68 to it, so that
    // one has to stay 0 for the expected digits to hold.
    set_half(g + 104, value68);
  }
  // (x, digit) of each drawn digit of number list k, in the copy the panel names.
  std::vector<std::pair<s32, u32>> number(u32 k) const {
    std::vector<std::pair<s32, u32>> out;
    // The copy comes from the panel's own byte, not from the buffer index, so this follows the
    // last layout even after the buffers change.
    const u32 b = gear_byte(7917) & 1;
    for (u32 n = 0; n < gear_byte(7912 + k); ++n) {
      // A list is five digits of two 40-byte copies, 400 bytes in all. Digit 2 of list 1 in copy 1
      // is at 5888 + 400 + 160 + 40 = 6488.
      const u32 q = gear + 5888 + 400 * k + 80 * n + 40 * b;
      out.emplace_back(shalf(q + 8), byte(q + 12) / 24);  // a digit cell's block is its value
    }
    return out;
  }
};

TEST_F(GearShopValues, TheFiveNumbersStandRightAlignedInFivePlaces) {
  set_values(1234, 123456, 0, 65535, 7);
  call(kLayoutGearValues);
  using Digits = std::vector<std::pair<s32, u32>>;
  // Places are 8 apart, so the last is at 200 + 4 x 8 = 232, and the four digits of 1234 start one
  // place in, at 208.
  EXPECT_EQ(number(0), (Digits{{208, 1}, {216, 2}, {224, 3}, {232, 4}})) << "place 0 blank";
  EXPECT_EQ(number(1), (Digits{{200, 2}, {208, 3}, {216, 4}, {224, 5}, {232, 6}}))
      << "only the last five digits";
  EXPECT_EQ(number(2), (Digits{{232, 0}})) << "0 in the last place";
  // 65535 is the most a fuel half can hold, so the fuel numbers never lose a digit; only the
  // 32-bit hp values can.
  EXPECT_EQ(number(3), (Digits{{200, 6}, {208, 5}, {216, 5}, {224, 3}, {232, 5}}));
  EXPECT_EQ(number(4), (Digits{{232, 7}}));
  const u32 q = gear + 5888 + 40 * (gear_byte(7917) & 1);
  EXPECT_EQ(shalf(q + 10), 100);
  EXPECT_EQ(gear_byte(7917), buffer_index());
}

TEST_F(GearShopValues, TheFrameTakesItsFourteenCellsAndTheNameGoesToThePlatesImage) {
  set_values(1, 1, 1, 1, 1);
  call(kLayoutGearValues);
  const u32 b = buffer_index();
  for (u32 i = 0; i < 14; ++i) {
    // Fourteen cells of two copies take 14 x 80 = 1120 bytes and end at 5888, where the number
    // lists begin.
    const u32 q = gear + 4768 + 80 * i + 40 * b;
    EXPECT_EQ(shalf(q + 8), static_cast<s32>(180 + 8 * i)) << "frame cell " << i;
    EXPECT_EQ(shalf(q + 10), static_cast<s32>(90 + i));
  }
  // The log is a count followed by 16-byte records: the text's address at 0, the width at 8 and
  // the plane at 12.
  ASSERT_EQ(word(kRenders), 1u);
  EXPECT_EQ(word(kRenders + 4), kNames + 20 * (11 + kGear)) << "the gear's name";
  EXPECT_EQ(word(kRenders + 12), 36u) << "rendered 36 wide";
  EXPECT_EQ(word(kRenders + 16), 0u) << "in plane 0";
  call(menu_widgets_test::kSync);
  EXPECT_EQ(image_unlike(384, 72, 160, 0, "7"), 0u)
      << "the name's code 7 in the image at (384, 72)";
  // The image covers columns 384 to 423 and rows 72 to 84; these two probes hit the first column
  // and the first row outside it.
  EXPECT_EQ(pixel(384 + 40, 72 + 6), 0u) << "40 units wide";
  EXPECT_EQ(pixel(384, 72 + 13), 0u) << "13 rows high";
}

TEST_F(GearShopValues, TwoLayoutsInConsecutiveFramesLeaveACopyOfEachAndNameTheNewer) {
  set_values(11, 0, 0, 0, 0);
  call(kLayoutGearValues);
  const u32 first = buffer_index();
  // The buffer is switched by hand, as no frame runs between the two layouts.
  set_buffer_index(1 - first);
  set_values(99, 0, 0, 0, 0);
  call(kLayoutGearValues);
  EXPECT_EQ(gear_byte(7917), 1 - first);
  // Reads hp digits from a given copy, since number() would see only the newer one. Both 11 and 99
  // have two digits, so digit 0 is the tens in each.
  auto digit_at = [&](u32 b, u32 n) { return byte(gear + 5888 + 80 * n + 40 * b + 12) / 24; };
  EXPECT_EQ(digit_at(first, 0), 1u);
  EXPECT_EQ(digit_at(1 - first, 0), 9u);
}

struct Money {
  const char* name;
  u32 gold, total, after, trade_in, install;
  s32 total_x, total_y;
};

// Install mode moves everything 16 left, but not equally far up: the gold and the total rise 16,
// the line, the trade-in and the gold after only 8.
TEST_F(GearShopValues, TheMoneyNumbersAndTheirLineMoveForTheTradeInRow) {
  set(game_globals::gear_shop_gold_x, 200), set(game_globals::gear_shop_gold_y, 120);
  set(game_globals::gear_shop_new_gold_x, 200), set(game_globals::gear_shop_new_gold_y, 170);
  const u32 d = details();
  for (const Money m : {Money{"cart", 1500, 0, 1500, 99, 0, 200, 150},
                        Money{"install", 1500, 123456789, 1400, 100, 1, 200, 150}}) {
    SCOPED_TRACE(m.name);
    set(game_globals::gear_shop_total_x, u(m.total_x)),
        set(game_globals::gear_shop_total_y, u(m.total_y));
    call(kLayoutGoldNumbers, {m.gold, m.total, m.after, m.trade_in, m.install});
    const s32 s = m.install ? 16 : 0, h = m.install ? 8 : 0;
    const u32 b = buffer_index();
    for (u32 line = 0; line < 2; ++line) {
      const u32 l = d + 15344 + 16 * line;
      // The mask drops the code's two low bits, which on this GPU pick blending and raw texture
      // and not the shape.
      EXPECT_EQ(byte(l + 7) & 0xFC, 0x40u) << "a two-point line";
      EXPECT_EQ(shalf(l + 8), m.total_x - 8 - s);
      EXPECT_EQ(shalf(l + 10), m.total_y + 9 - h);
      EXPECT_EQ(shalf(l + 12), m.total_x + 78 - s);
      EXPECT_EQ(word(l + 4) & 0xFFFFFF, 0xFFFFFFu) << "white";
    }
    EXPECT_EQ(byte(d + 18092), b);
    EXPECT_EQ(byte(d + 18093), 4u) << "1500";
    // Nine places 8 apart: the four digits of 1500 start at place 5, 40 to the right.
    EXPECT_EQ(shalf(d + 3200 + 40 * b + 8), 200 - s + 40);
    EXPECT_EQ(shalf(d + 3200 + 40 * b + 10), 120 - s);
    // Nine digits of two copies take 720 bytes, so the total's list follows the gold's at 3200 +
    // 720 = 3920.
    const u32 total_first = d + 3920 + 40 * b;
    if (m.install) {
      EXPECT_EQ(byte(d + 18095), 9u);
      EXPECT_EQ(shalf(total_first + 8), 184);
      EXPECT_EQ(shalf(total_first + 10), 134);
      EXPECT_EQ(byte(d + 18105), 1u);
      EXPECT_EQ(byte(d + 18104), 3u);
      // The three digits of 100 start at place 6, 48 to the right of the moved x of 184.
      EXPECT_EQ(shalf(d + 5360 + 40 * byte(d + 18103) + 8), 184 + 48);
      EXPECT_EQ(shalf(d + 5360 + 40 * byte(d + 18103) + 10), 142);
    } else {
      EXPECT_EQ(byte(d + 18095), 1u) << "a single 0";
      EXPECT_EQ(shalf(total_first + 8), m.total_x + 64);
      // The trade-in of 99 passed in this case leaves no digits: without install mode the row
      // stays off.
      EXPECT_EQ(byte(d + 18105), 0u);
      EXPECT_EQ(byte(d + 18104), 0u);
    }
    EXPECT_EQ(shalf(d + 6880 + 40 * b + 10), 170 - h);
    EXPECT_EQ(byte(d + 18098), 1u);
  }
}

}  // namespace
}  // namespace gear_shop_screen_values_test
}  // namespace gear_shop_screen_test
