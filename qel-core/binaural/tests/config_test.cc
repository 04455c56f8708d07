/*
 * Parses JSON texts into configurations and compares the values, the refusals and the written
 * forms exactly. Every text goes through one helper, which runs the parser and then the reader and
 * turns a failure of either into its message, so the tables of cases compare plain strings.
 * Reading and validating are separate steps: an immersion of 101 reads without error and is
 * refused only when the configuration is validated. The last tests go the other way, from a
 * configuration to JSON and back, and to its one-line text.
 */
#include "qel_core/binaural/config.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qel_core::binaural {
namespace config_test {
namespace {

// The text is compared whole with what validate() returns, so a change of wording there must be
// made here too.
constexpr std::string_view kRefusal = "music immersion must be 0-100";

// Joins the two stages that can fail, parsing the text and reading the record, into one result.
// Both kinds of error are reduced to their message, so a caller cannot tell from the type which
// stage refused.
std::expected<Config, std::string> read(std::string_view text) {
  auto document = json::parse(text);
  if (!document) return std::unexpected(document.error().message());
  auto config = read_config(document->root());
  if (!config) return std::unexpected(config.error().message());
  return *config;
}

// The array form gives the fields by position, in the order the writer uses, and fields left out
// at its end keep their defaults. So "[false, false, true, 0]" sets spatial_music false and
// immersion 0, and leaves head_tracked_music and bypass false.
TEST(BinauralConfig, ReadsTheObjectOrTheArrayFormAndValidatesAfter) {
  struct Case {
    std::string_view text;
    Config want;
    std::optional<std::string_view> refusal;
  };
  const Case cases[] = {
      {"{}", Config{}, {}},
      {R"({"enabled": true})", Config{.enabled = true}, {}},
      {R"({"music_immersion": 0})", Config{.music_immersion = 0}, {}},
      {R"({"music_immersion": 100})", Config{.music_immersion = 100}, {}},
      {R"({"music_immersion": 101})", Config{.music_immersion = 101}, kRefusal},
      {R"({"music_immersion": 255})", Config{.music_immersion = 255}, kRefusal},
      {R"({"bypass":true,"spatial_music":false,"positional_effects":false,"head_tracked_music":true})",
       Config{.spatial_music = false,
              .positional_effects = false,
              .head_tracked_music = true,
              .bypass = true},
       {}},
      {"[]", Config{}, {}},
      {"[true]", Config{.enabled = true}, {}},
      {"[false, false, true, 0]", Config{.spatial_music = false, .music_immersion = 0}, {}},
      {"[false, true, true, 101, false, true]", Config{.music_immersion = 101, .bypass = true},
       kRefusal},
  };
  for (const Case& c : cases) {
    const auto config = read(c.text);
    // This must stop the test on failure, since the next lines dereference the result. The
    // streamed error() is evaluated only when the assertion fails, which is when there is an error
    // to read.
    ASSERT_TRUE(config.has_value()) << c.text << ": " << config.error();
    EXPECT_EQ(*config, c.want) << c.text;
    EXPECT_EQ(config->validate(), c.refusal) << c.text;
  }
  EXPECT_EQ(Config{}.validate(), std::nullopt);
}

TEST(BinauralConfig, RefusesOtherKeysRepeatsTypesAndLongArraysNamingThem) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  // Columns count from one and point at the last character of what was refused. In the first case
  // the number 256 fills columns 21 to 23, hence 23. A repeated key is refused at its own closing
  // quote, before its value, and a long array at its closing bracket, once its seven elements are
  // counted.
  const Case cases[] = {
      {R"({"music_immersion": 256})",
       "invalid value: integer `256`, expected u8 at line 1 column 23"},
      {R"({"music_immersion": -1})",
       "invalid value: integer `-1`, expected u8 at line 1 column 22"},
      {R"({"music_immersion": 1.5})",
       "invalid type: floating point `1.5`, expected u8 at line 1 column 23"},
      {R"({"music_immersion": "70"})",
       "invalid type: string \"70\", expected u8 at line 1 column 24"},
      {R"({"music_immersion": null})", "invalid type: null, expected u8 at line 1 column 24"},
      {R"({"enabled": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 13"},
      {R"({"enabled": null})", "invalid type: null, expected a boolean at line 1 column 16"},
      {R"({"bypass": "true"})",
       "invalid type: string \"true\", expected a boolean at line 1 column 17"},
      {R"({"Enabled": true})",
       "unknown field `Enabled`, expected one of `enabled`, `spatial_music`, "
       "`positional_effects`, `music_immersion`, `head_tracked_music`, `bypass` "
       "at line 1 column 10"},
      {R"({"enabled": true, "enabled": false})", "duplicate field `enabled` at line 1 column 27"},
      {"[false, true, true, 70, false, false, true]",
       "invalid length 7, expected fewer elements in array at line 1 column 43"},
      {"[1]", "invalid type: integer `1`, expected a boolean at line 1 column 2"},
      {"null", "invalid type: null, expected struct Config at line 1 column 4"},
      {"false", "invalid type: boolean `false`, expected struct Config at line 1 column 5"},
      {"3", "invalid type: integer `3`, expected struct Config at line 1 column 1"},
      {R"("x")", "invalid type: string \"x\", expected struct Config at line 1 column 3"},
  };
  for (const Case& c : cases) {
    const auto config = read(c.text);
    ASSERT_FALSE(config.has_value()) << c.text;
    EXPECT_EQ(config.error(), c.error) << c.text;
  }
}

TEST(BinauralConfig, WritesTheSixKeysInOrderAndReadsEveryRecordBack) {
  EXPECT_EQ(json::write_compact(config_json(Config{})),
            R"({"enabled":false,"spatial_music":true,"positional_effects":true,)"
            R"("music_immersion":70,"head_tracked_music":false,"bypass":false})");
  // Five bits give the 32 combinations of the booleans, each with three immersions: 96 records.
  // For example, flags 18 is 2 + 16, so only spatial_music and bypass are true.
  for (unsigned flags = 0; flags < 32; flags++) {
    // The loop variable is a std::uint8_t because an int variable would be a narrowing conversion
    // inside the braces below, which does not compile.
    for (const std::uint8_t immersion : {0, 70, 100}) {
      const Config config{.enabled = (flags & 1) != 0,
                          .spatial_music = (flags & 2) != 0,
                          .positional_effects = (flags & 4) != 0,
                          .music_immersion = immersion,
                          .head_tracked_music = (flags & 8) != 0,
                          .bypass = (flags & 16) != 0};
      const std::string compact = json::write_compact(config_json(config));
      const std::string pretty = json::write_pretty(config_json(config));
      // Comparing the whole result with a Config needs no check beforehand: a refused text holds
      // an error and simply compares unequal.
      EXPECT_EQ(read(compact), config) << compact;
      EXPECT_EQ(read(pretty), config) << pretty;
    }
  }
}

TEST(BinauralConfig, ShowsItsSixFieldsOnOneLine) {
  EXPECT_EQ(config_text(Config{}),
            "Config { enabled: false, spatial_music: true, positional_effects: true, "
            "music_immersion: 70, head_tracked_music: false, bypass: false }");
  // An immersion of 255 is shown as it stands, although validate() would refuse it: the text form
  // does not validate.
  EXPECT_EQ(config_text(Config{.enabled = true, .music_immersion = 255, .bypass = true}),
            "Config { enabled: true, spatial_music: true, positional_effects: true, "
            "music_immersion: 255, head_tracked_music: false, bypass: true }");
}

}  // namespace
}  // namespace config_test
}  // namespace qel_core::binaural
