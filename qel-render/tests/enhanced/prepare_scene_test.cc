// Replayed scenes at high resolution and in the wide view, on lavapipe: depth-tested and
// painter's ordering of overlapping world triangles, the depth kept in the auxiliary target,
// coverage that follows the precise edges, an interface drawn as the console's blocks, and
// revealed primitives under each reveal choice.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "prepared.h"
#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced::frame {
namespace {

using qel_gpu::trace::Class;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_render_testkit::Picture;
using qel_render_testkit::Pixel;
using qel_render_testkit::Shape;

constexpr VramRect kArea{0, 0, 64, 48};
constexpr qel_render_testkit::Projection kProjection{32, 24, 64};
constexpr Fidelity kModern{false, false, false, false, false, false};
constexpr Fidelity kPainters{false, false, false, false, false, true};

using Screen = std::array<float, 2>;

// A flat world primitive at the screen points, all at camera depth z.
Primitive world(Shape shape, std::span<const Screen> at, float z, std::uint32_t colour,
                std::array<std::uint16_t, 4> area = {0, 0, 1023, 511}) {
  std::vector<qel_render_testkit::ViewCorner> corners;
  for (const Screen& s : at)
    corners.push_back({{(s[0] - kProjection.x) * z / kProjection.h,
                        (s[1] - kProjection.y) * z / kProjection.h, z},
                       colour});
  qel_render_testkit::Look look;
  look.area = area;
  return qel_render_testkit::scene_primitive(shape, corners, kProjection, Class::kScene, look);
}

Primitive triangle(std::array<Screen, 3> at, float z, std::uint32_t colour) {
  return world(Shape::Triangle, at, z, colour);
}

constexpr std::array<Screen, 3> kLeft{{{4.3f, 6.6f}, {40.2f, 10.1f}, {12.7f, 41.4f}}};
constexpr std::array<Screen, 3> kRight{{{20.5f, 4.2f}, {58.8f, 30.3f}, {18.1f, 44.6f}}};
constexpr std::uint32_t kRed = 0x0000F0, kGreen = 0x00F000;

class SceneReplay : public PreparedFrames {
 protected:
  Picture replay(TraceRenderer& r, std::vector<TraceOp> ops, const Framing& framing,
                 bool aux = false) {
    log(r, std::move(ops), kArea);
    frames_.push_back(std::make_unique<FrameRenderer>(device()));
    FrameRenderer& f = *frames_.back();
    prepare(f, r, framing, kArea, true);
    return qel_render_testkit::read_picture(gpu(), aux ? f.aux : f.color);
  }
  static Framing effects() {
    Framing framing;
    framing.effects = true;
    return framing;
  }
  std::vector<std::unique_ptr<FrameRenderer>> frames_;
};

TEST_F(SceneReplay, OrdersOverlappingTrianglesByDepthOrByDrawingOrder) {
  // A point both triangles cover, in scale-4 pixels.
  const std::uint32_t x = 4 * 24, y = 4 * 20;
  const Primitive near = triangle(kLeft, 100, kRed), far = triangle(kRight, 300, kGreen);
  struct Case {
    const char* name;
    Fidelity fidelity;
    bool near_first;
    std::uint32_t shown;
  };
  const Case cases[] = {
      {"depth-tested, near first", kModern, true, kRed},
      {"depth-tested, far first", kModern, false, kRed},
      {"painter's, near first", kPainters, true, kGreen},
      {"painter's, far first", kPainters, false, kRed},
  };
  for (const Case& c : cases) {
    TraceRenderer& r = make(4, c.fidelity);
    const Picture p =
        replay(r, c.near_first ? std::vector<TraceOp>{near, far} : std::vector<TraceOp>{far, near},
               effects());
    const Pixel at = p.at(x, y);
    const bool red = at[0] > 200 && at[1]<40, green = at[1]> 200 && at[0] < 40;
    EXPECT_TRUE(c.shown == kRed ? red : green) << c.name << ": " << int(at[0]) << " " << int(at[1]);
  }
}

TEST_F(SceneReplay, KeepsTheVertexDepthAndCoversThePreciseEdges) {
  TraceRenderer& r = make(4, kModern);
  const Picture aux = replay(r, {triangle(kLeft, 300, kRed)}, effects(), true);
  ASSERT_EQ(aux.width, 256u);
  // The least signed distance of a scale-4 pixel centre from the triangle's edges, inside
  // positive. A precise position names a native pixel's sample point, its centre: (p + 0.5) x 4.
  const auto inside_by = [&](float px, float py) {
    float least = INFINITY;
    for (int e = 0; e < 3; e++) {
      const Screen a = kLeft[e], b = kLeft[(e + 1) % 3];
      const float ax = (a[0] + 0.5f) * 4, ay = (a[1] + 0.5f) * 4, bx = (b[0] + 0.5f) * 4,
                  by = (b[1] + 0.5f) * 4;
      const float cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
      // The corners run clockwise on screen (y down): inside has a positive cross.
      least = std::min(least, cross / std::hypot(bx - ax, by - ay));
    }
    return least;
  };
  std::size_t covered = 0, astray = 0;
  for (std::uint32_t y = 0; y < aux.height; y++)
    for (std::uint32_t x = 0; x < aux.width; x++) {
      const Pixel a = aux.at(x, y);
      const float d = inside_by(x + 0.5f, y + 0.5f);
      const bool drawn = a[2] != 0;
      if (drawn) {
        covered++;
        EXPECT_EQ(a[0] * 256 + a[1], 300) << x << ", " << y;
        EXPECT_EQ(a[2], 2) << "the world class";
      }
      if (drawn ? d < -1 : d > 1) astray++;
    }
  EXPECT_GT(covered, 1000u);
  EXPECT_EQ(astray, 0u);
}

TEST_F(SceneReplay, DrawsTheInterfaceAsTheConsolesBlocks) {
  const qel_render_testkit::ScreenCorner c[] = {
      {3, 5, 0x1080F0}, {50, 12, 0xF01010}, {20, 40, 0x10F010}};
  qel_render_testkit::Look look;
  look.gouraud = true;
  look.dither = true;
  const std::vector<TraceOp> ops = {
      TraceOp{qel_gpu::trace::Fill{{0, 0, 64, 48}, 0x303030}},
      qel_render_testkit::interface_primitive(Shape::Triangle, c, look)};
  const Picture one = replay(make(1, kModern), ops, effects());
  const Picture four = replay(make(4, kModern), ops, effects());
  std::size_t off = 0;
  for (std::uint32_t y = 0; y < 48; y++)
    for (std::uint32_t x = 0; x < 64; x++) {
      const Pixel want = one.at(x, y);
      for (std::uint32_t k = 0; k < 16; k++) off += four.at(4 * x + k % 4, 4 * y + k / 4) != want;
    }
  EXPECT_EQ(off, 0u);
}

TEST_F(SceneReplay, DrawsRevealedPrimitivesAsTheRevealChoiceSays) {
  // A revealed world quad across the screen and into both margins of 16, drawn within the
  // screen's drawing area.
  const std::array<Screen, 4> across{{{-10, 10}, {74, 10}, {-10, 38}, {74, 38}}};
  Primitive revealed = world(Shape::Quad, across, 200, kRed, {0, 0, 63, 47});
  revealed.revealed = true;
  const Fidelity snapping{false, true, false, false, false, false};
  struct Case {
    const char* name;
    Fidelity fidelity;
    std::uint32_t margin;
    bool in_margins, on_screen;
  };
  const Case cases[] = {
      {"margins under vertex snapping", snapping, 16, true, false},
      {"whole without it", kModern, 16, true, true},
      {"slivers only without a margin", kModern, 0, false, false},
  };
  for (const Case& c : cases) {
    Framing framing = effects();
    framing.margin = c.margin;
    const Picture aux = replay(make(1, c.fidelity), {revealed}, framing, true);
    ASSERT_EQ(aux.width, 64u + 2 * c.margin) << c.name;
    const auto drawn = [&](std::int32_t vram_x) { return aux.at(vram_x + c.margin, 24)[2] != 0; };
    EXPECT_EQ(drawn(32), c.on_screen) << c.name;
    EXPECT_EQ(drawn(2), c.on_screen) << c.name;
    if (c.margin > 0) {
      EXPECT_EQ(drawn(-5), c.in_margins) << c.name;
      EXPECT_EQ(drawn(70), c.in_margins) << c.name;
    }
  }
}

TEST_F(SceneReplay, DrawsAFirstPersonLookIntoReversedDepth) {
  // The eye where the game's camera is, looking the same way: the scene stays where it was,
  // now drawn with reciprocal depth into a depth target cleared to 0.
  Look look;
  look.rows = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  look.up = {0, -1, 0};
  look.focal = {kProjection.h, kProjection.h};
  look.near = 1;
  Framing framing;
  framing.look = look;
  const std::vector<TraceOp> ops = {triangle(kLeft, 300, kRed), triangle(kRight, 100, kGreen)};
  FrameRenderer f(device());
  TraceRenderer& r = make(1, kModern);
  log(r, ops, kArea);
  prepare(f, r, framing, kArea, true);
  EXPECT_TRUE(f.first_person);
  const Picture colour = qel_render_testkit::read_picture(gpu(), f.color);
  const Pixel behind = colour.at(10, 12), both = colour.at(24, 20);
  EXPECT_GT(behind[0], 200) << "the far triangle alone";
  EXPECT_GT(both[1], 200) << "the near one over it";
  EXPECT_LT(both[0], 40);
  // Without a look the same frame is not first person.
  prepare(f, r, effects(), kArea, true);
  EXPECT_FALSE(f.first_person);
}

}  // namespace
}  // namespace qel_render::enhanced::frame
