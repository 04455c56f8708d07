/*
 * Pins the arithmetic behind the sprite shadows, the depth ranges and the effect parameters
 * without drawing anything. A sprite group first gives a ground point, and that point together
 * with the group and the lighting places both the contact quad and the cast shadow's vertices. The
 * depth ranges come from a scene analysis, the lighting and a focus, and are then eased against
 * the ranges before them. The last tests cover the light direction, the quality rows and the
 * question whether any effect is on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qel_render/enhanced/effects/renderer.h"

namespace qel_render::enhanced::effects {
namespace {

// A sprite 20 wide and 40 high standing with its box bottom at y 100, at depth 1000.
SpriteGroup sprite(std::optional<std::array<float, 3>> floor) {
  // The box spans x 40 to 60 and y 60 to 100, so with no usable floor point the ground is its
  // bottom centre, (50, 100), at the group's own depth.
  SpriteGroup g;
  g.min = {40, 60};
  g.max = {60, 100};
  g.depth = 1000;
  g.floor = floor;
  return g;
}

// The last value of a ground is the floor's distance below the box bottom in box heights: (120 -
// 100) / 40 = 0.5. A refused point is dropped whole, so x, y and depth all fall back to the box
// together. The depth test is relative to the sprite: 1350 is 35 % off 1000 and refused, 660 is 34
// % off and kept.
TEST(SpriteShadows, GroundFromAPlausibleFloorPointElseTheBox) {
  const struct {
    const char* what;
    std::optional<std::array<float, 3>> floor;
    Ground expected;
  } cases[] = {
      {"no floor point", std::nullopt, {50, 100, 1000, 0}},
      {"on the box bottom", std::array<float, 3>{52, 100, 1100}, {52, 100, 1100, 0}},
      {"one height below", std::array<float, 3>{52, 140, 1000}, {52, 140, 1000, 1}},
      {"half a height below", std::array<float, 3>{52, 120, 1000}, {52, 120, 1000, 0.5f}},
      {"three heights below", std::array<float, 3>{52, 220, 1000}, {50, 100, 1000, 0}},
      {"well above the bottom", std::array<float, 3>{52, 90, 1000}, {50, 100, 1000, 0}},
      {"depth 35 % off", std::array<float, 3>{52, 100, 1350}, {50, 100, 1000, 0}},
      {"depth 34 % off", std::array<float, 3>{52, 100, 660}, {52, 100, 660, 0}},
  };
  for (const auto& c : cases) {
    const Ground g = ground_of(sprite(c.floor));
    EXPECT_FLOAT_EQ(g.x, c.expected.x) << c.what;
    EXPECT_FLOAT_EQ(g.y, c.expected.y) << c.what;
    EXPECT_FLOAT_EQ(g.depth, c.expected.depth) << c.what;
    EXPECT_FLOAT_EQ(g.t, c.expected.t) << c.what;
  }
}

// The second row lies (140 - 100) / 40 = 1 height low and gets the reduced factors. The first lies
// three heights low, is refused, and so keeps full strength at the box bottom.
TEST(SpriteShadows, AFloorPointOneHeightLowWeakensAndShrinksTheShadows) {
  Lighting lighting;
  const struct {
    std::optional<std::array<float, 3>> floor;
    float cast, contact, size;
  } cases[] = {
      {std::array<float, 3>{50, 220, 1000}, 1.0f, 1.0f, 1.0f},  // three heights: the box
      {std::array<float, 3>{50, 140, 1000}, 0.3f, 0.4f, 0.55f},
  };
  for (const auto& c : cases) {
    const SpriteGroup g = sprite(c.floor);
    const Ground ground = ground_of(g);
    const auto quad = contact_shadow(g, ground, lighting);
    // Half width 0.4 x 20, half height max(0.13 x 20, 2) = 2.6, both scaled by the size.
    EXPECT_NEAR(quad[4].position[0] - ground.x, 8 * c.size, 1e-4);
    // The quad is centred one unit above the ground. In the second row its half height is 2.6 x
    // 0.55 = 1.43 and its half width 8 x 0.55 = 4.4.
    EXPECT_NEAR(quad[4].position[1] - (ground.y - 1), 2.6f * c.size, 1e-4);
    EXPECT_NEAR(quad[0].position[0] - ground.x, -8 * c.size, 1e-4);
    for (const Vertex& v : quad) {
      EXPECT_FLOAT_EQ(v.color[0], 0.9f * c.contact);
      EXPECT_EQ(v.depth, ground.depth);
      EXPECT_EQ(v.mode, (std::array<std::uint32_t, 4>{}));
    }
    // The texture coordinates run from -1 to 1 across the quad. The six vertices are two
    // triangles: index 0 is on the left, 1 at the upper right, 4 at the lower right and 5 at the
    // lower left.
    EXPECT_EQ(quad[1].uv, (std::array<float, 2>{1, -1}));
    EXPECT_EQ(quad[5].uv, (std::array<float, 2>{-1, 1}));
    Vertex top;
    top.position = {45, 60};  // 40 above the feet
    const Vertex cast = cast_vertex(top, g, ground, lighting);
    EXPECT_FLOAT_EQ(cast.color[0], 0.4f * c.cast);
    // A floor below the box adds its distance to the vertex's height above the feet. With the
    // ground at 140 the height is 40 + 40 = 80, which puts the vertex at x 50 - 5 + 40 = 85 and y
    // 140 + 22.4 = 162.4.
    const float height = std::max(ground.y - 100, 0.0f) + 40;
    EXPECT_FLOAT_EQ(cast.position[0], ground.x - 5 + 0.5f * height);
    EXPECT_FLOAT_EQ(cast.position[1], ground.y + 0.28f * height);
    EXPECT_EQ(cast.depth, ground.depth);
    EXPECT_EQ(cast.w, 1);
  }
}

TEST(EffectRanges, JumpsAreTakenAtOnceSmallChangesEased) {
  const Ranges before{{1000, 2000, 500, 900, 300, 600}};
  Ranges small = before;
  small.values[1] = 2200;  // 10 %
  const Ranges eased = ease(before, small);
  // Easing moves 15 % of the way to the target: 2000 + 0.15 x 200 = 2030.
  EXPECT_FLOAT_EQ(eased.values[1], 2030);
  EXPECT_FLOAT_EQ(eased.values[0], 1000);
  Ranges jump = small;
  jump.values[0] = 1600;  // exactly 60 %
  // One value that jumps makes the whole set jump. The second value, only 10 % off, also arrives
  // at 2200 at once instead of 2030.
  EXPECT_EQ(ease(before, jump).values, jump.values);
  Ranges almost = small;
  almost.values[0] = 1590;
  EXPECT_FLOAT_EQ(ease(before, almost).values[0], 1000 + 590 * 0.15f);
  // With nothing to ease from, the new ranges are taken as they are.
  EXPECT_EQ(ease(std::nullopt, small).values, small.values);
}

TEST(EffectRanges, FocusShiftsTheSharpBandHalfASpan) {
  SceneAnalysis a;
  a.depth = DepthRange{1000, 2000, 3000};  // span 2000
  a.subject = SubjectRange{1500, 1800};
  const Lighting lighting;
  const auto at = [&](float focus) { return depth_ranges(a, lighting, focus).values; };
  // The sharp band is the subject's range widened by 0.06 of the span in front and 0.08 behind,
  // here 120 and 160. A focus of 1 or -1 then moves both ends by half the span, 1000.
  EXPECT_FLOAT_EQ(at(0)[2], 1500 - 120);
  EXPECT_FLOAT_EQ(at(0)[3], 1800 + 160);
  EXPECT_FLOAT_EQ(at(1)[2], 1500 - 120 + 1000);
  EXPECT_FLOAT_EQ(at(1)[3], 1800 + 160 + 1000);
  EXPECT_FLOAT_EQ(at(-1)[2], 1500 - 120 - 1000);
  EXPECT_FLOAT_EQ(at(-1)[3], 1800 + 160 - 1000);
  EXPECT_FLOAT_EQ(at(0)[0], 1000 + 0.45f * 2000);
  EXPECT_FLOAT_EQ(at(0)[1], 1000 + 1.25f * 2000);
  EXPECT_FLOAT_EQ(at(0)[4], 700);
  EXPECT_FLOAT_EQ(at(0)[5], 1200);
  // No analysis: near 1000, middle 4000, span 7000, the band middle +- 350.
  const auto none = depth_ranges({}, lighting, 0).values;
  EXPECT_FLOAT_EQ(none[2], 3650 - 420);
  EXPECT_FLOAT_EQ(none[3], 4350 + 560);
  // A narrow range widens to a span of 500; the farthest stays past the nearest.
  a.depth = DepthRange{1000, 1000, 1000};
  a.subject = SubjectRange{1000, 1000};
  const auto narrow = depth_ranges(a, lighting, -1).values;
  // The margins follow the widened span: 0.06 x 500 = 30, 0.08 x 500 = 40, and the shift is 250.
  EXPECT_FLOAT_EQ(narrow[2], 1000 - 30 - 250);
  EXPECT_FLOAT_EQ(narrow[3], 1000 + 40 - 250);
  // Focus -1 on a near band: the nearest sharp depth stops at 1, the farthest just past it.
  a.depth = DepthRange{100, 1000, 2100};
  a.subject = SubjectRange{100, 200};
  const auto near = depth_ranges(a, lighting, -1).values;
  // Unclamped the ends would be 100 - 120 - 1000 = -1020 and 200 + 160 - 1000 = -640, both behind
  // the eye and so both held back.
  EXPECT_FLOAT_EQ(near[2], 1);
  EXPECT_FLOAT_EQ(near[3], 2);
}

// A length that is zero, infinite or not a number gives the zero vector, so no NaN reaches the
// result. The comparison would catch one, because NaN equals nothing. The ordinary row divides by
// the length 5.
TEST(EffectParams, LightDirectionNormalisedOrZero) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    std::array<float, 3> direction;
    std::array<float, 4> expected;
  } cases[] = {
      {{0, 3, 4}, {0, 0.6f, 0.8f, 0}},
      {{0, 0, 0}, {0, 0, 0, 0}},
      {{inf, 0, 0}, {0, 0, 0, 0}},
      {{std::nanf(""), 1, 0}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Lighting l;
    l.direction = c.direction;
    EXPECT_EQ(light_direction(l), c.expected);
  }
}

TEST(EffectParams, QualityRowsAndAnyStrength) {
  EXPECT_EQ(quality_row(0).ao_samples, 0u);
  EXPECT_EQ(quality_row(0).bloom_levels, 3u);
  EXPECT_EQ(quality_row(1).bloom_levels, 4u);
  EXPECT_EQ(quality_row(3).dof_samples, 32u);
  EXPECT_EQ(quality_row(3).shaft_samples, 64u);
  EXPECT_FALSE(Effects{}.any());
  // Focus only moves the sharp band and is no strength, so alone it turns nothing on, while a
  // strength as small as 0.01 does.
  EXPECT_FALSE(Effects{.focus = 1}.any());
  EXPECT_TRUE(Effects{.depth_of_field = 0.01f}.any());
}

}  // namespace
}  // namespace qel_render::enhanced::effects
