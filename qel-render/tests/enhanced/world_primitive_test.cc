// The diorama's two builder operations: traced primitives placed in world or table space, and
// the fades over an eye and the pane.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <variant>
#include <vector>

#include "qel_render/enhanced/builder.h"
#include "qel_render_testkit/canvas.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced {
namespace {

using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using namespace qel_render_testkit;
using Point = std::array<float, 3>;
using qel_render_testkit::Picture;

// All twelve values differ, so a swapped corner or axis shows.
const std::array<Point, 4> kPoints{{{10, 20, 30}, {11, 21, 31}, {12, 22, 32}, {13, 23, 33}}};

// A primitive whose corners carry distinct colours and texels, so each vertex tells its source.
Primitive traced(Shape shape, const Look& look = {}) {
  // Colours are packed with red in the low byte: 0x0000FF is pure red. The -2 shows whether the
  // sign of a texel coordinate survives into uv.
  const ScreenCorner corners[] = {{0, 0, 0x0000FF, -2, 1},
                                  {8, 0, 0x00FF00, 9, 2},
                                  {0, 8, 0xFF0000, 3, 30},
                                  {8, 8, 0x808080, 40, 50}};
  return interface_primitive(shape, corners, look);
}

std::vector<command::Draw> draws(const Builder& builder) {
  std::vector<command::Draw> out;
  for (const Command& c : builder.commands) out.push_back(std::get<command::Draw>(c));
  return out;
}

class WorldPrimitiveTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, and builder takes options and ops, so both must
  // be declared before it.
  RenderOptions options;
  std::vector<TraceOp> ops;
  Builder builder = Builder::create(options, ops);
};

