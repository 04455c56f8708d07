/*
 * Pins the defaults of a Lighting, the lookup that gives a scene key its settings, and the reader
 * that turns JSON into a Lighting. Each expected value starts as a default Lighting with a few
 * fields changed, so a wrong default shows up in the first test and not only as a mismatch later.
 * The reader tests go through one helper that parses the text and hands its root to the reader.
 * Accepted input is compared as a whole value, refused input by a part of its error text.
 */
#include <gtest/gtest.h>

#include <string>

#include "qel_render/enhanced/effects/lighting.h"

namespace qel_render::enhanced::effects {
namespace {

namespace json = qel_core::json;

// The floats are compared exactly, which works because both sides come from decimal literals of
// the same type and no arithmetic lies between.
TEST(Lighting, DefaultsAreTheTableOnes) {
  const Lighting l;
  EXPECT_EQ(l.direction, (std::array<float, 3>{-0.45f, 0.75f, -0.5f}));
  EXPECT_EQ(l.fog_range, (std::array<float, 2>{0.45f, 1.25f}));
  EXPECT_EQ(l.shadow_length, -0.28f);
  EXPECT_EQ(l.sky_depth, 0.0f);
  EXPECT_FALSE(l.additive_model_depth);
}

TEST(Lighting, ScenesAnswerTheirEntryTheirKindOrTheDefault) {
  Lighting field55;
  field55.sky_depth = 16000;
  Lighting battle;
  battle.fog_range = {0.6f, 1.6f};
  battle.vignette = 0.25f;
  // Copied from battle because the entry of the kind applies before the scene's own: battle:75
  // keeps the fog range 0.6 to 1.6 and the vignette 0.25, and adds only the depth flag.
  Lighting battle75 = battle;
  battle75.additive_model_depth = true;
  Lighting worldmap;
  worldmap.fog_range = {0.35f, 1.0f};
  worldmap.fog_color = {0.62f, 0.7f, 0.82f};
  worldmap.shaft_source = {0.7f, -0.2f};
  Lighting field719;
  field719.additive_model_depth = true;
  const struct {
    std::string key;
    Lighting expected;
  } cases[] = {
      {"field:55", field55},
      {"field:12", {}},  // no entry of its own: the kind's, all defaults
      {"field:719", field719},
      {"battle:75", battle75},  // defaults, then "battle", then its own
      {"battle:3", battle},
      {"battle", battle},
      {"field:55:opening", {}},  // not found whole: its kind, not "field:55"
      {"worldmap", worldmap},
      {"arena", {}},
      {"menu", {}},
      {"boot", {}},
      {"", {}},
      {"Field:55", {}},  // keys are case-sensitive
      {"worldmap:2", worldmap},
  };
  for (const auto& c : cases) EXPECT_EQ(Lighting::for_scene(c.key), c.expected) << c.key;
}

// The text must be well-formed JSON. A failed expectation is recorded but does not return, and the
// next statement uses the document either way, so malformed text has no place in these tables.
json::Result<Lighting> read_text(std::string_view text) {
  auto d = json::parse(text);
  EXPECT_TRUE(d.has_value()) << text;
  return Lighting::read(d->root());
}

TEST(Lighting, ReadsObjectsAndArrays) {
  EXPECT_EQ(read_text("{}"), Lighting{});
  Lighting expected;
  expected.direction = {1, 0, 0};
  expected.exposure = 2;  // integers are numbers too
  expected.additive_model_depth = true;
  EXPECT_EQ(read_text(R"({"direction": [1, 0, 0], "exposure": 2, "additive_model_depth": true})"),
            expected);
  // An array fills the fields in order, direction first and color second. Where it ends early the
  // remaining fields keep their defaults, which is why an empty array equals a default Lighting.
  Lighting positional;
  positional.direction = {0, 1, 0};
  positional.color = {0.25f, 0.5f, 1};
  EXPECT_EQ(read_text("[[0, 1, 0], [0.25, 0.5, 1]]"), positional);
  EXPECT_EQ(read_text("[]"), Lighting{});
  // The largest float is still one.
  Lighting far;
  far.sky_depth = 3.4e38f;
  EXPECT_EQ(read_text(R"({"sky_depth": 3.4e38})"), far);
}

TEST(Lighting, RefusesWhatIsNoLighting) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {R"({"direction": [1, 0]})", "invalid length 2, expected 3 elements"},
      {R"({"fog_range": [1, 2, 3]})", "invalid length 3, expected 2 elements"},
      {R"({"glow": 1})", "unknown field `glow`"},
      {R"({"exposure": "1"})", "invalid type: string \"1\""},
      {R"({"additive_model_depth": 1})", "invalid type: integer `1`"},
      {R"({"direction": 1})", "invalid type: integer `1`"},
      {"5", "invalid type: integer `5`, expected struct Lighting"},
      {"null", "invalid type: null, expected struct Lighting"},
      // Numbers that no float holds.
      {R"({"exposure": 1e39})", "invalid value: floating point `1e39`, expected a finite f32"},
      {R"({"sky_depth": -1e39})", "expected a finite f32"},
      {R"({"direction": [0, 1e39, 0]})", "expected a finite f32"},
      {R"({"fog_range": [0.5, 1e39]})", "expected a finite f32"},
      {"[[0, 1, 0], [0.25, 0.5, 1e39]]", "expected a finite f32"},
  };
  for (const auto& c : cases) {
    const auto read = read_text(c.text);
    // Asserted and not just expected, since the error may be read only when there is one. The
    // reason is searched for a fragment, so a row can leave out the rest of the message.
    ASSERT_FALSE(read.has_value()) << c.text;
    EXPECT_NE(read.error().reason.find(c.reason), std::string::npos)
        << c.text << ": " << read.error().reason;
  }
  // Nineteen fields: a twentieth value is one too many.
  std::string long_array = "[";
  for (int k = 0; k < 20; k++) long_array += k ? ", 0" : "[0, 0, 1]";
  EXPECT_FALSE(read_text(long_array + "]").has_value());
}

}  // namespace
}  // namespace qel_render::enhanced::effects
