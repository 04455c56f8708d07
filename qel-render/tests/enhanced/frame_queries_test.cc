// The frame queries on small synthetic frames: sprite feet and raises in camera space, the
// depth drawn near the middle of the screen, and where a frame draws from its own picture.

#include "qel_render/enhanced/frame/frame_queries.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

namespace qel_render::enhanced::frame {
namespace {

using qel_gpu::trace::Class;
using qel_gpu::trace::Copy;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using Point = std::array<float, 3>;

// The screen offset packed into one word, x in the low 16 bits and y in the high 16: 120 * 65536 +
// 160 = 7864480. The sprites and centred triangles share it unless a test overrides it, so that
// they count as one scene.
constexpr std::uint32_t kOffset = 160u | 120u << 16;

// A projected sprite triangle of the identity with the given camera-space points.
Primitive sprite(std::uint32_t owner, std::array<Point, 3> points, std::uint32_t offset = kOffset) {
  Primitive p;
  p.shape = 0;
  p.class_of = Class::kSpritePiece;
  p.owner = owner;
  p.projection = std::pair{offset, std::uint16_t{256}};
  for (std::size_t k = 0; k < 3; ++k) {
    p.vertices[k].view = points[k];
    // Depth repeats the camera-space z, so both fields describe the same point.
    p.vertices[k].depth = points[k][2];
  }
  return p;
}

// Feet are keyed by owner, so pieces with the same owner share one entry.
TEST(SpriteFeet, FromTheLastAnchorElseTheMeanAtTheLowestPoint) {
  const Point a{10, 40, 100}, b{30, 60, 300};
  Primitive anchored = sprite(7, {a, a, a});
  // On screen at the offset, 256 away: camera-space (0, 0, 256).
  anchored.anchor = std::pair{std::array<float, 2>{160, 120}, 256.0f};
  Primitive earlier = anchored;
  // 416 is 256 pixels right of the offset, which at depth 256 unprojects to x = 256. Taking this
  // earlier anchor would therefore give (256, 0, 256) rather than the expected (0, 0, 256).
  earlier.anchor = std::pair{std::array<float, 2>{416, 120}, 256.0f};
  Primitive unprojected = sprite(9, {a, a, a});
  // Without a projection owner 9 gets no entry, which is why only two feet are expected from three
  // owners.
  unprojected.projection.reset();
  // The unanchored piece of owner 7 reaches y = 60, lower than either anchor, yet does not
  // displace the anchored feet.
  const std::vector<TraceOp> ops{earlier, sprite(7, {b, b, b}), anchored, sprite(8, {a, b, b}),
                                 unprojected};
  const FeetMap feet = sprite_feet(ops);
  EXPECT_EQ(feet.size(), 2u);
  EXPECT_EQ(feet.at(7), (Point{0, 0, 256}));
  // Only x and z are averaged, to about 23.3 and 233.3; y stays at the greatest value, 60, where a
  // mean would give 53.3.
  EXPECT_EQ(feet.at(8), (Point{(10 + 30 + 30) / 3.0f, 60, (100 + 300 + 300) / 3.0f}));

  Primitive two = sprite(5, {a, b, b});
  // The divisor must shrink with the cleared vertex: (10 + 30) / 2 = 20 and (100 + 300) / 2 = 200.
  two.vertices[2] = {};  // neither point nor depth: left out
  const std::vector<TraceOp> pair_only{two};
  EXPECT_EQ(sprite_feet(pair_only).at(5), (Point{20, 60, 200}));
}

TEST(SpriteRaises, HowFarPiecesReachBelowTheirFeet) {
  const Point feet_point{0, 50, 200};
  struct Case {
    float lowest;  // camera y of the lowest vertex
    std::optional<float> raise;
  };
  // Camera y grows downward, so 50.5 lies 0.5 below feet at 50. A gap of 0.005 is too small for an
  // entry, and a vertex at 49 lies above the feet, so neither yields a raise.
  const Case cases[] = {{50.005f, std::nullopt}, {50.5f, 0.5f}, {49, std::nullopt}};
  for (const Case& c : cases) {
    const std::vector<TraceOp> ops{
        sprite(3, {Point{0, 10, 200}, Point{0, c.lowest, 200}, feet_point})};
    const RaiseMap raises = sprite_raises(ops, {{3, feet_point}});
    // Raises are keyed by the bits of the feet point, not by owner, so a lookup needs exactly the
    // same floats.
    const auto at = raises.find(point_bits(feet_point));
    ASSERT_EQ(at != raises.end(), c.raise.has_value()) << c.lowest;
    if (c.raise) {
      EXPECT_NEAR(at->second, *c.raise, 1e-5);
    }
  }
  // Pieces projected at another offset than the scene's, and sprites without feet, count not.
  const std::vector<TraceOp> ops{sprite(3, {feet_point, feet_point, feet_point}),
                                 sprite(3, {feet_point, feet_point, feet_point}),
                                 sprite(3, {Point{0, 90, 200}, feet_point, feet_point}, 0),
                                 sprite(4, {Point{0, 90, 200}, feet_point, feet_point})};
  // Had either piece reaching y = 90 counted, there would be an entry of 90 - 50 = 40; the
  // remaining pieces end exactly at their feet.
  EXPECT_TRUE(sprite_raises(ops, {{3, feet_point}}).empty());
}

// A scene triangle at depth d whose corners average to (x, y).
Primitive centred(float x, float y, float d, Class class_of = Class::kScene) {
  Primitive p;
  p.shape = 0;
  p.class_of = class_of;
  p.projection = std::pair{kOffset, std::uint16_t{256}};
  // The offsets cancel in the mean: -3 + 3 + 0 in x and -3 - 3 + 6 in y.
  const std::array<std::array<float, 2>, 3> at{{{x - 3, y - 3}, {x + 3, y - 3}, {x, y + 6}}};
  for (std::size_t k = 0; k < 3; ++k) {
    p.vertices[k].position = at[k];
    p.vertices[k].depth = d;
  }
  return p;
}

TEST(CentralDepth, TheMedianOfWhatIsDrawnNearTheMiddle) {
  // The limits are 300 / 6 = 50 across and 200 / 5 = 40 down, measured from the centre to a
  // primitive's mean corner.
  const Area area{0, 0, 300, 200};  // centre (150, 100), limits (50, 40)
  Primitive revealed = centred(150, 100, 1);
  revealed.revealed = true;
  struct Case {
    const char* name;
    std::vector<TraceOp> ops;
    std::optional<float> expected;
  };
  // Both limits are strict: a mean at x = 200 is exactly 50 off and drops out. If the two such
  // triangles counted, the depths 100, 100, 300 would give 100 instead of 300. With four depths
  // the sorted element at index 2 is taken, here 300 out of 100, 200, 300, 400.
  const Case cases[] = {
      {"odd count", {centred(150, 100, 300), centred(140, 90, 100), centred(160, 110, 200)}, 200},
      {"even count, the upper middle",
       {centred(150, 100, 100), centred(150, 100, 400), centred(150, 100, 300),
        centred(150, 100, 200)},
       300},
      {"exactly a sixth of the width off does not count",
       {centred(150, 100, 300), centred(200, 100, 100), centred(100, 100, 100)},
       300},
      {"nor exactly a fifth of the height", {centred(150, 140, 100), centred(150, 100, 300)}, 300},
      {"revealed, interface and depthless primitives are ignored",
       {revealed, centred(150, 100, 2, Class::kFlat), centred(150, 100, 0), centred(150, 100, 300)},
       300},
      {"nothing qualifies", {centred(10, 10, 300), revealed}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(central_depth(c.ops, area), c.expected) << c.name;

  // Away from a known scene offset a projected primitive counts as interface.
  Primitive other = centred(150, 100, 50);
  // Offset 0 differs from the kOffset of the other three. Counting this triangle would make the
  // depths 50, 200, 300 with median 200; leaving it out gives 200, 300 and the upper middle, 300.
  // The triangle at (10, 10) is too far from the centre to count.
  other.projection->first = 0;
  const std::vector<TraceOp> ops{other, centred(150, 100, 300), centred(150, 100, 200),
                                 centred(10, 10, 5)};
  EXPECT_EQ(central_depth(ops, area), 300.0f);
}

// A 15-bit textured quad reading the texels (u0, v0)..(u0 + 32, v0 + 32) of the page at x.
Primitive textured(Class class_of, std::uint32_t page_x, std::uint16_t u0 = 8,
                   std::uint16_t v0 = 8) {
  Primitive p;
  p.shape = 1;
  p.class_of = class_of;
  p.textured = true;
  // The low bits hold the page column in steps of 64, so x = 512 becomes 8, and the 2 at bit 7
  // selects 15-bit texels. At that depth one texel is one VRAM word, so u adds directly to the
  // page's x.
  p.mode = page_x / 64 | 2u << 7;
  p.area = {0, 0, 319, 239};
  const std::array<std::array<int, 2>, 4> corners{{{0, 0}, {32, 0}, {0, 32}, {32, 32}}};
  for (std::size_t k = 0; k < 4; ++k) {
    auto& v = p.vertices[k];
    v.x = 40 + corners[k][0];
    v.y = 40 + corners[k][1];
    // The integer and float positions are kept equal, so the quad covers the same place whichever
    // is read.
    v.position = {static_cast<float>(v.x), static_cast<float>(v.y)};
    v.u = static_cast<std::uint16_t>(u0 + corners[k][0]);
    v.v = static_cast<std::uint16_t>(v0 + corners[k][1]);
  }
  return p;
}

TEST(FramebufferEnd, TheLastPrimitiveDrawnFromTheDisplayOrACopyOfIt) {
  const VramRect display{0, 0, 320, 240};
  // The copy fills columns 512 to 831. A quad on page 512 reads from column 520, inside it, while
  // the scene quad on page 896 starts beyond its end.
  const Copy to_side{0, 0, 512, 0, 320, 240};
  // Its source spans columns 100 to 419 and so runs past the display's right edge at 320; such a
  // copy does not count as the frame's picture.
  const Copy partly_outside{100, 0, 512, 0, 320, 240};
  const Primitive scene = textured(Class::kScene, 896, 0, 0);  // reads neither
  const Primitive from_copy = textured(Class::kScene, 512);
  const Primitive from_display = textured(Class::kSpritePiece, 0);
  const Primitive interface_from_display = textured(Class::kFlat, 0);
  struct Case {
    const char* name;
    std::vector<TraceOp> ops;
    std::optional<std::size_t> expected;
  };
  // Expected values are indices into ops, copies included. Nothing counts until a scene primitive
  // has been drawn: a copy made earlier does not hold this scene, and the primitive that begins
  // the scene cannot be drawn from it. After that even an interface primitive reading the display
  // counts, as index 1 shows.
  const Case cases[] = {
      {"copy after the scene began", {scene, to_side, from_copy}, 2},
      {"the last of several", {scene, from_display, to_side, from_copy, scene}, 3},
      {"copy before the scene", {interface_from_display, to_side, scene, from_copy}, std::nullopt},
      {"only the interface samples the display",
       {interface_from_display, interface_from_display},
       std::nullopt},
      {"the interface after the scene", {scene, interface_from_display}, 1},
      {"the first scene primitive itself", {from_display, scene}, std::nullopt},
      {"a copy from outside the display", {scene, partly_outside, from_copy}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(framebuffer_end(c.ops, display), c.expected) << c.name;
    // The yes-or-no query must agree with the index query in each case, including an index found
    // at the last op.
    EXPECT_EQ(framebuffer_effect(c.ops, display), c.expected.has_value()) << c.name;
  }
}

}  // namespace
}  // namespace qel_render::enhanced::frame
