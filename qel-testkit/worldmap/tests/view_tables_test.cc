#include "qel_testkit/worldmap/view_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qel_testkit::worldmap {
namespace {

using V = ViewVector;

V cross(const V& a, const V& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The four planes as the terrain's cull derives and tests them: left and right with x and z,
// top and bottom with y and z; a point is inside a plane when its product is not negative.
struct Plane {
  V normal;
  bool side;  // true: tested with x and z
  std::int64_t at(const V& p) const {
    return side ? std::int64_t{normal.x} * p.x + std::int64_t{normal.z} * p.z
                : std::int64_t{normal.y} * p.y + std::int64_t{normal.z} * p.z;
  }
};

TEST(ViewTables, TheCullPlanesPassThroughThePicturesEdgesAndFaceItsCentre) {
  const ViewTables& t = view_tables();
  const std::array<Plane, 4> planes{
      Plane{cross(t.edges[0], t.axis_y), true}, Plane{cross(t.axis_y, t.edges[1]), true},
      Plane{cross(t.edges[2], t.axis_x), false}, Plane{cross(t.axis_x, t.edges[3]), false}};
  // Points on the picture's right, left, top and bottom edge at the projection distance, and
  // twice as far: its top line 140 above the ground's centre line, its bottom 96 below the
  // flight's.
  for (const std::int32_t scale : {1, 2}) {
    const std::int32_t d = 256 * scale;
    const std::array<V, 4> on_edge{V{160 * scale, 37, d}, V{-160 * scale, -50, d},
                                   V{-90, -140 * scale, d}, V{120, 96 * scale, d}};
    for (std::size_t p = 0; p < 4; ++p) {
      SCOPED_TRACE(p);
      EXPECT_EQ(planes[p].at(on_edge[p]), 0);
      EXPECT_GT(planes[p].at(V{0, 0, d}), 0) << "the centre is inside";
      // Just past the edge is outside.
      const std::array<V, 4> outward{V{2, 0, 0}, V{-2, 0, 0}, V{0, -2, 0}, V{0, 2, 0}};
      const V past{on_edge[p].x + outward[p].x, on_edge[p].y + outward[p].y, d};
      EXPECT_LT(planes[p].at(past), 0);
    }
  }
  for (const Plane& p : planes) {
    for (const std::int32_t c : {p.normal.x, p.normal.y, p.normal.z}) EXPECT_LE(std::abs(c), 32767);
  }
}

TEST(ViewTables, EachCameraQuarterKeepsItselfAndItsEightNeighboursDrawn) {
  const ViewTables& t = view_tables();
  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE(v);
    int kept = 0;
    for (int n = 0; n < 100; ++n) {
      const std::int16_t e = t.always_visible[static_cast<std::size_t>(100 * v + n)];
      EXPECT_TRUE(e == 0 || e == 1);
      kept += e;
    }
    EXPECT_EQ(kept, 9);
    // The centre block's quarter v is the camera's.
    EXPECT_EQ(t.always_visible[static_cast<std::size_t>(100 * v + 4 * 12 + v)], 1);
    EXPECT_EQ(t.always_visible[static_cast<std::size_t>(100 * v)], 0) << "the far corner";
  }
  // In the x half of its block the camera's neighbour to the right lies in block 13's quarter 0.
  EXPECT_EQ(t.always_visible[4 * 13], 0);
  EXPECT_EQ(t.always_visible[100 + 4 * 13], 1);
  // In the z half, the block below (window row 3) has its first row of quarters kept.
  EXPECT_EQ(t.always_visible[4 * 17], 0);
  EXPECT_EQ(t.always_visible[200 + 4 * 17], 1);
}

TEST(ViewTables, TheRunsHoldTheTablesAtTheirAddresses) {
  const ViewTables& t = view_tables();
  const auto runs = t.runs();
  ASSERT_EQ(runs.size(), 9u);
  const auto word = [](const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                     static_cast<std::uint32_t>(b[at + 3]) << 24);
  };
  const auto half = [](const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
  };
  EXPECT_EQ(runs[0].first, ViewTables::kCullAxisY);
  EXPECT_EQ(runs[0].second.size(), 16u);
  EXPECT_EQ(word(runs[0].second, 4), t.axis_y.y);
  EXPECT_EQ(runs[2].first, ViewTables::kCullEdges);
  ASSERT_EQ(runs[2].second.size(), 64u);
  EXPECT_EQ(word(runs[2].second, 16 * 3 + 4), t.edges[3].y);
  EXPECT_EQ(word(runs[2].second, 16 * 3 + 12), 0);
  EXPECT_EQ(runs[3].first, ViewTables::kAlwaysVisibleQuarters);
  ASSERT_EQ(runs[3].second.size(), 800u);
  EXPECT_EQ(half(runs[3].second, 2 * (100 + 4 * 13)), 1);
  EXPECT_EQ(runs[4].first, ViewTables::kOrbitDistances);
  EXPECT_EQ(word(runs[4].second, 12), t.orbit_distances[3]);
  EXPECT_EQ(runs[8].first, ViewTables::kFlightMargins);
  EXPECT_EQ(half(runs[8].second, 6), t.flight_margins[3]);
  // The tables lie apart.
  for (std::size_t i = 0; i < runs.size(); ++i)
    for (std::size_t j = i + 1; j < runs.size(); ++j) {
      const auto a = runs[i].first, b = runs[j].first;
      EXPECT_TRUE(a + runs[i].second.size() <= b || b + runs[j].second.size() <= a)
          << i << " " << j;
    }
}

}  // namespace
}  // namespace qel_testkit::worldmap