TEST_F(WorldPrimitiveTest, TrianglesFollowTheWindingAndTheFlip) {
  struct Case {
    const char* name;
    Shape shape;
    std::size_t points;
    bool flip;
    std::vector<std::size_t> corners;
    std::uint32_t emitted;
  };
  // A quad is split into 0 1 2 and 1 3 2, which wind alike. The flip swaps the last two corners of
  // each triangle, turning 1 3 2 into 1 2 3. Two points for a triangle emit nothing, and neither
  // the counters nor the command list may change.
  const Case cases[] = {
      {"triangle", Shape::Triangle, 3, false, {0, 1, 2}, 1},
      {"flipped triangle", Shape::Triangle, 3, true, {0, 2, 1}, 1},
      {"quad", Shape::Quad, 4, false, {0, 1, 2, 1, 3, 2}, 2},
      {"flipped quad", Shape::Quad, 4, true, {0, 2, 1, 1, 2, 3}, 2},
      {"two points", Shape::Triangle, 2, false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = Builder::create(options, ops);
    const Primitive p = traced(c.shape);
    b.world_primitive(p, std::span(kPoints).first(c.points), false, Space::Eye, c.flip,
                      std::nullopt);
    ASSERT_EQ(b.vertices.size(), c.corners.size());
    for (std::size_t k = 0; k < c.corners.size(); k++) {
      const std::size_t i = c.corners[k];
      const Vertex& v = b.vertices[k];
      EXPECT_EQ(v.position, (std::array<float, 2>{kPoints[i][0], kPoints[i][1]})) << k;
      EXPECT_EQ(v.depth, kPoints[i][2]) << k;
      const std::uint32_t colour = p.vertices[i].colour;
      EXPECT_EQ(v.color,
                (std::array<float, 4>{float(colour & 255) / 255, float(colour >> 8 & 255) / 255,
                                      float(colour >> 16 & 255) / 255, 1}))
          << k;
      EXPECT_EQ(v.uv, (std::array<float, 2>{float(std::int16_t(p.vertices[i].u)),
                                            float(std::int16_t(p.vertices[i].v))}))
          << k;
    }
    // emitted counts triangles and primitives counts traced primitives, so a quad adds 2 to one
    // and 1 to the other.
    EXPECT_EQ(b.counters.emitted, c.emitted);
    EXPECT_EQ(b.counters.primitives, c.corners.empty() ? 0u : 1u);
    EXPECT_EQ(b.commands.size(), c.corners.empty() ? 0u : 1u);
  }
}

TEST_F(WorldPrimitiveTest, DrawsOpaqueOrTexelsThenSemiWithTheTableDepth) {
  struct Case {
    const char* name;
    bool semi, textured, table;
    std::vector<PipelineKey> keys;
  };
  const Space in = Space::CulledEye;
  // A semi-transparent textured primitive takes two draws, as its texels choose between opaque and
  // blended: first the opaque ones, then the blended ones. The opaque pass is Ordered in the world
  // and Tested on the table, while the semi pass is Tested in both. Without a texture the semi
  // draw is enough.
  const Case cases[] = {
      {"opaque in the world", false, false, false, {{Program::Opaque, 0, DepthMode::Ordered, in}}},
      {"opaque on the table", false, true, true, {{Program::Opaque, 0, DepthMode::Tested, in}}},
      {"semi textured in the world",
       true,
       true,
       false,
       {{Program::OpaqueTexels, 0, DepthMode::Ordered, in},
        {Program::Semi, 2, DepthMode::Tested, in}}},
      {"semi textured on the table",
       true,
       true,
       true,
       {{Program::OpaqueTexels, 0, DepthMode::Tested, in},
        {Program::Semi, 2, DepthMode::Tested, in}}},
      {"semi untextured", true, false, false, {{Program::Semi, 2, DepthMode::Tested, in}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Look look;
    look.semi = c.semi;
    look.textured = c.textured;
    // Bits 5 and 6 of the draw mode hold the blend mode, here 2. It reaches the key of the semi
    // draws; the opaque draws carry 0 although the draw mode is the same.
    look.draw_mode = 2u << 5 | 10;
    Builder b = Builder::create(options, ops);
    b.world_primitive(traced(Shape::Quad, look), kPoints, c.table, in, false, std::nullopt);
    const auto d = draws(b);
    ASSERT_EQ(d.size(), c.keys.size());
    for (std::size_t k = 0; k < d.size(); k++) {
      EXPECT_EQ(d[k].key, c.keys[k]) << k;
      EXPECT_EQ(d[k].scissor, std::nullopt) << k;
      // Both passes of a textured semi quad cover the same six vertices, so the second draw adds
      // none.
      EXPECT_EQ(d[k].first, 0u);
      EXPECT_EQ(d[k].end, 6u);
    }
    for (const Vertex& v : b.vertices) EXPECT_EQ((v.mode[3] & FLAG_TABLE) != 0, c.table);
  }
}

TEST_F(WorldPrimitiveTest, FlagsCarryTheTableAndTheBillboardLift) {
  Look look;
  look.semi = true;
  look.draw_mode = 1u << 5;
  Primitive p = traced(Shape::Triangle, look);
  p.revealed = true;
  // The traced attributes are taken first so that the flags below can be compared whole: the
  // traced bits unchanged, plus the table and billboard ones and nothing else.
  const Attributes traced_attributes = builder.attributes(p);
  builder.world_primitive(p, std::span(kPoints).first(3), true, Space::Eye, false, 2.5f);
  // A traced line is drawn as a surface here.
  Primitive line = traced(Shape::Line);
  builder.world_primitive(line, std::span(kPoints).first(3), false, Space::Eye, false,
                          std::nullopt);
  ASSERT_EQ(builder.vertices.size(), 6u);
  for (std::size_t k = 0; k < 3; k++) {
    const Vertex& v = builder.vertices[k];
    EXPECT_EQ(v.mode[3], traced_attributes.mode[3] | FLAG_TABLE | FLAG_BILLBOARD);
    EXPECT_EQ(v.mode[0], p.mode);
    EXPECT_EQ(v.w, 2.5f);
    // The line's triangle follows the first one in the shared vertex list, from index 3. Without a
    // lift its w is 0, against 2.5 for the billboard.
    const Vertex& l = builder.vertices[3 + k];
    EXPECT_EQ(l.mode[3] & (FLAG_LINE | FLAG_TABLE | FLAG_BILLBOARD), 0u);
    EXPECT_EQ(l.w, 0.0f);
  }
  EXPECT_EQ(builder.counters.primitives, 2u);
  EXPECT_EQ(builder.counters.revealed, 1u);
  EXPECT_EQ(builder.counters.emitted, 2u);
}

TEST_F(WorldPrimitiveTest, FadesDrawTwiceOverSixClipSpaceVertices) {
  const std::array<std::array<float, 4>, 4> colours{
      {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 0.5f}}};
  struct Case {
    const char* name;
    bool semi;
    std::uint32_t blend;
    std::uint32_t flags;
    std::uint32_t key_blend;
  };
  // The blend argument has no effect on an opaque fade: 2 goes in, but the flags hold no blend
  // bits and the key holds 4. A semi fade carries its 3 in both places.
  const Case cases[] = {
      {"opaque", false, 2, FLAG_CLIP, 4},
      {"semi", true, 3, FLAG_CLIP | FLAG_SEMI | 3u << BLEND_SHIFT, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = Builder::create(options, ops);
    b.tint(colours, c.semi, c.blend);
    const std::array<std::array<float, 2>, 4> corner{{{-1, 1}, {1, 1}, {-1, -1}, {1, -1}}};
    const std::size_t order[] = {0, 1, 2, 1, 3, 2};
    ASSERT_EQ(b.vertices.size(), 6u);
    for (std::size_t k = 0; k < 6; k++) {
      const Vertex& v = b.vertices[k];
      EXPECT_EQ(v.position, corner[order[k]]) << k;
      EXPECT_EQ(v.color, colours[order[k]]) << k;
      EXPECT_EQ(v.depth, 0.0f);
      EXPECT_EQ(v.w, 1.0f);
      EXPECT_EQ(v.mode, (std::array<std::uint32_t, 4>{0, 0, 0, c.flags}));
    }
    const auto d = draws(b);
    ASSERT_EQ(d.size(), 2u);
    // One set of six vertices serves two draws, first over the eye and then over the pane, and the
    // order is part of the check.
    const Space spaces[] = {Space::Eye, Space::Pane};
    for (std::size_t k = 0; k < 2; k++) {
      EXPECT_EQ(d[k].key, (PipelineKey{Program::Tint, c.key_blend, DepthMode::Off, spaces[k]}));
      EXPECT_EQ(d[k].first, 0u);
      EXPECT_EQ(d[k].end, 6u);
      EXPECT_EQ(d[k].scissor, std::nullopt);
    }
  }
}

class WorldDraws : public qel_render_testkit::LavapipeTest {
 protected:
  Pipelines& pipelines() {
    // Built on the first call and kept for the rest of the test; googletest makes a new fixture
    // for each test, so the tests do not share it.
    if (!pipelines_) pipelines_.emplace(device());
    return *pipelines_;
  }
  std::optional<Pipelines> pipelines_;
  RenderOptions options;
  std::vector<TraceOp> ops;
  Builder builder = Builder::create(options, ops);
};

// A perspective of w = z: x and y over the distance, then placed within the target.
constexpr std::array<float, 16> kWorldToClip{0.5f, 0,      0,     0, 0, 0.75f, 0, 0,
                                             0.1f, -0.05f, 0.25f, 1, 0, 0,     0, 0};

// Where a world point lands in a W x H target: clip space by the matrix, over w, y up.
std::array<float, 2> on_target(const Point& p, float w, float h) {
  std::array<float, 4> clip{};
  // The matrix is column-major: row r of column c is at 4 * c + r. Corner (-1.5, 1, 4) gives clip
  // x = -0.35, y = 0.55 and w = 4, which lands at (29.2, 20.7) in a 64 x 48 target. Points need a
  // nonzero z, as w equals z.
  for (std::size_t r = 0; r < 4; ++r)
    clip[r] = kWorldToClip[r] * p[0] + kWorldToClip[4 + r] * p[1] + kWorldToClip[8 + r] * p[2] +
              kWorldToClip[12 + r];
  return {(clip[0] / clip[3] + 1) * 0.5f * w, (1 - clip[1] / clip[3]) * 0.5f * h};
}

// The signed distance of a pixel centre inside the convex polygon's edges (positive inside).
float inside_by(const std::vector<std::array<float, 2>>& polygon, float x, float y) {
  // `turn` sums the cross products at the corners; its sign tells which way the outline runs, so
  // either winding works.
  float least = 1e9f, turn = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const auto& a = polygon[i];
    const auto& b = polygon[(i + 1) % polygon.size()];
    const auto& c = polygon[(i + 2) % polygon.size()];
    turn += (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]);
  }
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const auto& a = polygon[i];
    const auto& b = polygon[(i + 1) % polygon.size()];
    const float ex = b[0] - a[0], ey = b[1] - a[1];
    const float d = (ex * (y - a[1]) - ey * (x - a[0])) / std::hypot(ex, ey);
    // The cross product over the edge length is the distance to that edge's line. The smallest one
    // decides, which is right for convex polygons only: one edge with the point on its far side
    // makes the result negative.
    least = std::min(least, turn > 0 ? d : -d);
  }
  return least;
}

