#include "qel_testkit/worldmap/terrain_tables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qel_testkit::worldmap {
namespace terrain_tables_test {
namespace {

constexpr std::int64_t kFineSpan = 65536;

// Which side of shape i's line a fine point lies on, as the layer query decides it.
std::int64_t side(const TerrainTables& t, std::size_t i, std::int64_t px, std::int64_t pz) {
  const PlaneVector& p = t.split_points[i];
  const PlaneVector& n = t.split_normals[i];
  return (((px - p.x) * n.x) >> 12) + (((pz - p.z) * n.z) >> 12);
}

TEST(TerrainTables, EveryShapesLineCutsItsCellAndItsSlideRunsAlongTheLine) {
  const TerrainTables& t = terrain_tables();
  for (std::size_t i = 0; i < 16; ++i) {
    const PlaneVector& n = t.split_normals[i];
    const PlaneVector& v = t.slope_normals[i];
    EXPECT_NEAR(std::hypot(n.x, n.z), 4096, 2) << i;
    EXPECT_NEAR(std::hypot(v.x, v.z), 4096, 2) << i;
    EXPECT_EQ(static_cast<std::int64_t>(n.x) * v.x + static_cast<std::int64_t>(n.z) * v.z, 0) << i;
    // Some corner of the cell lies on each side: both layers are really there.
    bool front = false, back = false;
    for (const std::int64_t px : {std::int64_t{0}, kFineSpan - 1}) {
      for (const std::int64_t pz : {std::int64_t{0}, kFineSpan - 1}) {
        (side(t, i, px, pz) > 0 ? front : back) = true;
      }
    }
    EXPECT_TRUE(front && back) << i;
  }
  // No two shapes cut the cell alike.
  for (std::size_t i = 0; i < 16; ++i) {
    for (std::size_t j = i + 1; j < 16; ++j) {
      EXPECT_FALSE(t.split_points[i].x == t.split_points[j].x &&
                   t.split_normals[i].x == t.split_normals[j].x &&
                   t.split_normals[i].z == t.split_normals[j].z)
          << i << " " << j;
    }
  }
}

TEST(TerrainTables, TheDiagonalNormalsPickTheTriangleOnTheSplitsSide) {
  const TerrainTables& t = terrain_tables();
  const PlaneVector clear = t.diagonal_normals[0], set = t.diagonal_normals[1];
  for (std::int64_t pz = 0; pz < kFineSpan; pz += 1021) {
    for (std::int64_t px = 0; px < kFineSpan; px += 997) {
      // Split set: the cut runs from the low corner to the far one; the first triangle is the
      // one toward the far z corner.
      EXPECT_EQ(px * set.x - pz * set.z<0, pz> px) << px << ", " << pz;
      // Split clear: from the far x corner to the far z corner; the first is the low corner's.
      EXPECT_EQ(clear.x * (px - kFineSpan) - pz * clear.z < 0, px + pz < kFineSpan)
          << px << ", " << pz;
    }
  }
}

TEST(TerrainTables, WalkingKeepsOffDeepWaterAndPeaksAndFlightOnlyOffPeaks) {
  const TerrainTables& t = terrain_tables();
  for (std::int32_t layer = 0; layer < 8; ++layer) {
    EXPECT_FALSE(t.passable(0, layer)) << layer;
    EXPECT_EQ(t.passable(1, layer), layer <= 4) << layer;
    EXPECT_EQ(t.passable(7, layer), layer != 7) << layer;
  }
  // The vehicles differ from walking and from each other.
  EXPECT_FALSE(t.passable(2, 1));
  EXPECT_TRUE(t.passable(5, 6));
  EXPECT_FALSE(t.passable(5, 0));
}

}  // namespace
}  // namespace terrain_tables_test
}  // namespace qel_testkit::worldmap
