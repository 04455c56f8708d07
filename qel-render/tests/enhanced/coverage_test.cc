// The builder's geometric roads: exact interface rows and line runs, near clipping, crack
// sealing and side strips; and, on the CPU, the pixels the emitted interface geometry covers at
// scale 3 against the pixels the GPU core fills for the same primitive.

#include "qel_render/enhanced/coverage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <variant>
#include <vector>

#include "qel_gpu/gpu.h"
#include "qel_render/enhanced/builder.h"
#include "qel_testkit/gpu/replay.h"

namespace qel_render::enhanced {
namespace {

using qel_gpu::raster::ClipRect;
using qel_gpu::raster::Point;

// A vertex whose attributes are linear in its position, so that any screen-linear
// interpolation must reproduce them exactly at every corner it makes.
Vertex linear_at(float x, float y) {
  // Positions sit half a pixel past the pixel corner they stand for, so the tests that read them
  // back subtract 0.5 first. linear_at(10, 0), for example, lies at (10.5, 0.5) with depth 110 and
  // uv (20, -3).
  Vertex v;
  v.position = {x + 0.5f, y + 0.5f};
  v.depth = 100 + x + 2 * y;
  v.w = 1;
  v.color = {x / 64, y / 64, (x + y) / 128, 1};
  v.uv = {2 * x, y - 3};
  v.mode = {7, 8, 9, FLAG_ORIGINAL};
  v.limits = 0x01020304;
  return v;
}

// Half-open pixel bounds: x1 and y1 are one past the last pixel, so the single pixel (3, 3) is {3,
// 3, 4, 4}.
struct Rect {
  float x0, y0, x1, y1;
  bool operator==(const Rect&) const = default;
};

// The rectangles that groups of six vertices (0, 1, 2), (1, 3, 2) over corners 0..3 make,
// back at pixel corners.
std::vector<Rect> rectangles(const std::vector<Vertex>& out) {
  std::vector<Rect> rects;
  // Only whole groups of six are read. A shorter tail is dropped without a failure, so a caller
  // that cares has to check the vertex count itself.
  for (std::size_t k = 0; k + 6 <= out.size(); k += 6) {
    const Vertex& c0 = out[k];
    const Vertex& c1 = out[k + 1];
    const Vertex& c2 = out[k + 2];
    // The second triangle is (1, 3, 2), so corner 3 is its middle vertex, at k + 4. The checks
    // around it hold the two copies of corners 1 and 2 equal in every attribute, and the four
    // corners to an upright rectangle.
    const Vertex& c3 = out[k + 4];
    EXPECT_EQ(out[k + 3], c1);
    EXPECT_EQ(out[k + 5], c2);
    EXPECT_EQ(c0.position[1], c1.position[1]);
    EXPECT_EQ(c0.position[0], c2.position[0]);
    EXPECT_EQ(c3.position, (std::array<float, 2>{c1.position[0], c2.position[1]}));
    rects.push_back({c0.position[0] - 0.5f, c0.position[1] - 0.5f, c3.position[0] - 0.5f,
                     c3.position[1] - 0.5f});
  }
  return rects;
}

// Row 0 of this triangle is {0, 0, 10, 1} and row 9 is {0, 9, 1, 10}; row 10 has no width left,
// which makes ten rows and sixty vertices.
TEST(Rows, OneRectangleOnPixelCornersPerRowTheConsoleFills) {
  const std::array<Point, 3> points = {{{0, 0}, {10, 0}, {0, 10}}};
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    std::array<Point, 3> p = points;
    std::array<Vertex, 3> corners = {linear_at(0, 0), linear_at(10, 0), linear_at(0, 10)};
    // Points and corners are swapped together, so each vertex keeps its own attributes and only
    // the winding changes. The rows must come out the same either way.
    if (reversed) std::swap(p[1], p[2]), std::swap(corners[1], corners[2]);
    std::vector<Vertex> out;
    const std::uint32_t rows = push_rows(out, p, corners, {0, 0, 1023, 511});
    ASSERT_EQ(rows, 10u);
    ASSERT_EQ(out.size(), 60u);
    const std::vector<Rect> rects = rectangles(out);
    for (std::size_t y = 0; y < rects.size(); y++) {
      // The console fills x from 0 while x < 10 - y (the slanted edge is the right one).
      EXPECT_EQ(rects[y], (Rect{0, float(y), float(10 - y), float(y + 1)}));
    }
    // Each row carries the values at its top edge down its height, as the console samples it.
    for (std::size_t k = 0; k < out.size(); k++) {
      // The expected attributes take y from the top of the row and not from the vertex. In row 3
      // the lower left vertex lies at y 4 but must carry the depth of y 3, which is 106 and not
      // 108.
      const Vertex& v = out[k];
      const float x = v.position[0] - 0.5f, y = rects[k / 6].y0;
      const Vertex expected = [&] {
        Vertex e = linear_at(x, y);
        e.w = corners[0].w;
        return e;
      }();
      EXPECT_FLOAT_EQ(v.depth, expected.depth);
      for (std::size_t c = 0; c < 4; c++) EXPECT_NEAR(v.color[c], expected.color[c], 1e-6);
      for (std::size_t c = 0; c < 2; c++) EXPECT_NEAR(v.uv[c], expected.uv[c], 1e-5);
      EXPECT_EQ(v.mode, corners[0].mode);
      EXPECT_EQ(v.limits, corners[0].limits);
    }
  }
}

TEST(Rows, StayWithinTheDrawingAreaAndSkipDegenerateTriangles) {
  std::vector<Vertex> out;
  const std::array<Vertex, 3> corners = {linear_at(0, 0), linear_at(10, 0), linear_at(0, 10)};
  // The area's right and bottom are inclusive: rows 3 to 6 make four rows, and the rectangles may
  // end at x 6 and y 7, one past the last pixel. Row 6 still reaches to x 4, so none of the four
  // is empty.
  EXPECT_EQ(push_rows(out, {{{0, 0}, {10, 0}, {0, 10}}}, corners, {2, 3, 5, 6}), 4u);
  for (const Rect& r : rectangles(out)) {
    EXPECT_GE(r.x0, 2);
    EXPECT_LE(r.x1, 6);
    EXPECT_GE(r.y0, 3);
    EXPECT_LE(r.y1, 7);
  }
  out.clear();
  // Collinear points, a repeated point and an area the triangle never reaches must each give a
  // count of zero and also append nothing.
  EXPECT_EQ(push_rows(out, {{{0, 0}, {5, 5}, {10, 10}}}, corners, {0, 0, 1023, 511}), 0u);
  EXPECT_EQ(push_rows(out, {{{3, 3}, {3, 3}, {9, 1}}}, corners, {0, 0, 1023, 511}), 0u);
  EXPECT_EQ(push_rows(out, {{{0, 0}, {10, 0}, {0, 10}}}, corners, {20, 20, 30, 30}), 0u);
  EXPECT_TRUE(out.empty());
}

// Both end points are drawn, so nine steps cover ten pixels and a point covers one. The minor axis
// is rounded at each step: from (0, 0) to (3, 1) y goes 0, 1/3, 2/3, 1, which gives two pixels in
// row 0 and two in row 1. Runs are listed from the start of the line, yet each rectangle has its
// smaller corner first, even for a line drawn backwards.
TEST(Lines, RunsOfTheConsolesPixels) {
  struct Case {
    const char* name;
    Point a, b;
    std::vector<Rect> runs;
  };
  const Case cases[] = {
      {"horizontal", {0, 5}, {9, 5}, {{0, 5, 10, 6}}},
      {"horizontal_backwards", {9, 5}, {0, 5}, {{0, 5, 10, 6}}},
      {"diagonal_of_four_steps",
       {0, 0},
       {4, 4},
       {{0, 0, 1, 1}, {1, 1, 2, 2}, {2, 2, 3, 3}, {3, 3, 4, 4}, {4, 4, 5, 5}}},
      {"shallow", {0, 0}, {3, 1}, {{0, 0, 2, 1}, {2, 1, 4, 2}}},
      {"steep", {0, 0}, {1, 3}, {{0, 0, 1, 2}, {1, 2, 2, 4}}},
      {"upward", {0, 1}, {3, 0}, {{0, 1, 2, 2}, {2, 0, 4, 1}}},
      {"point", {3, 3}, {3, 3}, {{3, 3, 4, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Vertex> out;
    Vertex start = linear_at(0, 0), end = linear_at(0, 0);
    // The ends go in marked FLAG_LINE and the rectangles must come out without it.
    // Coverage::triangle below applies the interface shift only to vertices that have
    // FLAG_ORIGINAL and lack FLAG_LINE.
    start.mode[3] = end.mode[3] = FLAG_LINE | FLAG_ORIGINAL;
    push_line(out, c.a, c.b, start, end);
    EXPECT_EQ(rectangles(out), c.runs);
    for (const Vertex& v : out) EXPECT_EQ(v.mode[3], FLAG_ORIGINAL);
  }
}

TEST(Lines, ColourRunsAlongTheMajorAxisFromTheStart) {
  Vertex start = linear_at(0, 0), end = linear_at(0, 0);
  start.color = {0, 0.5f, 1, 1};
  end.color = {1, 0.5f, 0, 1};
  std::vector<Vertex> out;
  push_line(out, {9, 5}, {0, 5}, start, end);  // from right to left
  ASSERT_EQ(out.size(), 6u);
  for (const Vertex& v : out) {
    const double x = v.position[0] - 0.5;
    // The rectangle ends one pixel past the start, at x 10, where t is -1/9. The colour has to be
    // extrapolated there, to a red of about -0.11 and a blue of about 1.11; clamping it would
    // change the values inside the run.
    const double t = (9 - x) / 9;  // 0 at the start, 1 nine pixels on
    EXPECT_NEAR(v.color[0], t, 1e-6);
    EXPECT_NEAR(v.color[2], 1 - t, 1e-6);
    EXPECT_EQ(v.color[1], 0.5f);
    EXPECT_EQ(v.depth, start.depth);
    EXPECT_EQ(v.uv, start.uv);
  }
}

TEST(NearClipping, KeepsThePartBeyondTheNearPlaneProjectedAgain) {
  const Near near{{256, 200}, {160, 120}, 10};
  const auto corner = [](float x, float y, float z) {
    ClipCorner c;
    c.point = {x, y, z};
    c.vertex.position = {x, y};  // replaced by the projection
    // Red follows z, so a corner made by clipping at z 10 must come out with red 0.1, as if it had
    // been interpolated along with the point.
    c.vertex.color = {z / 100, 0, 0, 1};
    c.vertex.mode = {1, 2, 3, 4};
    return c;
  };
  const auto screen = [&](std::array<float, 3> p, bool snapping) {
    // Snapping floors after the projection and the offset but before the half pixel is added. (30,
    // 0, 100) projects to x 76.8 + 163 = 239.8, which lands at 240.3 unsnapped and at 239.5
    // snapped.
    float x = p[0] * 256 / std::max(p[2], 10.0f) + 160 + 3,
          y = p[1] * 200 / std::max(p[2], 10.0f) + 120 - 2;
    if (snapping) x = std::floor(x), y = std::floor(y);
    return std::array<float, 2>{x + 0.5f, y + 0.5f};
  };
  struct Case {
    const char* name;
    std::array<ClipCorner, 3> corners;
    std::vector<std::array<float, 3>> points;  // the clipped polygon, in fan order
  };
  // An edge from z 5 to z 100 meets the plane at z 10 after 5/95 of its length, hence 30 * 5 / 95.
  // The edge from (30, 0, 100) to (0, 30, 0) meets it after nine tenths, at (3, 27, 10). A single
  // corner behind the plane is replaced by two points, which open and close the polygon.
  const Case cases[] = {
      {"one_behind",
       {corner(0, 0, 5), corner(30, 0, 100), corner(0, 30, 100)},
       {{30 * 5 / 95.0f, 0, 10}, {30, 0, 100}, {0, 30, 100}, {0, 30 * 5 / 95.0f, 10}}},
      {"two_behind",
       {corner(0, 0, 5), corner(30, 0, 100), corner(0, 30, 0)},
       {{30 * 5 / 95.0f, 0, 10}, {30, 0, 100}, {30 * 0.1f, 30 * 0.9f, 10}}},
      {"all_ahead",
       {corner(0, 0, 50), corner(30, 0, 100), corner(0, 30, 100)},
       {{0, 0, 50}, {30, 0, 100}, {0, 30, 100}}},
      {"wholly_behind", {corner(0, 0, 5), corner(30, 0, 9), corner(0, 30, 0)}, {}},
  };
  for (const Case& c : cases) {
    for (const bool snapping : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (snapping ? " snapped" : ""));
      std::vector<Vertex> out;
      push_clipped(out, c.corners, near, {3, -2}, snapping, true);
      // The polygon is emitted as a fan around its first point: three points make one triangle,
      // four make two, and a triangle wholly behind the plane makes no vertices.
      std::vector<std::size_t> fan;
      if (c.points.size() >= 3) fan = {0, 1, 2};
      if (c.points.size() == 4) fan.insert(fan.end(), {0, 2, 3});
      ASSERT_EQ(out.size(), fan.size());
      for (std::size_t k = 0; k < fan.size(); k++) {
        const std::array<float, 3>& p = c.points[fan[k]];
        const auto at = screen(p, snapping);
        EXPECT_NEAR(out[k].position[0], at[0], 1e-3);
        EXPECT_NEAR(out[k].position[1], at[1], 1e-3);
        EXPECT_NEAR(out[k].depth, p[2], 1e-4);
        EXPECT_NEAR(out[k].w, p[2] / 1024, 1e-6);
        EXPECT_NEAR(out[k].color[0], p[2] / 100, 1e-6);  // interpolated like the point
        EXPECT_EQ(out[k].mode, (std::array<std::uint32_t, 4>{1, 2, 3, 4}));
      }
    }
  }
  // With the last argument false the weight must be 1 at every vertex, including those made on the
  // near plane, instead of depth over 1024.
  std::vector<Vertex> affine;
  push_clipped(affine, cases[0].corners, near, {0, 0}, false, false);
  for (const Vertex& v : affine) EXPECT_EQ(v.w, 1);
}

// The distance of p from the line through a and b, positive on the side away from c.
double outward(std::array<float, 2> p, std::array<float, 2> a, std::array<float, 2> b,
               std::array<float, 2> c) {
  // The sign is taken from the side c lies on, so the result does not depend on the winding. For a
  // (0, 0), b (10, 0) and c (0, 10), a point at y -0.5 gives 0.5. The points a and b must differ,
  // since the length divides.
  const double dx = b[0] - a[0], dy = b[1] - a[1], length = std::hypot(dx, dy);
  const auto side = [&](std::array<float, 2> q) {
    return (dx * (q[1] - a[1]) - dy * (q[0] - a[0])) / length;
  };
  return side(c) > 0 ? -side(p) : side(p);
}

TEST(Grow, MovesEveryEdgeOutwardByHalfAPixel) {
  const auto vertex = [](float x, float y, float slope) {
    Vertex v;
    v.position = {x, y};
    v.depth = 50;
    // Perspective-correct attributes: 1 / w and u / w are screen-linear.
    v.w = 1 / (1 + slope * (x + 2 * y));
    // uv is stored already multiplied by w, so uv / w gives back x + 2y. At (3, 7) with slope
    // 0.01, w is 1 / 1.17 and uv[0] is 17 / 1.17.
    v.uv = {(x + 2 * y) * v.w, 0};
    v.color = {0.25f, 0.5f, 0.75f, 1};
    v.mode = {5, 6, 7, 8};
    return v;
  };
  const std::array<Vertex, 3> triangles[] = {
      {vertex(0, 0, 0), vertex(10, 0, 0), vertex(0, 10, 0)},
      {vertex(3, 7, 0.01f), vertex(40, 2, 0.01f), vertex(20, 30, 0.01f)},
      {vertex(20, 30, 0), vertex(40, 2, 0), vertex(3, 7, 0)},  // the other winding
  };
  for (const auto& t : triangles) {
    std::vector<Vertex> out;
    grow(out, t);
    ASSERT_EQ(out.size(), 3u);
    for (std::size_t k = 0; k < 3; k++) {
      // Each edge is measured at both of its moved ends, so it has to stay parallel to the old one
      // as well as move out by half a pixel. The attributes are then compared at the moved
      // position, where they must be extrapolated.
      const std::size_t a = k, b = (k + 1) % 3, c = (k + 2) % 3;
      EXPECT_NEAR(outward(out[a].position, t[a].position, t[b].position, t[c].position), 0.5, 1e-4);
      EXPECT_NEAR(outward(out[b].position, t[a].position, t[b].position, t[c].position), 0.5, 1e-4);
      const float x = out[k].position[0], y = out[k].position[1];
      // The slope is recovered from the first vertex. With slope 0 its w is exactly 1, while the
      // sloped triangle starts at (3, 7), where w is below 1.
      const float slope = t[0].w == 1 ? 0 : 0.01f;
      EXPECT_NEAR(1 / out[k].w, 1 + slope * (x + 2 * y), 1e-4);
      EXPECT_NEAR(out[k].uv[0] / out[k].w, x + 2 * y, 1e-3);
      EXPECT_NEAR(out[k].color[1], 0.5f, 1e-6);
      EXPECT_NEAR(out[k].depth, 50, 1e-3);
      EXPECT_EQ(out[k].mode, t[0].mode);
    }
  }
}

TEST(Grow, LimitsSharpCornersAndKeepsTrianglesItWouldDistort) {
  const auto vertex = [](float x, float y, float w) {
    Vertex v;
    v.position = {x, y};
    v.depth = 50;
    v.w = w;
    return v;
  };
  const auto moved = [](const std::array<Vertex, 3>& t) {
    std::vector<Vertex> out;
    grow(out, t);
    EXPECT_EQ(out.size(), 3u);
    return out;
  };
  // Corners from 1 to 40 degrees: no vertex moves more than two pixels.
  for (const double degrees : {1.0, 10.0, 25.0, 29.0, 30.0, 40.0}) {
    SCOPED_TRACE(degrees);
    const double radians = degrees * 3.14159265358979 / 180;
    const std::array<Vertex, 3> sharp = {vertex(0, 0, 1), vertex(100, 0, 1),
                                         vertex(static_cast<float>(100 * std::cos(radians)),
                                                static_cast<float>(100 * std::sin(radians)), 1)};
    const std::vector<Vertex> out = moved(sharp);
    double most = 0;
    for (std::size_t k = 0; k < 3; k++)
      most = std::max(most, std::hypot(double(out[k].position[0]) - sharp[k].position[0],
                                       double(out[k].position[1]) - sharp[k].position[1]));
    // Half a pixel over the sine of half the angle would carry a 10 degree corner about 5.7 pixels
    // out, so the limit must act there. The lower bound shows that a sharp triangle is still grown
    // and not returned as it came.
    EXPECT_LE(most, 2.0 + 1e-5);
    EXPECT_GT(most, 0.5);
  }
  // Above about 29 degrees a corner moves along its bisector by half a pixel over the sine of
  // half its angle, so that both its edges move by half a pixel.
  for (const double degrees : {30.0, 35.0, 41.0, 45.0}) {
    SCOPED_TRACE(degrees);
    const double radians = degrees * 3.14159265358979 / 180;
    const std::array<Vertex, 3> corner = {vertex(0, 0, 1), vertex(100, 0, 1),
                                          vertex(static_cast<float>(100 * std::cos(radians)),
                                                 static_cast<float>(100 * std::sin(radians)), 1)};
    const std::vector<Vertex> out = moved(corner);
    const double dx = out[0].position[0], dy = out[0].position[1];
    // The first vertex starts at the origin, so its new position is also its movement. At 30
    // degrees that is 0.5 / sin(15) = 1.93 pixels, just under the two pixel limit, in direction
    // -165 degrees.
    EXPECT_NEAR(std::hypot(dx, dy), 0.5 / std::sin(radians / 2), 1e-4);
    EXPECT_NEAR(std::atan2(dy, dx), radians / 2 - 3.14159265358979, 1e-4)
        << "away along the bisector";
  }
  // Grown, the first vertex's weight would fall to a third; a little wider, to 0.6.
  const std::array<Vertex, 3> halved = {vertex(0, 0, 0.25f), vertex(1.5f, -3, 0.5f),
                                        vertex(-2.5f, 5.5f, 0.25f)};
  // 1 / w is linear over the screen. It is 4 at the first vertex and would be about 12 half a
  // pixel further out, taking w from 0.25 to about 0.083. All three vertices must then come back
  // unchanged, not just the first.
  EXPECT_EQ(moved(halved), std::vector<Vertex>(halved.begin(), halved.end()));
  const std::array<Vertex, 3> kept = {vertex(0, 0, 0.25f), vertex(1.5f, -2.5f, 0.5f),
                                      vertex(-2.4f, 5.5f, 0.25f)};
  // Here 1 / w rises only from 4 to about 6.7, so w becomes about 0.15, between the two bounds
  // below, and the triangle is grown.
  EXPECT_NE(moved(kept)[0].position, kept[0].position);
  EXPECT_GT(moved(kept)[0].w, 0.125f);
  EXPECT_LT(moved(kept)[0].w, 0.25f * 0.7f);
  // Grown, the second vertex's depth would fall from 4 to under 2.
  std::array<Vertex, 3> deep = {vertex(0, 0, 1), vertex(6, 0, 1), vertex(0, 8, 1)};
  // Depth is 8 - 2x/3 + 3y over this triangle. Grown, the second vertex would move from (6, 0) to
  // (7, -0.5), where the depth is about 1.83.
  deep[0].depth = 8, deep[1].depth = 4, deep[2].depth = 32;
  EXPECT_EQ(moved(deep), std::vector<Vertex>(deep.begin(), deep.end()));
  // These points are almost but not exactly collinear: their cross product is about 0.0005, so a
  // test for an area of exactly zero would not catch them.
  const std::array<Vertex, 3> degenerate = {vertex(0, 0, 1), vertex(5, 5, 1),
                                            vertex(10, 10.0001f, 1)};
  EXPECT_EQ(moved(degenerate), std::vector<Vertex>(degenerate.begin(), degenerate.end()));
}

Vertex at_uv(float x, float y, float u, float v) {
  // Attributes not set here keep the defaults of Vertex, so comparing whole vertices also shows
  // that the strips leave them alone.
  Vertex out;
  out.position = {x, y};
  out.uv = {u, v};
  out.w = 1;
  return out;
}

TEST(Sides, CaptureStripsReachBeyondTheCapturesEdges) {
  const qel_gpu::trace::VramRect capture{512, 0, 320, 240};
  // The page at (448, 0): the capture's left edge is u 64, its right edge u 384.
  const std::array<Vertex, 4> quad = {at_uv(100, 50, 64, 10), at_uv(200, 50, 164, 10),
                                      at_uv(100, 100, 64, 60), at_uv(200, 100, 164, 60)};
  std::vector<Vertex> out;
  // The quad maps one texel to one pixel, so four texels beyond the left edge lead from x 100 to
  // 96 and from u 64 to 60, with y and v kept. Its right side is at u 164, inside the capture, and
  // gets no strip.
  push_capture_sides(out, quad, capture, 4, {448, 0});
  ASSERT_EQ(out.size(), 6u);  // the left edge (2, 0) only
  const std::vector<Vertex> expected = {quad[2],
                                        quad[0],
                                        at_uv(96, 50, 60, 10),
                                        quad[2],
                                        at_uv(96, 50, 60, 10),
                                        at_uv(96, 100, 60, 60)};
  EXPECT_EQ(out, expected);

  // Both edges of a triangle spanning the capture, scaled: two screen pixels a texel.
  const std::array<Vertex, 3> wide = {at_uv(0, 0, 64, 0), at_uv(640, 0, 384, 0),
                                      at_uv(0, 50, 64, 25)};
  out.clear();
  push_capture_sides(out, wide, capture, 3, {448, 0});
  ASSERT_EQ(out.size(), 6u);  // (2, 0) on the left; (0, 1) lies across, (1, 2) is slanted
  // Three texels at two pixels each reach x -6 and u 61. Indices 2 and 5 are the last vertices of
  // the strip's two triangles, both on its outer side.
  EXPECT_EQ(out[2], at_uv(-6, 0, 61, 0));
  EXPECT_EQ(out[5], at_uv(-6, 50, 61, 25));

  out.clear();
  // With u the same at every vertex there is no horizontal scale to extend by, so no strip may
  // appear, although all the vertices lie on the capture's left edge.
  const std::array<Vertex, 3> flat = {at_uv(0, 0, 64, 0), at_uv(10, 0, 64, 0), at_uv(0, 10, 64, 0)};
  push_capture_sides(out, flat, capture, 4, {448, 0});
  EXPECT_TRUE(out.empty());
}

TEST(Sides, FeedbackStripsReachOnePixelPastTheWidening) {
  const qel_gpu::trace::VramRect feedback{0, 0, 320, 240};
  const std::array<Vertex, 4> quad = {at_uv(0.5f, 0.5f, 0, 0), at_uv(320.5f, 0.5f, 320, 0),
                                      at_uv(0.5f, 240.5f, 0, 240), at_uv(320.5f, 240.5f, 320, 240)};
  std::vector<Vertex> out;
  push_feedback_sides(out, quad, feedback, 16);
  ASSERT_EQ(out.size(), 12u);
  // Edge (1, 3) on the right, then (2, 0) on the left.
  const auto moved = [](Vertex v, float x) {
    v.position[0] = x + 0.5f;
    v.uv[0] = x;
    return v;
  };
  const std::vector<Vertex> expected = {
      quad[1], quad[3], moved(quad[3], 337), quad[1], moved(quad[3], 337), moved(quad[1], 337),
      quad[2], quad[0], moved(quad[0], -17), quad[2], moved(quad[0], -17), moved(quad[2], -17)};
  EXPECT_EQ(out, expected);
}

// The cross-check: target pixels (at scale 3) whose centres the emitted triangles cover, as a
// GPU rasterises them (positions on a 1/256 sub-pixel grid, the top-left rule for centres on
// an edge), with the interface shift the draw shader applies.
constexpr int kWidth = 64, kHeight = 48, kScale = 3;

// One counter per target pixel, row by row, 192 to a row. Counting instead of marking lets the
// cross-check tell a pixel drawn twice from one drawn once.
struct Coverage {
  std::vector<int> hits = std::vector<int>(kWidth * kScale * kHeight * kScale);

  void triangle(const Vertex& a, const Vertex& b, const Vertex& c, const Scissor& scissor) {
    const auto target = [](const Vertex& v) {
      const bool shifted = (v.mode[3] & FLAG_ORIGINAL) && !(v.mode[3] & FLAG_LINE);
      // At scale 3 the shift is 1/3, which takes a corner stored as x + 0.5 to target position 3x
      // + 0.5, exactly the centre of target pixel 3x. A rectangle from 2 to 5 runs from 6.5 to
      // 15.5: the top-left rule takes pixel 6 in and leaves 15 out, so it covers 6 to 14, three
      // for each native pixel. Rounding to the grid removes the float error that would otherwise
      // decide these ties.
      const float shift = shifted ? 0.5f - 0.5f / kScale : 0.0f;
      return std::array<std::int64_t, 2>{
          std::llround(double((v.position[0] - shift) * kScale) * 256),
          std::llround(double((v.position[1] - shift) * kScale) * 256)};
    };
    const std::array<std::array<std::int64_t, 2>, 3> p = {target(a), target(b), target(c)};
    const auto edge = [](const std::array<std::int64_t, 2>& from,
                         const std::array<std::int64_t, 2>& to, std::int64_t x, std::int64_t y) {
      // Needs 64 bits: the window is 192 * 256 = 49152 units wide, and the square of that is
      // already past the range of a 32-bit int.
      return (to[0] - from[0]) * (y - from[1]) - (to[1] - from[1]) * (x - from[0]);
    };
    const std::int64_t area = edge(p[0], p[1], p[2][0], p[2][1]);
    if (area == 0) return;
    // Multiplying by the sign makes the inside positive for both windings, so no triangle is
    // culled.
    const std::int64_t sign = area > 0 ? 1 : -1;
    // Within the scissor, the window and the triangle's bounds.
    const auto [min_x, max_x] = std::minmax({p[0][0], p[1][0], p[2][0]});
    const auto [min_y, max_y] = std::minmax({p[0][1], p[1][1], p[2][1]});
    // The scissor is in native pixels and is scaled to target pixels. The bounds of the triangle
    // only save work: the margins of one and two pixels cover the division, which rounds towards
    // zero for negative coordinates, and the edge tests below decide.
    const int x0 = std::max<int>({0, scissor.x * kScale, int(min_x / 256) - 1});
    const int y0 = std::max<int>({0, scissor.y * kScale, int(min_y / 256) - 1});
    const int x1 = std::min<int>(
        {kWidth * kScale, (scissor.x + int(scissor.width)) * kScale, int(max_x / 256) + 2});
    const int y1 = std::min<int>(
        {kHeight * kScale, (scissor.y + int(scissor.height)) * kScale, int(max_y / 256) + 2});
    for (int ty = y0; ty < y1; ty++)
      for (int tx = x0; tx < x1; tx++) {
        const std::int64_t cx = tx * 256 + 128, cy = ty * 256 + 128;
        bool inside = true;
        for (std::size_t k = 0; k < 3 && inside; k++) {
          const auto& from = p[k];
          const auto& to = p[(k + 1) % 3];
          const std::int64_t e = sign * edge(from, to, cx, cy);
          // The inward normal; centres on a left or top edge belong to the triangle.
          const std::int64_t nx = -sign * (to[1] - from[1]), ny = sign * (to[0] - from[0]);
          // y runs downwards, so an inward normal to the right marks a left edge and one straight
          // down a top edge. A centre on the diagonal shared by a rectangle's two triangles
          // therefore counts for exactly one of them, neither twice nor not at all.
          inside = e > 0 || (e == 0 && (nx > 0 || (nx == 0 && ny > 0)));
        }
        if (inside) hits[ty * kWidth * kScale + tx]++;
      }
  }
};

// The primitive stays empty when the core's trace holds none for the command; filled is then still
// valid, row by row.
struct Drawn {
  std::optional<qel_gpu::trace::Primitive> primitive;
  std::vector<bool> filled;  // native pixels of the window
};

// The GPU core draws the command over a cleared window with the given drawing area and offset.
Drawn console(qel_gpu::Gpu& gpu, std::span<const std::uint32_t> command, const ClipRect& area,
              int offset_x, int offset_y) {
  // The window is cleared to zero before each command, so any word that is not zero afterwards was
  // drawn by it. The area's corners are inclusive, and the offsets are cut to 11 bits in two's
  // complement: -4 becomes 0x7FC.
  const std::uint32_t setup[] = {
      0x02000000,
      qel_gpu::xy(0, 0),
      kWidth | kHeight << 16,
      0xE3000000 | static_cast<std::uint32_t>(area.left | area.top << 10),
      0xE4000000 | static_cast<std::uint32_t>(area.right | area.bottom << 10),
      0xE5000000 | (static_cast<std::uint32_t>(offset_x) & 0x7FF) |
          (static_cast<std::uint32_t>(offset_y) & 0x7FF) << 11};
  gpu.write_gp0_words(setup);
  (void)gpu.take_render_trace();
  // The trace of the setup words was taken and dropped just above, so the next one belongs to this
  // command alone.
  gpu.write_gp0_words(command);
  const qel_gpu::trace::Trace trace = gpu.take_render_trace();
  Drawn out;
  for (const auto& op : trace.ops)
    if (const auto* p = std::get_if<qel_gpu::trace::Primitive>(&op)) out.primitive = *p;
  const auto vram = gpu.vram();
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) out.filled.push_back(vram[y * 1024 + x] != 0);
  return out;
}

TEST(CrossCheck, EmittedInterfaceGeometryCoversExactlyTheConsolesPixels) {
  qel_gpu::Gpu gpu;
  gpu.set_trace(true);
  // The fixed seed repeats the same cases from run to run, but uniform_int_distribution may map
  // the same random words differently in another standard library, so a case number names the same
  // geometry only under the same one.
  std::mt19937 random(158);
  const auto between = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  const RenderOptions options;
  const std::vector<qel_gpu::trace::TraceOp> none;
  int drawn = 0, degenerate = 0;
  for (int i = 0; i < 400; i++) {
    const bool line = i % 2 == 1;
    // About a third of the cases use the whole window. The other areas are at least 17 pixels wide
    // and 14 high, since left is at most 20 and right at least 36, top at most 15 and bottom at
    // least 28.
    const ClipRect area = between(0, 2) == 0
                              ? ClipRect{0, 0, kWidth - 1, kHeight - 1}
                              : ClipRect{between(0, 20), between(0, 15), between(36, kWidth - 1),
                                         between(28, kHeight - 1)};
    const int offset_x = between(-4, 4), offset_y = between(-4, 4);
    std::array<Point, 3> p;
    // The range goes past the window on all four sides, so clipping by the drawing area is
    // exercised on each.
    for (Point& q : p) q = {between(-12, kWidth + 8), between(-12, kHeight + 8)};
    switch (between(0, 7)) {
      case 0:  // collinear, or a point
        // Mirrors the first point through the second: (2, 3) and (5, 4) give (8, 5), on the same
        // line. A line command reads only two points, so it is made a point instead.
        p[2] = {2 * p[1].x - p[0].x, 2 * p[1].y - p[0].y};
        if (line) p[1] = p[0];
        degenerate++;
        break;
      case 1:  // upright or level
        if (line)
          p[1].x = p[0].x;
        else
          p[1].y = p[0].y;
        break;
      case 2:  // small
        p[1] = {p[0].x + between(-3, 3), p[0].y + between(-3, 3)};
        p[2] = {p[0].x + between(-3, 3), p[0].y + between(-3, 3)};
        break;
      default:
        break;
    }
    // Opaque, flat and white, so that each filled pixel holds a word other than zero, which is
    // what console() looks for.
    std::vector<std::uint32_t> command = {(line ? 0x40u : 0x20u) << 24 | 0xFFFFFF};
    for (int k = 0; k < (line ? 2 : 3); k++) command.push_back(qel_gpu::xy(p[k].x, p[k].y));
    SCOPED_TRACE(testing::Message()
                 << "case " << i << (line ? " line" : " triangle") << " (" << p[0].x << ", "
                 << p[0].y << ") (" << p[1].x << ", " << p[1].y << ") (" << p[2].x << ", " << p[2].y
                 << ") area " << area.left << "," << area.top << "-" << area.right << ","
                 << area.bottom << " offset " << offset_x << "," << offset_y);
    const Drawn expected = console(gpu, command, area, offset_x, offset_y);
    Coverage coverage;
    if (expected.primitive) {
      // A fresh builder for each case, so its vertices and commands hold this primitive alone and
      // counts cannot carry over. When the core traced no primitive, the counters stay at zero and
      // the core must have filled nothing.
      Builder builder = Builder::create(options, none);
      builder.primitive(*expected.primitive);
      for (const Command& c : builder.commands) {
        const auto* draw = std::get_if<command::Draw>(&c);
        ASSERT_NE(draw, nullptr);
        ASSERT_TRUE(draw->scissor);
        for (std::uint32_t k = draw->first; k + 3 <= draw->end; k += 3)
          coverage.triangle(builder.vertices[k], builder.vertices[k + 1], builder.vertices[k + 2],
                            *draw->scissor);
      }
    }
    bool any = false;
    for (int ty = 0; ty < kHeight * kScale; ty++)
      for (int tx = 0; tx < kWidth * kScale; tx++) {
        // Each native pixel stands for nine target pixels, and all nine must agree with it, so
        // geometry that covers a pixel only in part fails too. Overlap is checked first to give it
        // a message of its own.
        const int hits = coverage.hits[ty * kWidth * kScale + tx];
        const bool filled = expected.filled[(ty / kScale) * kWidth + tx / kScale];
        any |= filled;
        ASSERT_LE(hits, 1) << "target pixel (" << tx << ", " << ty << ") drawn twice";
        ASSERT_EQ(hits == 1, filled) << "target pixel (" << tx << ", " << ty << ")";
      }
    // Counts the cases in which the core filled at least one pixel. Without the bound below, a run
    // in which neither side drew anything would pass.
    drawn += any;
  }
  EXPECT_GT(drawn, 250);  // most cases draw something
  EXPECT_GT(degenerate, 20);
}

}  // namespace
}  // namespace qel_render::enhanced
