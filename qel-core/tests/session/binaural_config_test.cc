/*
 * Tests the binaural settings in their JSON form: defaults, both accepted shapes, refusals and the
 * written text. Reading and range checking are separate steps, so a value such as 101 can be read
 * and is refused only by validate().
 */
#include <gtest/gtest.h>

#include <string>

#include "qel_core/binaural/config.h"

namespace qel_core::binaural {
namespace {

TEST(BinauralConfig, DefaultsAndTheImmersionRange) {
  const Config config;
  EXPECT_FALSE(config.enabled);
  EXPECT_TRUE(config.spatial_music);
  EXPECT_TRUE(config.positional_effects);
  EXPECT_EQ(config.music_immersion, 70u);
  EXPECT_FALSE(config.head_tracked_music);
  EXPECT_FALSE(config.bypass);
  EXPECT_EQ(config.validate(), std::nullopt);
  // 100 is the last accepted value and 101 the first refused one.
  EXPECT_EQ((Config{.music_immersion = 100}).validate(), std::nullopt);
  EXPECT_EQ((Config{.music_immersion = 101}).validate(), "music immersion must be 0-100");
}

// Joins parsing and reading, and turns either error into text, so a test sees one result whichever
// step refused the input.
std::expected<Config, std::string> read(std::string_view text) {
  auto document = json::parse(text);
  if (!document) return std::unexpected(document.error().message());
  auto config = read_config(document->root());
  if (!config) return std::unexpected(config.error().message());
  return *config;
}

// In the array form position decides the field, in the order in which the keys are written, and a
// short array leaves the remaining fields at their defaults. "[true, false]" therefore sets only
// enabled and spatial_music. Neither form needs all six values.
TEST(BinauralConfig, ReadsTheObjectOrTheArrayForm) {
  struct Case {
    std::string_view text;
    Config want;
  };
  const Case cases[] = {
      {"{}", Config{}},
      {R"({"enabled":true,"music_immersion":100})",
       Config{.enabled = true, .music_immersion = 100}},
      {R"({"bypass":true,"spatial_music":false,"positional_effects":false,"head_tracked_music":true})",
       Config{.spatial_music = false,
              .positional_effects = false,
              .head_tracked_music = true,
              .bypass = true}},
      {"[]", Config{}},
      {"[true, false]", Config{.enabled = true, .spatial_music = false}},
      {"[false, true, true, 101, false, true]", Config{.music_immersion = 101, .bypass = true}},
  };
  for (const Case& c : cases) {
    const auto config = read(c.text);
    ASSERT_TRUE(config.has_value()) << c.text << ": " << config.error();
    EXPECT_EQ(*config, c.want) << c.text;
  }
}

// The immersion must be an integer from 0 to 255 to be read at all, so -1, 256, 1.5 and a string
// fail here. Seven array elements are one too many, and a number does not stand in for a boolean.
TEST(BinauralConfig, RefusesOtherKeysRepeatsTypesAndLongArrays) {
  const std::string_view refused[] = {
      R"({"volume":3})",
      R"({"enabled":true,"enabled":false})",
      R"({"enabled":1})",
      R"({"music_immersion":-1})",
      R"({"music_immersion":256})",
      R"({"music_immersion":1.5})",
      R"({"music_immersion":"70"})",
      "[false, true, true, 70, false, false, true]",
      "true",
      "{",
  };
  for (const std::string_view text : refused) EXPECT_FALSE(read(text).has_value()) << text;
  // The column is that of the closing quote of the second key: the first pair and its comma end at
  // 16, and the quoted name fills 17 to 25.
  EXPECT_EQ(read(R"({"enabled":true,"enabled":false})").error(),
            "duplicate field `enabled` at line 1 column 25");
}

TEST(BinauralConfig, WritesTheSixKeysInOrderAndReadsThemBack) {
  // 255 is beyond what validate() accepts, but writing and reading must still carry it unchanged.
  const Config config{.enabled = true, .music_immersion = 255, .bypass = true};
  const std::string text = json::write_compact(config_json(config));
  EXPECT_EQ(text,
            R"({"enabled":true,"spatial_music":true,"positional_effects":true,)"
            R"("music_immersion":255,"head_tracked_music":false,"bypass":true})");
  // Reading the text back must give an equal Config, so a key renamed on one side only would fail.
  EXPECT_EQ(read(text), config);
  EXPECT_EQ(config_text(Config{}),
            "Config { enabled: false, spatial_music: true, positional_effects: true, "
            "music_immersion: 70, head_tracked_music: false, bypass: false }");
}

}  // namespace
}  // namespace qel_core::binaural
