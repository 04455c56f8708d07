/*
 * Checks that each pad button name maps to one bit, placed by its position in the kButtons table,
 * and that the binaural settings start from fixed defaults and accept an immersion of 100 but
 * refuse 101.
 */
#include "qel_core/session/buttons.h"

#include <gtest/gtest.h>

#include "qel_core/binaural/config.h"

namespace qel_core::control {
namespace {

TEST(ButtonBit, EachNameItsOwnBitInPadOrder) {
  const char* names[] = {"select", "l3", "r3", "start", "up",       "right",  "down",  "left",
                         "l2",     "r2", "l1", "r1",    "triangle", "circle", "cross", "square"};
  for (std::size_t k = 0; k < std::size(names); ++k) {
    EXPECT_EQ(button_bit(names[k]), 1u << k) << names[k];
    EXPECT_EQ(kButtons[k].name, names[k]);
  }
  // Names match whole and by exact case: a different capital, a trailing space, a lone letter or
  // an empty text gives nullopt, not a zero mask.
  for (const char* other : {"Cross", "CROSS", "", "cross ", "x", "l"}) {
    EXPECT_EQ(button_bit(other), std::nullopt) << other;
  }
}

TEST(BinauralConfig, DefaultsAndTheImmersionRange) {
  const binaural::Config config;
  EXPECT_FALSE(config.enabled);
  EXPECT_TRUE(config.spatial_music);
  EXPECT_TRUE(config.positional_effects);
  EXPECT_EQ(config.music_immersion, 70u);
  EXPECT_FALSE(config.head_tracked_music);
  EXPECT_FALSE(config.bypass);
  EXPECT_EQ(config.validate(), std::nullopt);
  EXPECT_EQ((binaural::Config{.music_immersion = 100}).validate(), std::nullopt);
  EXPECT_EQ((binaural::Config{.music_immersion = 101}).validate(), "music immersion must be 0-100");
}

}  // namespace
}  // namespace qel_core::control
