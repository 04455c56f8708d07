// Ground-plane geometry of a layer: containment, locating, height and the nearest floor point.
#include <cmath>
#include <limits>

#include "field_fixture.h"

namespace qel_core::field {
namespace {

using testing::layer_of;

// The right triangle (0, 0), (100, 0), (0, 100) at height 5, and the same wound the other way.
const Layer kRight = layer_of(
    {{V3{0, 5, 0}, V3{100, 5, 0}, V3{0, 5, 100}}, {V3{0, 5, 0}, V3{0, 5, 100}, V3{100, 5, 0}}});

TEST(LayerContains, EdgesAndCornersAreInsideInEitherWinding) {
  const struct {
    float x, z;
    bool inside;
  } cases[] = {
      {10, 10, true},      {50, 50, true},      {0, 0, true},
      {100, 0, true},      {0, 40, true},       {50.5f, 50.5f, false},
      {-0.01f, 10, false}, {10, -0.01f, false}, {101, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.z));
    EXPECT_EQ(kRight.contains(0, c.x, c.z), c.inside);
    EXPECT_EQ(kRight.contains(1, c.x, c.z), c.inside);
  }
}

TEST(LayerLocate, APointOnASharedEdgeIsInTheLowerIndex) {
  // A square cut along its diagonal; (50, 50) lies on the cut.
  const Layer square = layer_of({{V3{100, 0, 0}, V3{100, 0, 100}, V3{0, 0, 100}},
                                 {V3{0, 0, 0}, V3{100, 0, 0}, V3{0, 0, 100}}});
  EXPECT_EQ(square.locate(50, 50), 0u);
  EXPECT_EQ(square.locate(10, 10), 1u);
  EXPECT_EQ(square.locate(90, 90), 0u);
  EXPECT_FALSE(square.locate(150, 50));
}

TEST(LayerHeight, FollowsTheTrianglesPlaneAndFallsBackOnAVerticalOne) {
  // y rises (grows smaller) by 1 per unit of x and by 2 per unit of z.
  const Layer slope = layer_of(
      {{V3{0, 10, 0}, V3{10, 0, 0}, V3{0, -10, 10}}, {V3{0, 7, 0}, V3{0, 9, 10}, V3{0, 3, 20}}});
  EXPECT_FLOAT_EQ(slope.height(0, 2, 3), 10 - 2 - 6);
  EXPECT_FLOAT_EQ(slope.height(0, 20, -5), 10 - 20 + 10);
  EXPECT_EQ(slope.height(1, 4, 4), 7.0f);
}

TEST(LayerCorners, AreInVertexOrderAndTheCentroidIsTheirMean) {
  const Layer l = layer_of({{V3{0, 3, 0}, V3{30, 6, 0}, V3{0, 9, 60}}});
  EXPECT_EQ(l.corners(0), (std::array<V3, 3>{V3{0, 3, 0}, V3{30, 6, 0}, V3{0, 9, 60}}));
  const V3 c = l.centroid(0);
  EXPECT_FLOAT_EQ(c.x, 10);
  EXPECT_FLOAT_EQ(c.y, 6);
  EXPECT_FLOAT_EQ(c.z, 20);
}

TEST(LayerNearest, OutsideASingleTriangleLandsTwoPercentInsideTowardTheCentroid) {
  const Layer one = layer_of({{V3{0, 5, 0}, V3{100, 5, 0}, V3{0, 5, 100}}});
  // Below side (0, 0)-(100, 0): the side point (50, 0) moves 2% toward (33.3, 33.3).
  auto hit = one.nearest(50, -10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->first, 0u);
  EXPECT_FLOAT_EQ(hit->second.x, 50 - 16.666667f * 0.02f);
  EXPECT_FLOAT_EQ(hit->second.z, 33.333334f * 0.02f);
  EXPECT_FLOAT_EQ(hit->second.y, 5);
  EXPECT_TRUE(one.contains(0, hit->second.x, hit->second.z));
  // Past a corner: the corner itself moves.
  hit = one.nearest(-10, -10);
  ASSERT_TRUE(hit);
  EXPECT_FLOAT_EQ(hit->second.x, 33.333334f * 0.02f);
  EXPECT_FLOAT_EQ(hit->second.z, 33.333334f * 0.02f);
}

TEST(LayerNearest, InsideAnswersThePointOnTheFloorAndTiesKeepTheEarlierTriangle) {
  const Layer slope = layer_of({{V3{0, 10, 0}, V3{10, 0, 0}, V3{0, -10, 10}}});
  const auto inside = slope.nearest(2, 3);
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->second, (V3{2, slope.height(0, 2, 3), 3}));

  // Two triangles mirrored about x = 0, a point straddling them at equal distance.
  const Layer two = layer_of({{V3{-30, 0, 0}, V3{-10, 0, 0}, V3{-10, 0, 20}},
                              {V3{10, 0, 0}, V3{30, 0, 0}, V3{10, 0, 20}}});
  EXPECT_EQ(two.nearest(0, 5)->first, 0u);
  EXPECT_EQ(two.nearest(0.5f, 5)->first, 1u);
  EXPECT_FALSE(Layer{}.nearest(0, 0));
}

}  // namespace
}  // namespace qel_core::field
