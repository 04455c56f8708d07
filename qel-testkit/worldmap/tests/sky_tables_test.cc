/*
 * Checks the sky's four bands and the two-quad horizon strip, first as geometry and then as bytes.
 * The geometry test projects corners onto the picture to show that the quads reach past its edges,
 * and compares raw coordinates to show that they meet without gaps. The byte test decodes the two
 * runs and compares them with the same corners.
 */
#include "qel_testkit/worldmap/sky_tables.h"

#include <gtest/gtest.h>

namespace qel_testkit::worldmap {
namespace {

// Where a corner lands on the 320 x 216 picture of a camera at the origin looking ahead, at
// the world map's projection distance of 256.
struct Screen {
  double x, y;
};
// The centre of the picture is (160, 108) and y grows downward. A corner at x = 100, z = 256 lands
// at 160 + 100 = 260 across; z must not be zero.
Screen project(const Corner& c) { return {160 + 256.0 * c.x / c.z, 108 + 256.0 * c.y / c.z}; }

// Corner order matters to the callers, which take corner 0 as top left and corner 2 as bottom left
// when they compare neighbouring quads.
void expect_upright(const QuadCorners& q) {
  // Top left, top right, bottom left, bottom right, on one plane facing the camera.
  EXPECT_LT(q[0].x, q[1].x);
  EXPECT_EQ(q[0].y, q[1].y);
  EXPECT_LT(q[0].y, q[2].y);
  EXPECT_EQ(q[2].x, q[0].x);
  EXPECT_EQ(q[3].x, q[1].x);
  EXPECT_EQ(q[3].y, q[2].y);
  for (const Corner& c : q) EXPECT_EQ(c.z, q[0].z);
}

TEST(SkyTables, TheBandsStackUpFromTheHorizonBehindTheStripAndTheStripSpansTheView) {
  const SkyTables& t = sky_tables();
  for (std::size_t b = 0; b < 4; ++b) {
    SCOPED_TRACE(b);
    expect_upright(t.bands[b]);
    EXPECT_GT(t.bands[b][0].z, t.horizon[0][0].z) << "behind the strip";
    if (b > 0) {
      // The bottom edge must equal the top edge of the band beneath exactly, as any difference
      // would leave a gap or an overlap.
      EXPECT_EQ(t.bands[b][2].y, t.bands[b - 1][0].y) << "on the band below";
    }
    // Reaching past 0 on the left and 320 on the right means no side edge of a band shows in the
    // picture.
    EXPECT_LT(project(t.bands[b][0]).x, 0);
    EXPECT_GT(project(t.bands[b][1]).x, 320);
  }
  EXPECT_GT(t.bands[0][2].y, 0) << "the lowest band reaches below the horizon";
  EXPECT_LT(project(t.bands[3][0]).y, 0) << "the highest leaves the picture at the top";
  for (const QuadCorners& q : t.horizon) expect_upright(q);
  EXPECT_EQ(t.horizon[0][1].x, t.horizon[1][0].x) << "side by side";
  EXPECT_EQ(t.horizon[0][2].y, 0) << "standing on the horizon";
  EXPECT_LT(project(t.horizon[0][0]).x, 0);
  EXPECT_GT(project(t.horizon[1][1]).x, 320);
}

TEST(SkyTables, TheRunsHoldEachQuadsCornersAsSvectorsAtTheTablesAddresses) {
  const SkyTables& t = sky_tables();
  const auto runs = t.runs();
  ASSERT_EQ(runs.size(), 2u);
  // Decodes corner i from its 8 bytes as four signed halfwords, the last being padding expected to
  // be zero. Band 2's corner 3 is number 4 * 2 + 3 = 11 and starts at byte 88.
  const auto corner = [](const std::vector<std::uint8_t>& b, std::size_t i) {
    const auto h = [&](std::size_t at) {
      return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
    };
    return std::array{h(8 * i), h(8 * i + 2), h(8 * i + 4), h(8 * i + 6)};
  };
  EXPECT_EQ(runs[0].first, SkyTables::kSkyBandCorners);
  // Four bands of four corners at 8 bytes each make 128; the two strip quads make 64.
  ASSERT_EQ(runs[0].second.size(), 128u);
  EXPECT_EQ(runs[1].first, SkyTables::kHorizonCorners);
  ASSERT_EQ(runs[1].second.size(), 64u);
  for (std::size_t b = 0; b < 4; ++b) {
    for (std::size_t v = 0; v < 4; ++v) {
      const Corner& c = t.bands[b][v];
      EXPECT_EQ(corner(runs[0].second, 4 * b + v), (std::array<std::int16_t, 4>{c.x, c.y, c.z, 0}))
          << b << v;
    }
  }
  for (std::size_t j = 0; j < 2; ++j) {
    for (std::size_t v = 0; v < 4; ++v) {
      const Corner& c = t.horizon[j][v];
      EXPECT_EQ(corner(runs[1].second, 4 * j + v), (std::array<std::int16_t, 4>{c.x, c.y, c.z, 0}))
          << j << v;
    }
  }
}

}  // namespace
}  // namespace qel_testkit::worldmap