TEST_F(WorldDraws, AWorldQuadLandsWhereItsCornersProject) {
  qel_render_testkit::Canvas canvas(gpu(), pipelines(), {0, 0, 64, 48}, 1);
  canvas.pass().world_to_clip = kWorldToClip;
  canvas.clear({0, 0, 0, 0}, {0, 0, 0, 0}, 1.0f);
  // A quad leaning away: nearer at the bottom.
  const std::array<Point, 4> corners{{{-1.5f, 1, 4}, {1, 1, 4}, {-1, -1, 2}, {1.5f, -1, 2}}};
  Look look;
  look.mask = 1;
  const Primitive p = traced(Shape::Quad, look);
  Primitive lit = p;
  // White corners let the red channel tell drawn pixels from the black clear, with 200 as the line
  // between them.
  for (auto& v : lit.vertices) v.colour = 0xFFFFFF;
  builder.world_primitive(lit, corners, false, Space::Eye, false, std::nullopt);
  const auto d = draws(builder);
  ASSERT_EQ(d.size(), 1u);
  canvas.draw(builder.vertices, d[0].key);
  const Picture picture = canvas.colour();

  const float w = float(canvas.width()), h = float(canvas.height());
  // The quad's outline in order around it: corners 0, 1, 3, 2.
  const std::vector<std::array<float, 2>> outline{
      on_target(corners[0], w, h), on_target(corners[1], w, h), on_target(corners[3], w, h),
      on_target(corners[2], w, h)};
  std::uint32_t inside = 0, outside = 0;
  for (std::uint32_t y = 0; y < picture.height; ++y)
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const float by = inside_by(outline, float(x) + 0.5f, float(y) + 0.5f);
      if (std::abs(by) < 1) continue;  // the edges' own pixels go either way
      const bool drawn = picture.at(x, y)[0] > 200;
      EXPECT_EQ(drawn, by > 0) << x << "," << y;
      (by > 0 ? inside : outside)++;
    }
  // The outline is 10 pixels wide at the top, 20 at the bottom and 13.5 high, about 202 pixels in
  // area. The two counts make sure that enough pixels were compared on either side of it.
  EXPECT_GT(inside, 100u);
  EXPECT_GT(outside, 300u);
}

