/*
 * Pins down how the settings' choices and records are read from JSON text, written back, and used
 * for small calculations. The reading tables pass each row through expect_readings, which compares
 * either the value's one-line text or the full refusal message, so a changed word or column number
 * fails a row. Writing is then checked against literal text, against jq, and by reading the result
 * back. The last tests cover the numbers derived from settings and the placement of a picture in a
 * window.
 */
#include "qel_settings/members.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reading.h"

namespace qel_settings {
namespace members_test {
namespace {

using testing::jq;
using testing::reading;

// The reader is a plain function pointer, so instantiations of reading for different types can
// share one table.
struct ReadCase {
  std::string (*read)(std::string_view);
  std::string text;
  std::string outcome;  // the value's one-line text, or the message
};

// A failed row does not stop the loop, and its input text is printed, so one run shows each row
// that broke.
void expect_readings(const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) EXPECT_EQ(c.read(c.text), c.outcome) << c.text;
}

TEST(SettingsChoices, ReadByTheirExactNameOrAOneMemberMapWithNull) {
  // The columns show where reading stopped. A wrong name is refused at its closing quote, column 6
  // for the six characters of "wide", while a map with two keys is refused at its closing brace,
  // column 30. Case counts and there is no reading by number, so 2 is refused although Wide has
  // that value.
  expect_readings({
      {reading<AudioOutput>, R"("Wide")", "Wide"},
      {reading<AudioOutput>, R"("wide")",
       "unknown variant `wide`, expected one of `Mono`, `Stereo`, `Wide` at line 1 column 6"},
      {reading<AudioOutput>, R"("WIDE")",
       "unknown variant `WIDE`, expected one of `Mono`, `Stereo`, `Wide` at line 1 column 6"},
      {reading<AudioOutput>, "2",
       "invalid type: integer `2`, expected string or map at line 1 column 1"},
      {reading<Scale>, R"({"Integer": null})", "Integer"},
      {reading<Scale>, R"({"Integer": 1})",
       "invalid type: integer `1`, expected unit at line 1 column 13"},
      {reading<Scale>, R"({"Fit": null, "Stretch": null})",
       "invalid value: map, expected map with a single key at line 1 column 30"},
      {reading<Scale>, "{}",
       "invalid value: map, expected map with a single key at line 1 column 2"},
      {reading<Scale>, "null", "invalid type: null, expected string or map at line 1 column 4"},
      {reading<Filter>, R"("Near")",
       "unknown variant `Near`, expected `Nearest` or `Linear` at line 1 column 6"},
      {reading<XrPointer>, R"("RightHand")", "RightHand"},
      {reading<RandomBattles>, R"("NotWhilePlatforming")", "NotWhilePlatforming"},
      {reading<EncounterRate>, R"({"Half": null})", "Half"},
      {reading<TextSpeed>, R"("Instant")", "Instant"},
      {reading<Voices>, R"(["Japanese"])",
       "invalid type: sequence, expected string or map at line 1 column 12"},
  });
}

TEST(MemberRecords, ReadByKeyOrFromAnArrayWithTheirDefaults) {
  // The full default text, so that a change to any default of Assisted shows up here.
  const std::string kDefaultAssisted =
      "Assisted { gestures: true, pointer: Head, ledge_brake: false, reduced_transparency: false, "
      "reduced_motion: false, touch_controls: true, touch_opacity: 100 }";
  // Missing members take their defaults: [true] fills enabled and leaves dwell at 120. An array
  // may be shorter than the record but not longer. A number must fit its member's type, so 256 is
  // refused for touch_opacity and -1 for dwell. A repeated key is refused at the end of its second
  // appearance, column 27, before the value after it is read.
  expect_readings({
      {reading<Presentation>, "{}",
       "Presentation { scale: Fit, filter: Nearest, show_fps: false, fullscreen: false }"},
      // Presentation passes over a key it does not know; Assisted refuses it.
      {reading<Presentation>, R"({"scale": "Stretch", "volume": {"x": [1]}})",
       "Presentation { scale: Stretch, filter: Nearest, show_fps: false, fullscreen: false }"},
      {reading<Assisted>, R"({"volume": 3})",
       "unknown field `volume`, expected one of `gestures`, `pointer`, `ledge_brake`, "
       "`reduced_transparency`, `reduced_motion`, `touch_controls`, `touch_opacity` at line 1 "
       "column 9"},
      {reading<Assisted>, "{}", kDefaultAssisted},
      {reading<Assisted>, R"({"touch_opacity": 5, "pointer": "Eye"})",
       "Assisted { gestures: true, pointer: Eye, ledge_brake: false, reduced_transparency: false, "
       "reduced_motion: false, touch_controls: true, touch_opacity: 5 }"},
      {reading<Assisted>, R"({"touch_opacity": 256})",
       "invalid value: integer `256`, expected u8 at line 1 column 21"},
      {reading<Assisted>, R"({"gestures": "yes"})",
       "invalid type: string \"yes\", expected a boolean at line 1 column 18"},
      {reading<AutoAdvance>, "[true]", "AutoAdvance { enabled: true, dwell: 120 }"},
      {reading<AutoAdvance>, "[true, 60, 1]",
       "invalid length 3, expected fewer elements in array at line 1 column 13"},
      {reading<AutoAdvance>, R"({"dwell": 10})", "AutoAdvance { enabled: false, dwell: 10 }"},
      {reading<AutoAdvance>, R"({"dwell": -1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 12"},
      {reading<AutoAdvance>, R"({"wait": 1})",
       "unknown field `wait`, expected `enabled` or `dwell` at line 1 column 7"},
      {reading<AutoAdvance>, R"({"enabled": true, "enabled": false})",
       "duplicate field `enabled` at line 1 column 27"},
      {reading<Presentation>, "5",
       "invalid type: integer `5`, expected struct Presentation at line 1 column 1"},
      {reading<Presentation>, R"(["Integer", "Linear", true, true, false])",
       "invalid length 5, expected fewer elements in array at line 1 column 40"},
      {reading<AutoAdvance>, R"("enabled")",
       "invalid type: string \"enabled\", expected struct AutoAdvance at line 1 column 9"},
  });
}

TEST(MemberRecords, WriteBothFormsAndReadBackWhatTheyWrite) {
  // The pretty form keeps the members in the order in which the record lists them.
  EXPECT_EQ(json::write_pretty(to_json(Presentation{})),
            "{\n  \"scale\": \"Fit\",\n  \"filter\": \"Nearest\",\n  \"show_fps\": false,\n"
            "  \"fullscreen\": false\n}");
  // The generic form comes out with its keys sorted, so pointer follows ledge_brake here although
  // the record has it second.
  EXPECT_EQ(json::write_compact(to_generic(Assisted{})),
            R"({"gestures":true,"ledge_brake":false,"pointer":"Head","reduced_motion":false,)"
            R"("reduced_transparency":false,"touch_controls":true,"touch_opacity":100})");

  // Nearly all of these values differ from the defaults. A member lost in writing would come back
  // as its default and fail the comparison.
  const Presentation presentation{Scale::Integer, Filter::Linear, true, false};
  const Assisted assisted{false, XrPointer::LeftHand, true, true, false, false, 10};
  const AutoAdvance auto_advance{true, 600};
  auto round_trip = [](const auto& record) {
    using T = std::remove_cvref_t<decltype(record)>;
    const std::string text = json::write_pretty(to_json(record));
    EXPECT_TRUE(jq(".", text)) << text;
    // With -S jq sorts the keys and with -c it prints compactly, so equality shows that the
    // generic form is already sorted and that the pretty and compact writers agree on its content.
    EXPECT_EQ(jq("-S -c .", json::write_pretty(to_generic(record))),
              json::write_compact(to_generic(record)));
    auto document = json::parse(text);
    if (!document) return false;
    auto back = read<T>(document->root());
    EXPECT_TRUE(back) << text;
    // A failed read gives false here, so the record is not looked at unless there is one.
    return back && *back == record;
  };
  EXPECT_TRUE(round_trip(presentation));
  EXPECT_TRUE(round_trip(assisted));
  EXPECT_TRUE(round_trip(auto_advance));
}

TEST(MemberRecords, WhatTheSessionIsGiven) {
  EXPECT_EQ(glyph_count(TextSpeed::Original), 0);
  EXPECT_EQ(glyph_count(TextSpeed::Fast), 4);
  EXPECT_EQ(glyph_count(TextSpeed::Instant), 255);
  EXPECT_EQ((AutoAdvance{true, 90}.wait()), 90u);
  // With auto-advance off the wait is 0 whatever dwell holds.
  EXPECT_EQ((AutoAdvance{false, 90}.wait()), 0u);
  EXPECT_EQ(static_cast<int>(AudioOutput::Wide), 2);  // the game's sound-mode number
}

TEST(PictureScale, PlacesThePictureInTheWindow) {
  struct Case {
    Scale scale;
    Size picture, window;
    double width, height;
    std::int64_t left, top;
  };
  // Fit takes the smaller of the two ratios: 1000/320 is 3.125 and 700/240 about 2.917, so the
  // height fills the window and the width becomes 933.33. Integer cuts that ratio down to 2,
  // giving 640 by 480 with margins of 180 and 110. Margins are rounded to the nearest whole
  // number: 33.33 gives 33 and 16.67 gives 17. A zero side in picture or window gives an empty
  // placement at the origin.
  const std::vector<Case> cases = {
      {Scale::Fit, {320, 240}, {1000, 700}, 320 * 700.0 / 240, 700, 33, 0},
      {Scale::Integer, {320, 240}, {1000, 700}, 640, 480, 180, 110},
      {Scale::Stretch, {320, 240}, {1000, 700}, 1000, 700, 0, 0},
      // Integer never goes below 1: a small window crops the picture evenly.
      {Scale::Integer, {320, 240}, {300, 200}, 320, 240, -10, -20},
      {Scale::Fit, {320, 240}, {300, 200}, 800 / 3.0, 200, 17, 0},
      {Scale::Fit, {0, 240}, {1000, 700}, 0, 0, 0, 0},
      {Scale::Integer, {320, 240}, {1000, 0}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Placement p = place(c.scale, c.picture, c.window);
    const std::string label = std::string(name(c.scale)) + " " + std::to_string(c.window.width) +
                              "x" + std::to_string(c.window.height);
    // Sizes stay fractional and are compared with a tolerance, while left and top are whole
    // numbers and must match exactly.
    EXPECT_NEAR(p.width, c.width, 1e-9) << label;
    EXPECT_NEAR(p.height, c.height, 1e-9) << label;
    EXPECT_EQ(p.left, c.left) << label;
    EXPECT_EQ(p.top, c.top) << label;
  }
  EXPECT_NEAR(place(Scale::Fit, {320, 240}, {1000, 700}).width / 320, 2.9166666, 1e-6);
}

}  // namespace
}  // namespace members_test
}  // namespace qel_settings
