/*
 * Pins down the graphics settings record: its JSON text, the reading of that text, the range rules
 * and the values derived from a record. Text goes through json::parse, then read<Graphics>, which
 * checks names, types and integer widths, and only then through validate(), which checks ranges,
 * so a record that was read can still be invalid. Most cases are rows in a table, built from a
 * default record with a few members changed, and compared with an exact message or a whole record.
 * The tests share no state, but the writing tests need the jq helper and the committed text.
 */
#include "qel_settings/graphics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "reading.h"

namespace qel_settings::graphics {
namespace {

using testing::jq;
using testing::reading;

// Starts from a default record, so a table row names only the members it changes and picks up any
// new default by itself. The change runs before the function returns, so a lambda may capture
// locals by reference.
Graphics with(const std::function<void(Graphics&)>& change) {
  Graphics g;
  change(g);
  return g;
}

// The message of a failed check; empty when it passed.
std::string message(const Check& check) { return check ? std::string() : check.error(); }

// Binary mode keeps line endings as they are on disk, so the comparison is byte for byte. A file
// that can't be opened gives an empty string, which shows up as a failed comparison and not as an
// exception.
std::string committed(const std::string& file) {
  std::stringstream text;
  text << std::ifstream(std::string(QEL_SETTINGS_TEST_DATA) + "/" + file, std::ios::binary).rdbuf();
  return text.str();
}

// A changed default or a new key alters this text, so the committed file has to change along with
// the record.
TEST(GraphicsSettings, TheDefaultRecordWritesTheCommittedText) {
  const std::string text = json::write_pretty(to_json(Graphics{}));
  EXPECT_EQ(text, committed("default_graphics.json"));
  EXPECT_EQ(jq(".", text), text) << "jq reads it and prints it the same way";
  // The generic form must already have its keys in sorted order: jq sorts them with -S, and the
  // result has to equal our compact text without any sorting on our side.
  const std::string generic = json::write_pretty(to_generic(Graphics{}));
  EXPECT_EQ(jq("-S -c .", generic), json::write_compact(to_generic(Graphics{})));
  // The typed text holds the same data as the generic one. Once jq has sorted the keys and dropped
  // the spacing, no difference may be left.
  EXPECT_EQ(jq("-S -c .", text), json::write_compact(to_generic(Graphics{})));
}

// Each text is well-formed JSON, so a refusal comes from read() and not from the parser. A row
// holds either a record or a message, and the loop picks its checks by whether the record is
// there.
TEST(GraphicsSettings, ReadsEveryKeyAsOptionalAndRefusesOthers) {
  struct Case {
    std::string text;
    std::optional<Graphics> record;  // the record read, or
    std::string message;             // the message that refused the text
  };
  // A levels object takes Vellum's level for each key it lacks.
  const EffectLevels vellum{60, 80, 60, 50, 40, 50, 70, 60, 0};
  // The levels are given by position. Bloom is the sixth, so only 50 becomes 10 here, and the
  // other eight must come from Vellum's levels.
  const EffectLevels vellum_bloom_10{60, 80, 60, 50, 40, 10, 70, 60, 0};
  // The column in a message is that of the last character of the offending token, counted from 1.
  // In {"renderer": "Ex"} the value fills columns 14 to 17, so the message says 17; for an unknown
  // key it is the key's closing quote.
  const std::vector<Case> cases = {
      {"{}", Graphics{}, ""},
      {R"({"custom_effects": {}})", with([&](Graphics& g) { g.custom_effects = vellum; }), ""},
      {R"({"custom_effects": {"bloom": 10}})",
       with([&](Graphics& g) { g.custom_effects = vellum_bloom_10; }), ""},
      {R"({"renderer": "ostravel"})", std::nullopt,
       "unknown variant `ostravel`, expected `Original` or `Ostravel` at line 1 column 23"},
      {R"({"renderer": "Ex"})", std::nullopt,
       "unknown variant `Ex`, expected `Original` or `Ostravel` at line 1 column 17"},
      {R"({"renderer": {"Original": null}})",
       with([](Graphics& g) { g.renderer = Renderer::Original; }), ""},
      {R"({"renderer": {"Original": 1}})", std::nullopt,
       "invalid type: integer `1`, expected unit at line 1 column 27"},
      {R"({"brightness": 1})", std::nullopt,
       "unknown field `brightness`, expected one of `renderer`, `profile`, `vellum`, "
       "`custom_fidelity`, `custom_effects`, `quality`, `internal_scale`, `interpolation`, "
       "`widescreen`, `force_4x3`, `zoom_out`, `actors_in_view`, `full_size_sprites`, "
       "`filtering`, `culling`, `xr` at line 1 column 13"},
      {R"({"xr": {"height": 1}})", std::nullopt,
       "unknown field `height`, expected one of `distance_cm`, `width_cm`, `depth_of_field`, "
       "`view`, `diorama_scale`, `diorama_height_cm`, `diorama_distance_cm`, `diorama_tilt_deg`, "
       "`diorama_turns`, `passthrough` at line 1 column 16"},
      {R"({"culling": {"near": true}})", std::nullopt,
       "unknown field `near`, expected `viewport` or `back_faces` at line 1 column 19"},
      // Widths are read, ranges are not.
      {R"({"vellum": {"focus": 120, "lighting": 150}})", with([](Graphics& g) {
         // 120 fits a signed byte, which ends at 127, so it is read although focus may not pass
         // 100. The 200 in the next row doesn't fit and is refused while reading.
         g.vellum.focus = 120;
         g.vellum.lighting = 150;
       }),
       ""},
      {R"({"vellum": {"focus": 200}})", std::nullopt,
       "invalid value: integer `200`, expected i8 at line 1 column 24"},
      {R"({"xr": {"diorama_height_cm": -32769}})", std::nullopt,
       "invalid value: integer `-32769`, expected i16 at line 1 column 35"},
      {R"({"xr": {"diorama_height_cm": -32768}})",
       with([](Graphics& g) { g.xr.diorama_height_cm = -32768; }), ""},
      {R"({"zoom_out": 65536})", std::nullopt,
       "invalid value: integer `65536`, expected u16 at line 1 column 18"},
      {R"({"zoom_out": 150.0})", std::nullopt,
       "invalid type: floating point `150.0`, expected u16 at line 1 column 18"},
      {R"({"widescreen": 1})", std::nullopt,
       "invalid type: integer `1`, expected a boolean at line 1 column 16"},
      // Records also come as arrays of their values in key order.
      {R"(["Original", "Custom", [1, 2]])", with([](Graphics& g) {
         // The three values fill the first three keys, and the inner array fills the first two
         // levels. What the arrays don't reach keeps its default, whereas a value too many is an
         // error, as the culling row with three values for two keys shows.
         g.renderer = Renderer::Original;
         g.profile = GraphicsProfile::Custom;
         g.vellum.lighting = 1;
         g.vellum.shadows = 2;
       }),
       ""},
      {R"({"culling": [false, true, true]})", std::nullopt,
       "invalid length 3, expected fewer elements in array at line 1 column 31"},
      {R"({"filtering": "Linear"})", std::nullopt,
       "invalid type: string \"Linear\", expected struct TextureFiltering at line 1 column 22"},
      {"null", std::nullopt, "invalid type: null, expected struct Graphics at line 1 column 4"},
  };
  for (const Case& c : cases) {
    const auto document = json::parse(c.text);
    // Stops the test here, because document->root() below needs a parsed document.
    ASSERT_TRUE(document) << c.text;
    const auto read_back = read<Graphics>(document->root());
    if (c.record) {
      ASSERT_TRUE(read_back) << c.text << ": " << read_back.error().message();
      // Comparing the one-line texts first makes a failure show which member differs. The equality
      // check after it still decides whether the records match.
      EXPECT_EQ(diagnostic(*read_back), diagnostic(*c.record)) << c.text;
      EXPECT_TRUE(*read_back == *c.record) << c.text;
    } else {
      ASSERT_FALSE(read_back) << c.text;
      EXPECT_EQ(read_back.error().message(), c.message) << c.text;
    }
  }
}

// validate() reports one broken rule, the first in its order, so rows that break two rules fix
// that order. Moving a check inside validate() changes which message a user sees even when the
// ranges stay the same.
TEST(GraphicsSettings, ValidatesInRuleOrder) {
  // Distance and width share one message, so it doesn't tell which of the two is wrong.
  const std::string kScreen = "headset screen distance and width must be 50-2000 cm";
  const std::string kZoom = "zoom out must be 100 to 500 percent";
  struct Case {
    Graphics record;
    std::string message;  // empty: valid
  };
  // Most limits are tested on both sides: a zoom-out of 100 and 500 passes, 99 and 501 fail. The
  // later rows break two rules at once: with custom bloom at 101 and zoom-out at 50, the bloom
  // message wins because levels are checked before the zoom.
  const std::vector<Case> cases = {
      {Graphics{}, ""},
      {with([](Graphics& g) { g.zoom_out = 99; }), kZoom},
      {with([](Graphics& g) { g.zoom_out = 501; }), kZoom},
      {with([](Graphics& g) { g.zoom_out = 100; }), ""},
      {with([](Graphics& g) { g.zoom_out = 500; }), ""},
      {with([](Graphics& g) { g.internal_scale = 8; }), ""},
      {with([](Graphics& g) { g.internal_scale = 9; }), "internal scale must be 0 (auto) to 8"},
      {with([](Graphics& g) { g.xr.width_cm = 2001; }), kScreen},
      {with([](Graphics& g) { g.xr.distance_cm = 49; }), kScreen},
      {with([](Graphics& g) { g.xr.distance_cm = 2000, g.xr.width_cm = 50; }), ""},
      {with([](Graphics& g) { g.xr.diorama_scale = 24; }), "diorama scale must be 25-400 percent"},
      {with([](Graphics& g) { g.xr.diorama_scale = 400; }), ""},
      {with([](Graphics& g) { g.xr.diorama_height_cm = 30; }), ""},
      {with([](Graphics& g) { g.xr.diorama_height_cm = 31; }),
       "diorama height must be -100 to 30 cm"},
      {with([](Graphics& g) { g.xr.diorama_height_cm = -101; }),
       "diorama height must be -100 to 30 cm"},
      {with([](Graphics& g) { g.xr.diorama_distance_cm = 201; }),
       "diorama distance must be 30-200 cm"},
      {with([](Graphics& g) { g.xr.diorama_distance_cm = 30; }), ""},
      {with([](Graphics& g) { g.xr.diorama_tilt_deg = 45; }), ""},
      {with([](Graphics& g) { g.xr.diorama_tilt_deg = 46; }), "diorama tilt must be 0-45 degrees"},
      // Effect levels come first, Vellum's before the custom ones.
      {with([](Graphics& g) { g.custom_effects.bloom = 101, g.zoom_out = 50; }),
       "bloom is out of range"},
      {with([](Graphics& g) { g.custom_effects.bloom = 101, g.vellum.color_grading = 101; }),
       "color_grading is out of range"},
      {with([](Graphics& g) { g.vellum.focus = -101, g.vellum.depth_of_field = 101; }),
       "depth_of_field is out of range"},
      {with([](Graphics& g) { g.vellum.focus = 120; }), "focus is out of range"},
      {with([](Graphics& g) { g.custom_effects.focus = -100, g.vellum.focus = 100; }), ""},
      {with([](Graphics& g) { g.xr.diorama_tilt_deg = 46, g.xr.diorama_scale = 0; }),
       "diorama scale must be 25-400 percent"},
  };
  for (std::size_t k = 0; k < cases.size(); k++) {
    // The index, counted from 0, identifies the row, since many rows expect the same message.
    EXPECT_EQ(message(cases[k].record.validate()), cases[k].message) << "case " << k;
  }
  // Reading and validating are separate steps. This text is read without an error, and the focus
  // of 120 is refused only when validate() is called, so code that reads settings has to call
  // both.
  const auto document = json::parse(R"({"vellum": {"focus": 120}})");
  ASSERT_TRUE(document);
  const auto read_back = read<Graphics>(document->root());
  ASSERT_TRUE(read_back);
  EXPECT_EQ(message(read_back->validate()), "focus is out of range");
}

// The range is chosen from the name before the name is looked up: focus runs from -100 to 100, any
// other name tried here from 0 to 100. So sharpness with 150 gets the range message, and only with
// 50 is it reported as unknown. Names are case-sensitive.
TEST(EffectLevels, SetChecksTheRangeBeforeTheName) {
  struct Case {
    std::string effect;
    std::int32_t value;
    std::string message;  // empty: stored
  };
  const std::vector<Case> cases = {
      {"focus", -100, ""},
      {"focus", 100, ""},
      {"focus", 101, "focus must be -100 to 100"},
      {"focus", -101, "focus must be -100 to 100"},
      {"bloom", 100, ""},
      {"lighting", 0, ""},
      {"bloom", -1, "bloom must be 0 to 100"},
      {"Bloom", 50, "no effect named Bloom"},
      {"sharpness", 150, "sharpness must be 0 to 100"},
      {"sharpness", 50, "no effect named sharpness"},
      {"", 0, "no effect named "},
  };
  for (const Case& c : cases) {
    EffectLevels levels;
    // A refused call must leave the levels untouched, so a copy is kept to compare with.
    const EffectLevels before = levels;
    const Check set = levels.set(c.effect, c.value);
    EXPECT_EQ(message(set), c.message) << c.effect << " " << c.value;
    if (set) {
      // An accepted value must be readable under the same name, and set() must not accept what
      // validate() would refuse.
      EXPECT_EQ(levels.get(c.effect), c.value) << c.effect;
      EXPECT_TRUE(levels.validate()) << c.effect;
    } else {
      EXPECT_TRUE(levels == before) << c.effect << " " << c.value;
    }
  }
}

// An unknown name gives nullopt and not 0, because 0 is a valid level. The lookup is
// case-sensitive, so Focus isn't found.
TEST(EffectLevels, GetByKeyName) {
  EffectLevels levels;
  levels.focus = -20;
  levels.ambient_occlusion = 7;
  EXPECT_EQ(levels.get("focus"), -20);
  EXPECT_EQ(levels.get("ambient_occlusion"), 7);
  EXPECT_EQ(levels.get("color_grading"), 70);
  EXPECT_EQ(levels.get("sharpness"), std::nullopt);
  EXPECT_EQ(levels.get("Focus"), std::nullopt);
}

// One step is 25 percentage points, and the result is held between 100 and 500. From 150, three
// steps down would be 75 and become 100; from 480, two steps up would be 530 and become 500.
TEST(GraphicsSettings, ZoomedStepsAQuarterAndStaysInRange) {
  struct Case {
    std::uint16_t from;
    std::int32_t steps;
    std::uint16_t to;
  };
  // The largest and smallest step counts are here because 25 times either one doesn't fit 32 bits.
  // The result must still land on the nearer limit and not wrap around.
  const std::vector<Case> cases = {
      {150, -3, 100},
      {480, 2, 500},
      {100, 1, 125},
      {300, -1, 275},
      {100, 0, 100},
      {500, 0, 500},
      {250, 0, 250},
      {250, std::numeric_limits<std::int32_t>::max(), 500},
      {250, std::numeric_limits<std::int32_t>::min(), 100},
      {40, 0, 100},  // an out-of-range zoom-out is brought into range
  };
  for (const Case& c : cases) {
    // Two unrelated members get values other than their defaults, so a zoomed() that started from
    // a fresh record would be caught.
    Graphics g = with([&](Graphics& r) {
      r.zoom_out = c.from;
      r.xr.diorama_scale = 150;
      r.vellum.focus = -3;
    });
    const Graphics zoomed = g.zoomed(c.steps);
    EXPECT_EQ(zoomed.zoom_out, c.to) << c.from << " " << c.steps;
    // With the expected zoom-out put into the source record, one comparison covers all the other
    // members.
    g.zoom_out = c.to;
    EXPECT_TRUE(zoomed == g) << "every other member is copied";
  }
}

// The profile decides which levels count: Vellum looks at the vellum levels, Custom at
// custom_effects, while the Modern and Ps1 rows give false whatever levels are stored.
TEST(GraphicsSettings, HeadsetEffectsFollowTheProfile) {
  struct Case {
    Graphics record;
    bool effects;
  };
  // Starting from none() leaves one level set, so that level alone accounts for the answer.
  EffectLevels only_depth = EffectLevels::none();
  only_depth.depth_of_field = 40;
  EffectLevels only_focus = EffectLevels::none();
  only_focus.focus = -50;
  EffectLevels only_grading = EffectLevels::none();
  only_grading.color_grading = 1;
  const std::vector<Case> cases = {
      {Graphics{}, false},
      {with([](Graphics& g) { g.custom_effects = EffectLevels{}, g.xr.depth_of_field = true; }),
       false},
      {with([](Graphics& g) { g.profile = GraphicsProfile::Ps1; }), false},
      {with([](Graphics& g) { g.profile = GraphicsProfile::Vellum; }), true},
      {with([&](Graphics& g) { g.profile = GraphicsProfile::Vellum, g.vellum = only_depth; }),
       false},
      {with([&](Graphics& g) {
         // Depth of field counts only when the headset's own switch is on too. The same levels
         // without the switch give false in the row before.
         g.profile = GraphicsProfile::Vellum, g.vellum = only_depth, g.xr.depth_of_field = true;
       }),
       true},
      {with([&](Graphics& g) {
         // Focus alone is not an effect, even at -50 and with the depth-of-field switch on.
         g.profile = GraphicsProfile::Custom, g.custom_effects = only_focus;
         g.xr.depth_of_field = true;
       }),
       false},
      {with([&](Graphics& g) {
         // A level of 1 is enough. The next row puts the same level in vellum under the Custom
         // profile, where it isn't looked at.
         g.profile = GraphicsProfile::Custom, g.custom_effects = only_grading;
       }),
       true},
      {with([&](Graphics& g) { g.profile = GraphicsProfile::Custom, g.vellum = only_grading; }),
       false},
  };
  for (std::size_t k = 0; k < cases.size(); k++) {
    EXPECT_EQ(cases[k].record.headset_effects(), cases[k].effects) << "case " << k;
  }
}

TEST(GraphicsSettings, OneLineTexts) {
  EXPECT_EQ(diagnostic(Culling{}), "Culling { viewport: false, back_faces: false }");
  EXPECT_EQ(diagnostic(XrScreen{}),
            "XrScreen { distance_cm: 250, width_cm: 300, depth_of_field: false, view: Screen, "
            "diorama_scale: 100, diorama_height_cm: -45, diorama_distance_cm: 60, "
            "diorama_tilt_deg: 0, diorama_turns: Smooth, passthrough: false }");
  // Only the start is compared here, so this check fixes the key order and the defaults up to
  // ambient_occlusion, not the whole text.
  EXPECT_TRUE(diagnostic(Graphics{})
                  .starts_with("Graphics { renderer: Ostravel, profile: Modern, vellum: "
                               "EffectLevels { lighting: 60, "
                               "shadows: 80, ambient_occlusion: 60,"));
  EffectLevels levels;
  levels.focus = -7;
  EXPECT_TRUE(diagnostic(levels).ends_with("depth_of_field: 60, focus: -7 }"));
}

// Nested records, enums, booleans and negative numbers are moved off their defaults, because a
// member that was lost in writing or reading would otherwise come back as its default and go
// unnoticed.
TEST(GraphicsSettings, ReadsBackWhatItWrites) {
  const Graphics g = with([](Graphics& r) {
    r.renderer = Renderer::Original;
    r.profile = GraphicsProfile::Custom;
    r.custom_effects.focus = -100;
    r.custom_fidelity.dithering = true;
    r.quality = QualityTier::Ultra;
    r.zoom_out = 475;
    r.filtering.movies = MovieFilter::Original;
    r.filtering.interface = Filter::Linear;
    r.culling.back_faces = true;
    r.xr.view = HeadsetView::Diorama;
    r.xr.diorama_turns = DioramaTurns::Fixed;
    r.xr.diorama_height_cm = -100;
  });
  // The typed text and both generic texts must be accepted by the same reader, whatever their key
  // order and spacing.
  for (const std::string& text : {json::write_pretty(to_json(g)), json::write_pretty(to_generic(g)),
                                  json::write_compact(to_generic(g))}) {
    EXPECT_EQ(jq("-S -c .", text), json::write_compact(to_generic(g)));
    const auto document = json::parse(text);
    ASSERT_TRUE(document) << text;
    const auto read_back = read<Graphics>(document->root());
    ASSERT_TRUE(read_back) << read_back.error().message();
    EXPECT_TRUE(*read_back == g) << text;
  }
}

}  // namespace
}  // namespace qel_settings::graphics