TEST_F(WorldDraws, AFadeOverAnEyeLeavesTransparentSurroundings) {
  qel_render_testkit::Canvas canvas(gpu(), pipelines(), {0, 0, 32, 32}, 1);
  canvas.pass().world_to_clip = kWorldToClip;
  canvas.clear({0.2, 0.4, 0.6, 0}, {0, 0, 0, 0}, 1.0f);
  // An opaque white square that sets the mask bit, so it covers its pixels in alpha.
  Look look;
  look.mask = 1;
  Primitive p = traced(Shape::Quad, look);
  for (auto& v : p.vertices) v.colour = 0xFFFFFF;
  // At z = 2 the square spans about x 13.6 to 21.6 and y 10.8 to 22.8 of the 32 x 32 target, so
  // pixel (16, 16) lies inside.
  const std::array<Point, 4> square{{{-1, 1, 2}, {1, 1, 2}, {-1, -1, 2}, {1, -1, 2}}};
  builder.world_primitive(p, square, false, Space::Eye, false, std::nullopt);
  canvas.draw(builder.vertices, draws(builder)[0].key);
  const Picture before = canvas.colour();
  ASSERT_EQ(before.at(16, 16), (qel_render_testkit::Pixel{255, 255, 255, 255}));

  // With a builder of its own, the fade's draw range of 0 to 6 does not fall on the square's
  // vertices.
  Builder fade = Builder::create(options, ops);
  const std::array<float, 4> red{1, 0, 0, 1};
  fade.tint({red, red, red, red}, false, 0);
  const auto d = draws(fade);
  ASSERT_EQ(d.size(), 2u);
  // Just the first draw, the one in eye space, is made. Its vertices span the whole target with
  // depth off, so the alpha left by the square has to limit it: covered pixels turn red, the rest
  // keep their clear colour.
  canvas.draw(fade.vertices, d[0].key);
  const Picture after = canvas.colour();
  EXPECT_EQ(after.at(16, 16), (qel_render_testkit::Pixel{255, 0, 0, 255}));
  // Every pixel the square did not cover is as it was, alpha 0 included.
  std::uint32_t kept = 0;
  for (std::uint32_t y = 0; y < 32; ++y)
    for (std::uint32_t x = 0; x < 32; ++x)
      if (before.at(x, y)[3] == 0) {
        EXPECT_EQ(after.at(x, y), before.at(x, y)) << x << "," << y;
        kept++;
      }
  EXPECT_GT(kept, 100u);
}

}  // namespace
}  // namespace qel_render::enhanced
