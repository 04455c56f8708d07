/*
 * Checks the cloud geometry twice: first the relations between the far quads, near quads and
 * points, then the byte runs serialised from those same tables. The second test reads chosen
 * fields back out of the bytes, so stride, field offset and address are tested together. Each
 * run's size is asserted before it is indexed, because the byte readers do no bounds check.
 */
#include "qel_testkit/worldmap/cloud_tables.h"

#include <gtest/gtest.h>

namespace qel_testkit::worldmap {
namespace {

std::int32_t word(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The top byte is widened to unsigned before the shift, since a byte of 0x80 or more shifted by
  // 24 would overflow a signed int.
  return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                   static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::int16_t half(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}

TEST(CloudTables, TheNearQuadsTileEachFarLayerAndThePointsLieInTheirCell) {
  const CloudTables& t = cloud_tables();
  for (std::size_t layer = 0; layer < 3; ++layer) {
    SCOPED_TRACE(layer);
    const QuadCorners& f = t.far[layer];
    // Vertex order 0 to 3: (x, z), (x + side, z), (x, z - side), (x + side, z - side).
    EXPECT_EQ(f[1].x - f[0].x, 384);
    EXPECT_EQ(f[0].z - f[2].z, 384);
    EXPECT_EQ(f[0].y, -8 * static_cast<int>(layer)) << "each layer 8 units above the last";
    for (std::size_t q = 0; q < 4; ++q) {
      // Bit 0 of q picks the column and bit 1 the row: q = 3 starts 192 further in x and 192 lower
      // in z, so its corner 3 meets the far quad's corner 3.
      const QuadCorners& n = t.near[4 * layer + q];
      EXPECT_EQ(n[0].x, f[0].x + 192 * static_cast<int>(q & 1));
      EXPECT_EQ(n[0].z, f[0].z - 192 * static_cast<int>(q >> 1));
      EXPECT_EQ(n[3].x - n[0].x, 192);
      EXPECT_EQ(n[0].z - n[3].z, 192);
      for (const Corner& c : n) EXPECT_EQ(c.y, f[0].y);
    }
  }
  for (const auto& p : t.points) {
    EXPECT_GE(p[0], 0);
    EXPECT_LT(p[0], 2048);
    EXPECT_GE(p[1], 0);
    EXPECT_LT(p[1], 2048);
  }
}

TEST(CloudTables, TheRunsHoldTheTablesAtTheirAddresses) {
  const CloudTables& t = cloud_tables();
  const auto runs = t.runs();
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].first, CloudTables::kTemplatePoints);
  ASSERT_EQ(runs[0].second.size(), 80u);
  for (std::size_t k = 0; k < 5; ++k) {
    // A point takes 16 bytes, its first coordinate at 0 and its second at 8; five points make the
    // 80 bytes.
    EXPECT_EQ(word(runs[0].second, 16 * k), t.points[k][0]);
    EXPECT_EQ(word(runs[0].second, 16 * k + 8), t.points[k][1]);
  }
  EXPECT_EQ(runs[1].first, CloudTables::kFarCorners);
  ASSERT_EQ(runs[1].second.size(), 96u);
  // Corners are 8 bytes with z at 4, and corner 5 is 4 * 1 + 1: layer 1, corner 1.
  EXPECT_EQ(half(runs[1].second, 8 * 5 + 4), t.far[1][1].z);
  EXPECT_EQ(runs[2].first, CloudTables::kNearCorners);
  ASSERT_EQ(runs[2].second.size(), 384u);
  // Corner 47 is 4 * 11 + 3, the last of 48, so a wrong stride anywhere before it shows here.
  EXPECT_EQ(half(runs[2].second, 8 * 47), t.near[11][3].x);
  EXPECT_EQ(runs[3].first, CloudTables::kTextureOrigins);
  ASSERT_EQ(runs[3].second.size(), 16u);
  EXPECT_EQ(static_cast<std::uint16_t>(half(runs[3].second, 2 * 5)), t.origins[5]);
}

}  // namespace
}  // namespace qel_testkit::worldmap
