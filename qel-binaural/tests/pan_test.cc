/*
 * Checks that unpan recovers a level and a pan from a packed pair of volumes. Fixed corner words
 * come first, including words that must yield nothing, then 20,000 random places go through the
 * forward law here and back through unpan.
 */
#include "qel_binaural/pan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace qel_binaural::pan {
namespace pan_test {
namespace {

// The shift binds before the or, so left fills the low half and right the high half. Both must fit
// in 16 bits, or left would spill into right.
std::uint32_t volume(std::uint32_t left, std::uint32_t right) { return left | right << 16; }

TEST(Unpan, InvertsTheLawAtItsCornersAndRefusesNegativeVolumes) {
  struct Case {
    std::uint32_t volume;
    std::optional<Unpanned> want;
  };
  const Case cases[] = {
      {0, Unpanned{0, 16384}},
      {volume(23040, 23040), Unpanned{1, 16384}},
      {volume(32512, 0), Unpanned{1, 0}},
      {volume(0, 32512), Unpanned{1, 32768}},
      {volume(0x8000, 0), std::nullopt},
      {volume(0, 0x8000), std::nullopt},
      {volume(0x7FFF, 0xFFFF), std::nullopt},
      {volume(0xFFFF, 0x7FFF), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = unpan(c.volume);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << std::hex << c.volume;
    if (!got) continue;
    EXPECT_FLOAT_EQ(got->level, c.want->level) << std::hex << c.volume;
    EXPECT_FLOAT_EQ(got->pan, c.want->pan) << std::hex << c.volume;
  }
}

// The game's pan law, volumes rounded to whole numbers as the console holds them.
std::uint32_t forward(double level, double pan) {
  const bool left_nearer = pan <= 16384;
  // t runs from 0 at either edge to 1 at the centre. Pan 8192 at level 1 gives t = 0.5, so left is
  // 27776 and right 11520.
  const double t = left_nearer ? pan / 16384 : (32768 - pan) / 16384;
  const auto nearer = static_cast<std::uint32_t>(std::lround(level * (32512 - 9472 * t)));
  const auto farther = static_cast<std::uint32_t>(std::lround(level * 23040 * t));
  return left_nearer ? volume(nearer, farther) : volume(farther, nearer);
}

TEST(Unpan, GivesBackTheLevelAndPanThatTheLawTurnedIntoVolumes) {
  std::mt19937 random(103);
  // From 0.1 up the nearer volume is at least 2304, so rounding it by half a count stays well
  // within the 1e-3 tolerance.
  std::uniform_real_distribution<double> levels(0.1, 1.0);
  std::uniform_real_distribution<double> pans(0, 32768);
  for (int k = 0; k < 20000; k++) {
    const double level = levels(random);
    const double pan = pans(random);
    const auto got = unpan(forward(level, pan));
    ASSERT_TRUE(got.has_value());
    EXPECT_NEAR(got->level, level, 1e-3 * level) << level << " at " << pan;
    EXPECT_NEAR(got->pan, pan, 5) << level << " at " << pan;
  }
}

}  // namespace
}  // namespace pan_test
}  // namespace qel_binaural::pan
