/*
 * Exercises icons at three levels: the value type with its equality, hash and nesting; the signed
 * distances, negative inside, that describe shapes, strokes and text; and the painting that turns
 * a distance into coverage and lays colour over a pixel. Points are given relative to the icon's
 * centre, with y growing downwards. Helpers paint small patches and compare them without
 * tolerance, so one way of painting can be set against another. The last test compares a sheet of
 * icons with a stored picture.
 */
#include "qel_render/glass/icon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "qel_render_testkit/pictures.h"

namespace qel_render::glass {
namespace {

// One icon of each kind, 13 in all and all distinct, with the empty one first. Golden relies on
// that place when it drops the first entry.
std::vector<Icon> every_kind() {
  std::vector<Icon> icons{Icon{}, Icon::arrow(Direction::Up)};
  for (auto kind : {Icon::Cross, Icon::Circle, Icon::Triangle, Icon::Box, Icon::Plus, Icon::Minus,
                    Icon::Pause, Icon::Gear})
    icons.push_back(Icon::shape(kind));
  icons.push_back(Icon::turn(Direction::Right));
  icons.push_back(Icon::of_text("A1"));
  icons.push_back(Icon::labelled(Icon::shape(Icon::Cross), "OK"));
  return icons;
}

bool same(const Rgba& a, const Rgba& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A 32 × 32 patch of one icon painted over a transparent start, sample at pixel centres.
std::vector<Rgba> patch(const Icon& icon, float s, float w) {
  std::vector<Rgba> out;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      Rgba pixel;
      // Offsets run from -15.5 to 15.5, so the icon's centre falls on the corner shared by the
      // four middle pixels: x = 15 gives -0.5, x = 16 gives 0.5.
      paint_icon(pixel, icon, x + 0.5f - 16, y + 0.5f - 16, s, w, {1, 1, 1});
      out.push_back(pixel);
    }
  return out;
}

bool same_patch(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!same(a[i], b[i])) return false;
  return a.size() == b.size();
}

bool painted(const std::vector<Rgba>& pixels) {
  for (const Rgba& p : pixels)
    if (p.a > 0) return true;
  return false;
}

TEST(GlassIcon, CopiesAreDeepAndEqualityLooksAtThePayload) {
  Icon original = Icon::labelled(Icon::of_text("up"), "GO");
  Icon copy = original;
  EXPECT_EQ(copy, original);
  EXPECT_NE(copy.inner.get(), original.inner.get());
  // Reaches into the original's inner icon: a copy that shared it would change too, and both
  // checks below would fail.
  original.inner->text = "down";
  EXPECT_NE(copy, original);
  EXPECT_EQ(copy.inner->text, "up");

  // Fields a kind does not carry take no part.
  Icon cross = Icon::shape(Icon::Cross), stray = cross;
  stray.direction = Direction::Left;
  stray.text = "x";
  EXPECT_EQ(cross, stray);
  // Equal icons must hash alike, or an unordered set could hold both as separate keys.
  EXPECT_EQ(cross.hash(), stray.hash());

  std::unordered_set<Icon, IconHash> keys;
  for (const Icon& icon : every_kind()) keys.insert(icon);
  // Each of these four differs from an entry of every_kind in one detail: direction, case of the
  // text, case of the label, inner icon. Hence 13 + 4 = 17 keys.
  keys.insert(Icon::arrow(Direction::Down));
  keys.insert(Icon::of_text("a1"));
  keys.insert(Icon::labelled(Icon::shape(Icon::Cross), "ok"));
  keys.insert(Icon::labelled(Icon::shape(Icon::Plus), "OK"));
  EXPECT_EQ(keys.size(), every_kind().size() + 4);
  for (const Icon& icon : every_kind()) EXPECT_EQ(keys.count(Icon(icon)), 1u);
}

TEST(GlassIcon, LabelsNestNoDeeperThanTheBound) {
  Icon icon = Icon::shape(Icon::Gear);
  for (int i = 0; i < 100; ++i) icon = Icon::labelled(std::move(icon), "x");
  EXPECT_EQ(icon.depth(), Icon::kMaxDepth);
  // The distance looks through the labels to the icon inside, at the same place and scale, so the
  // gear must have survived all 100 wraps.
  EXPECT_EQ(icon_distance(icon, 0, 0, 10, 1), icon_distance(Icon::shape(Icon::Gear), 0, 0, 10, 1));
}

TEST(GlassIcon, DistanceFunctions) {
  // Segment: clamped to its ends.
  EXPECT_FLOAT_EQ(segment({0, 3}, {-1, 0}, {1, 0}), 3);
  EXPECT_FLOAT_EQ(segment({4, 4}, {-1, 0}, {1, 0}), 5);
  // A segment of no length acts as a point; projecting onto it must not divide zero by zero.
  EXPECT_FLOAT_EQ(segment({3, 4}, {0, 0}, {0, 0}), 5);
  // Triangle, both windings: an edge point is inside (-0), centre negative, outside positive.
  const Vec2 a{0, 0}, b{4, 0}, c{0, 4};
  for (bool flip : {false, true}) {
    const Vec2 bb = flip ? c : b, cc = flip ? b : c;
    const float edge = triangle({2, 0}, a, bb, cc);
    EXPECT_EQ(edge, 0.0f);
    // -0 and 0 compare equal, so the check above cannot tell them apart; the sign bit is what
    // marks the edge as inside.
    EXPECT_TRUE(std::signbit(edge));
    EXPECT_FLOAT_EQ(triangle({1, 1}, a, bb, cc), -1);
    EXPECT_FLOAT_EQ(triangle({-3, 0}, a, bb, cc), 3);
  }
  // Rounded box: a side, a rounded corner, the centre.
  EXPECT_FLOAT_EQ(rounded_box({5, 0}, 3, 2, 1), 2);
  EXPECT_FLOAT_EQ(rounded_box({0, 0}, 3, 2, 1), -2);
  // The corner (3, 2) lies √2 from the arc's centre at (2, 1), less the radius 1.
  EXPECT_NEAR(rounded_box({3, 2}, 3, 2, 1), std::sqrt(2.0f) - 1, 1e-6);
  const Colour mid = lerp3({0, 1, 0.5f}, {1, 0, 0.5f}, 0.25f);
  EXPECT_FLOAT_EQ(mid.r, 0.25f);
  EXPECT_FLOAT_EQ(mid.g, 0.75f);
  EXPECT_FLOAT_EQ(mid.b, 0.5f);
}

TEST(GlassIcon, LayingAShape) {
  struct Case {
    const char* what;
    Rgba start;
    float d, offset, ramp, opacity;
    Rgba expected;
  };
  // Coverage is one half where d equals the offset and levels off at 0 and 1 beyond the ramp.
  // Colours are not premultiplied: half coverage over nothing gives alpha 0.5 with the new colour
  // undimmed.
  const Case cases[] = {
      {"edge over nothing: half coverage", {}, 0, 0, 1.2f, 1, {1, 0, 0.5f, 0.5f}},
      {"well inside, opaque over opaque", {0, 1, 0, 1}, -5, 0, 1.2f, 1, {1, 0, 0.5f, 1}},
      {"well outside: unchanged", {0, 1, 0, 0.5f}, 5, 0, 1.2f, 1, {0, 1, 0, 0.5f}},
      // m = 0.5 × 0.5: A' = 0.75 × 0.5 + 0.25 = 0.625; C' = (0.375 C + 0.25 c) / 0.625.
      {"offset and opacity", {0, 1, 0, 0.5f}, 2, 2, 2.4f, 0.5f, {0.4f, 0.6f, 0.2f, 0.625f}},
      {"zero opacity: unchanged",
       {0.2f, 0.2f, 0.2f, 0.3f},
       -5,
       0,
       1.2f,
       0,
       {0.2f, 0.2f, 0.2f, 0.3f}},
  };
  for (const Case& c : cases) {
    Rgba pixel = c.start;
    lay(pixel, c.d, c.offset, c.ramp, c.opacity, {1, 0, 0.5f});
    EXPECT_NEAR(pixel.r, c.expected.r, 1e-6) << c.what;
    EXPECT_NEAR(pixel.g, c.expected.g, 1e-6) << c.what;
    EXPECT_NEAR(pixel.b, c.expected.b, 1e-6) << c.what;
    EXPECT_NEAR(pixel.a, c.expected.a, 1e-6) << c.what;
  }
}

TEST(GlassIcon, ShapesWhereTheyBelong) {
  const float s = 10, w = 1;
  struct Case {
    const char* what;
    Icon icon;
    float x, y;
    bool inside;
  };
  // The turn's points are offsets from its arc's centre at (-1.5, 0.5), with radius 5.8. Two gear
  // points share the radius 8: one at 0 degrees lies on a tooth, the other at 22.5 degrees, its
  // cosine and sine written out, falls in a gap.
  const Case cases[] = {
      {"arrow up: near its apex", Icon::arrow(Direction::Up), 0, -7.5f, true},
      {"arrow down: apex below", Icon::arrow(Direction::Down), 0, 7.5f, true},
      {"arrow down: not above", Icon::arrow(Direction::Down), 0, -7.5f, false},
      {"arrow left: apex left", Icon::arrow(Direction::Left), -7.5f, 0, true},
      {"arrow right: apex right", Icon::arrow(Direction::Right), 7.5f, 0, true},
      {"arrow right: not left", Icon::arrow(Direction::Right), -7.5f, 0, false},
      {"cross: on a diagonal", Icon::shape(Icon::Cross), 4, 4, true},
      {"cross: off the strokes", Icon::shape(Icon::Cross), 4, 0, false},
      {"circle: on the ring", Icon::shape(Icon::Circle), 0, 7.2f, true},
      {"circle: hollow", Icon::shape(Icon::Circle), 0, 0, false},
      {"triangle: on its base", Icon::shape(Icon::Triangle), 0, 6, true},
      {"triangle: hollow", Icon::shape(Icon::Triangle), 0, 1, false},
      {"box: on a side", Icon::shape(Icon::Box), 6.6f, 0, true},
      {"box: hollow", Icon::shape(Icon::Box), 0, 0, false},
      {"plus: on the upright", Icon::shape(Icon::Plus), 0, -7, true},
      {"plus: between arms", Icon::shape(Icon::Plus), 4, 4, false},
      {"minus: on the bar", Icon::shape(Icon::Minus), 7, 0, true},
      {"minus: no upright", Icon::shape(Icon::Minus), 0, -7, false},
      {"pause: in a bar", Icon::shape(Icon::Pause), 3.6f, 5, true},
      {"pause: between the bars", Icon::shape(Icon::Pause), 0, 0, false},
      {"gear: in a tooth", Icon::shape(Icon::Gear), 8, 0, true},
      {"gear: between teeth", Icon::shape(Icon::Gear), 8 * 0.9238795f, 8 * 0.3826834f, false},
      {"gear: in the body", Icon::shape(Icon::Gear), 0, -4.5f, true},
      {"gear: the hole", Icon::shape(Icon::Gear), 0, 0, false},
      {"turn: on the arc's top", Icon::turn(Direction::Up), -1.5f, 0.5f - 5.8f, true},
      {"turn: the gap below", Icon::turn(Direction::Up), -1.5f, 0.5f + 5.8f, false},
      {"turn: in the arrowhead", Icon::turn(Direction::Up), 5.8f - 1.5f, 2, true},
      {"text: on T's bar", Icon::of_text("T"), 0, -5.5f, true},
      {"labelled: its inner icon", Icon::labelled(Icon::shape(Icon::Circle), "A"), 0, 7.2f, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(icon_distance(c.icon, c.x, c.y, s, w) < 0, c.inside) << c.what;
}

TEST(GlassIcon, FarPointsAndNoneChangeNothing) {
  EXPECT_EQ(icon_distance(Icon{}, 0, 0, 10, 1), kFar);
  EXPECT_EQ(icon_distance(Icon::of_text("START"), 0, 500, 10, 1), kFar);
  EXPECT_EQ(text_distance("START", 500, 0, 0, 10), kFar);
  // The nearest stroke is about 25 away, yet the answer is exactly kFar: text that far off is
  // skipped, not measured.
  EXPECT_EQ(text_distance("START", 0, 30, 0, 10), kFar);
  const Rgba start{0.2f, 0.4f, 0.6f, 0.5f};
  for (const Icon& icon : every_kind()) {
    Rgba far = start;
    paint_icon(far, icon, 900, -900, 10, 1, {1, 1, 1});
    EXPECT_TRUE(same(far, start)) << int(icon.kind);
  }
  EXPECT_FALSE(painted(patch(Icon{}, 12, 1.5f)));
  // The loop above would also pass for a kind that never painted, so here each one has to leave a
  // mark near its centre.
  for (const Icon& icon : every_kind()) {
    if (icon.kind != Icon::None) {
      EXPECT_TRUE(painted(patch(icon, 12, 1.5f))) << int(icon.kind);
    }
  }
}

TEST(GlassIcon, TextFoldsCaseAndSpansItsWidth) {
  EXPECT_TRUE(
      same_patch(patch(Icon::of_text("start"), 12, 1), patch(Icon::of_text("START"), 12, 1)));
  EXPECT_FALSE(
      same_patch(patch(Icon::of_text("START"), 12, 1), patch(Icon::of_text("STBRT"), 12, 1)));

  // Five E's span 4.333 f centred on 0: the bottom bar runs from one end to the other.
  const float f = 12, edge = (5 * 5.5f - 1.5f) * f / 6 / 2, bottom = 1 + 0.5f * f;
  // A character advances 5.5 units, 4 of glyph and 1.5 of gap, and the last gap is dropped: 5 ×
  // 5.5 - 1.5 = 26 units of f / 6 = 2 pixels. Half of that puts edge at 26; bottom is 1 + 6 = 7.
  for (float side : {-1.0f, 1.0f}) {
    EXPECT_NEAR(text_distance("EEEEE", side * edge, bottom, 1, f), 0, 1e-4);
    EXPECT_NEAR(text_distance("EEEEE", side * (edge + 2), bottom, 1, f), 2, 1e-4);
  }
  // A space takes 5.5 units and draws nothing: in "H H" the nearest strokes are the H's
  // uprights 3.5 units either side of the centre.
  const float l = f / 6;
  // Three cells span 15 units, so the left H covers -7.5 to -3.5 and its upright is 3.5 × 2 = 7
  // pixels from the centre.
  EXPECT_NEAR(text_distance("H H", 0, 0, 0, f), 3.5f * l, 1e-4);
  EXPECT_LT(text_distance("HIH", 0, 0, 0, f), 1);
  // Over the last of four spaces the nearest stroke is an end of the I's bars, 21 units left
  // and 3 up or down.
  EXPECT_NEAR(text_distance("I    ", 11 * l, 0, 0, f), std::hypot(21.0f, 3.0f) * l, 1e-3);
  // Multi-byte characters count once and draw nothing.
  EXPECT_NEAR(text_distance("H\xc3\xa9H", 0, 0, 0, f), 3.5f * l, 1e-4);
  EXPECT_EQ(characters("H\xc3\xa9H"), 3u);
  // A long text is cheap and still exact at its ends: the I's upright is 2 units in.
  const std::string long_text(100000, 'I');
  const float long_edge = (100000 * 5.5f - 1.5f) * l / 2;
  // Near 550000 neighbouring floats are 1/16 apart, hence the looser tolerance of 0.25.
  for (float side : {-1.0f, 1.0f}) {
    EXPECT_NEAR(text_distance(long_text, side * (long_edge - 2 * l), 0, 0, f), 0, 0.25f);
    EXPECT_NEAR(text_distance(long_text, side * (long_edge - 3 * l), 0, 0, f), l, 0.25f);
  }
}

TEST(GlassIcon, TheStrokeFontHasItsStrokes) {
  // A point on one stroke of each glyph (lower case folded) lies at distance zero.
  struct Case {
    const char* text;
    float ux, uy;  // a point on a stroke, in font units of the single glyph's cell
  };
  // Cells are 4 units wide and 6 high, with uy counted down from the top.
  const Case cases[] = {{"+", 2, 1},    {"-", 0.5f, 3}, {"0", 2, 3},         {"1", 1.5f, 0.5f},
                        {"7", 1.5f, 6}, {"A", 2, 3.5f}, {"K", 2.75f, 4.25f}, {"Q", 3.25f, 5.25f},
                        {"W", 2, 2.5f}, {"Y", 2, 6},    {"Z", 2, 3},         {"m", 2, 3.5f}};
  const float f = 12, l = f / 6;
  for (const Case& c : cases) {
    // One glyph: its cell starts at -half = -(4 l) / 2 = -2 l; the top at cy - 0.5 f.
    const float x = -2 * l + c.ux * l, y = -0.5f * f + c.uy * l;
    // For "1" the point is x = -4 + 3 = -1, y = -6 + 1 = -5.
    EXPECT_NEAR(text_distance(c.text, x, y, 0, f), 0, 1e-4) << c.text;
  }
  // Characters without a glyph draw nothing.
  for (const char* none : {" ", "!", "*", "_"})
    EXPECT_EQ(text_distance(none, 0, 0, 0, f), kFar) << none;
}

TEST(GlassIcon, TurnMirrorsOnlyForLeft) {
  const float s = 10, w = 1;
  bool differs = false;
  for (float y = -9; y <= 9; y += 1.5f)
    for (float x = -9; x <= 9; x += 1.5f) {
      const float right = icon_distance(Icon::turn(Direction::Right), x, y, s, w);
      EXPECT_EQ(icon_distance(Icon::turn(Direction::Up), x, y, s, w), right);
      EXPECT_EQ(icon_distance(Icon::turn(Direction::Down), x, y, s, w), right);
      EXPECT_EQ(icon_distance(Icon::turn(Direction::Left), -x, y, s, w), right);
      // Guards the mirror check: a shape symmetric about x = 0 would pass it without any
      // mirroring.
      differs |= icon_distance(Icon::turn(Direction::Left), x, y, s, w) != right;
    }
  EXPECT_TRUE(differs);
}

TEST(GlassIcon, LabelledWithEmptyTextPaintsTheInnerIconAlone) {
  const float s = 12, w = 1.5f;
  std::vector<Rgba> expected;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      Rgba pixel;
      // Even an empty label leaves the inner icon smaller and raised. Adding 0.36 s to y samples
      // lower down, which moves the icon up by 0.36 × 12 = 4.32 pixels. The comparison is exact,
      // so this arithmetic has to round just as paint_icon's does.
      paint_icon(pixel, Icon::shape(Icon::Gear), x + 0.5f - 16, y + 0.5f - 16 + 0.36f * s,
                 0.72f * s, 0.85f * w, {1, 1, 1});
      expected.push_back(pixel);
    }
  EXPECT_TRUE(same_patch(patch(Icon::labelled(Icon::shape(Icon::Gear), ""), s, w), expected));
  EXPECT_FALSE(same_patch(patch(Icon::labelled(Icon::shape(Icon::Gear), "A"), s, w), expected));
}

// Every kind on a grey ground, four to a row, 32 pixels a cell.
TEST(GlassIcon, Golden) {
  std::vector<Icon> icons = every_kind();
  // The empty icon would leave a blank cell; the 12 others and the four added below fill the 4 × 4
  // grid. Order decides the cell, so a change to every_kind also changes the stored picture.
  icons.erase(icons.begin());
  icons.push_back(Icon::turn(Direction::Left));
  icons.push_back(Icon::of_text("start"));
  icons.push_back(Icon::arrow(Direction::Right));
  icons.push_back(Icon::labelled(Icon::arrow(Direction::Down), "SELECT"));
  qel_render_testkit::Picture picture{128, 128, std::vector<std::uint8_t>(128 * 128 * 4)};
  for (std::uint32_t y = 0; y < 128; ++y)
    for (std::uint32_t x = 0; x < 128; ++x) {
      // For example x = 40, y = 70 is column 1 of row 2, so cell 9.
      const std::size_t cell = (y / 32) * 4 + x / 32;
      Rgba pixel{0.45f, 0.5f, 0.55f, 1};
      if (cell < icons.size()) {
        const Icon& icon = icons[cell];
        const float s = icon.kind == Icon::Text ? 4 : 11;
        paint_icon(pixel, icon, x % 32 + 0.5f - 16, y % 32 + 0.5f - 16, s, 1.4f, {1, 1, 1});
      }
      // Clamped before rounding, as a value above 1 would wrap round in the byte. The ground's
      // 0.45 gives 114.75, so 115.
      const auto byte = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
      };
      picture.set(x, y, {byte(pixel.r), byte(pixel.g), byte(pixel.b), 255});
    }
  EXPECT_TRUE(qel_render_testkit::matches_golden(
      picture, std::string(QEL_RENDER_GLASS_GOLDEN_DIR) + "/icons.png"));
}

}  // namespace
}  // namespace qel_render::glass
