// Coplanar layering: which polygons count as lying over earlier ones of their plane, and how
// far they are lifted.

#include "qel_render/enhanced/diorama/layers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qel_render::enhanced::diorama {
namespace {

// Checks that `Layers::place` lifts a polygon just above earlier ones that share its plane and
// overlap it, and that `CellHasher` mixes words in a fixed way. Polygons go one by one into a
// `Layers` that remembers them, so the order of the calls decides the lifts and a fresh object is
// needed for each independent case. Plane distance is normal · point, and a lift is what must be
// added to the polygon's own distance to reach its new layer.
constexpr float kTolerance = 0.25f, kStep = 1.0f, kCell = 768.0f;
// Faces towards smaller z: a square at z = 100 has plane distance -100, and lifting it raises that
// distance, which brings it nearer.
const Vec3 kFacing{0, 0, -1};

// A square in strip order (corners 0, 1, 2, 3 = top left, top right, bottom left, bottom
// right) in the plane z = depth.
std::vector<Vec3> square(float x, float y, float size, float depth) {
  return {{x, y, depth}, {x + size, y, depth}, {x, y + size, depth}, {x + size, y + size, depth}};
}

struct Placed {
  Vec3 normal;
  std::vector<Vec3> points;
};

// Lifts are measured from each polygon's own plane distance.
void expect_lifts(const std::vector<float>& got, const std::vector<float>& expected,
                  const char* name) {
  // A fatal assertion in a helper leaves only the helper, so the remaining cases of the calling
  // test still run.
  ASSERT_EQ(got.size(), expected.size()) << name;
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], expected[i], 1e-4) << name << " " << i;
}

std::vector<float> lifts(const std::vector<Placed>& polygons, float cell = kCell) {
  // Starts empty on each call, so cases cannot affect one another.
  Layers layers;
  std::vector<float> out;
  for (const Placed& p : polygons)
    out.push_back(layers.place(p.normal, p.points, kTolerance, kStep, cell));
  return out;
}

TEST(Layers, LiftsAPolygonOneStepOverTheHighestEarlierOneOfItsPlaneItOverlaps) {
  const float tilt = 0.003f;     // radians: 512 sin(0.003) rounds to 2, not 0
  const float slight = 0.0005f;  // rounds to the same key
  const Vec3 tilted{std::sin(tilt), 0, -std::cos(tilt)},
      nearly{std::sin(slight), 0, -std::cos(slight)};
  struct Case {
    const char* name;
    std::vector<Placed> polygons;
    std::vector<float> expected;
  };
  // In the second case the squares span 0 to 10, 5 to 15, 12 to 22 and -5 to 2 in x. The fourth
  // meets only the first and gets 1, although layer 2 is already in use elsewhere. In the
  // off-plane case the second square lies 0.125 behind, so it needs 1.125 to end one step above
  // the first. In the last case the bounding boxes overlap by 0.5, and only the line x + y = 20.4
  // parts the triangle from the corner (10, 10), by about 0.28.
  const Case cases[] = {
      {"identical squares stack",
       {{kFacing, square(0, 0, 10, 100)},
        {kFacing, square(0, 0, 10, 100)},
        {kFacing, square(0, 0, 10, 100)}},
       {0, 1, 2}},
      {"one step over the highest overlapped, not over every earlier one",
       {{kFacing, square(0, 0, 10, 100)},
        {kFacing, square(5, 0, 10, 100)},
        {kFacing, square(12, 0, 10, 100)},
        {kFacing, square(-5, 0, 7, 100)}},
       {0, 1, 2, 1}},
      {"squares touching along an edge are apart",
       {{kFacing, square(0, 0, 10, 100)}, {kFacing, square(10, 0, 10, 100)}},
       {0, 0}},
      {"overlapping by less than the tolerance is apart",
       {{kFacing, square(0, 0, 10, 100)}, {kFacing, square(9.8f, 0, 10, 100)}},
       {0, 0}},
      {"side by side apart only along the first axis, outlined in strip order",
       {{kFacing, square(0, 0, 10, 100)}, {kFacing, square(0, 14, 10, 100)}},
       {0, 0}},
      {"half the tolerance off the plane still counts",
       {{kFacing, square(0, 0, 10, 100)}, {kFacing, square(0, 0, 10, 100.125f)}},
       {0, 1 + 0.125f}},
      {"twice the tolerance off the plane does not",
       {{kFacing, square(0, 0, 10, 100)}, {kFacing, square(0, 0, 10, 100.5f)}},
       {0, 0}},
      {"normals apart after rounding never meet",
       {{kFacing, square(0, 0, 10, 100)}, {tilted, square(0, 0, 10, 100)}},
       {0, 0}},
      {"normals equal after rounding do",
       {{kFacing, square(0, 0, 10, 100)}, {nearly, square(0, 0, 10, 100)}},
       {0, 1 - 100 * (1 - std::cos(slight))}},
      {"triangles",
       {{kFacing, {{0, 0, 50}, {10, 0, 50}, {0, 10, 50}}},
        {kFacing, {{1, 1, 50}, {4, 1, 50}, {1, 4, 50}}},
        {kFacing, {{9, 9, 50}, {12, 9, 50}, {9, 12, 50}}}},
       {0, 1, 0}},
      {"parted only by an edge of the later polygon",
       {{kFacing, square(0, 0, 10, 50)},
        {kFacing, {{10.9f, 9.5f, 50}, {9.5f, 10.9f, 50}, {12, 12, 50}}}},
       {0, 0}},
  };
  for (const Case& c : cases) expect_lifts(lifts(c.polygons), c.expected, c.name);
}

// With cells of 4, the squares reach from 0 to 10 and from 7 to 17, so they cover cells 0 to 2 and
// 1 to 4 on each axis. Looking in a polygon's first cell alone would be enough for neither large
// nor offset shapes.
TEST(Layers, FindsEarlierPolygonsAcrossCellsAndBucketEdges) {
  // Cells of 4 units: the squares share only some of their cells; the plane distances 0.24
  // and 0.26 fall into neighbouring buckets.
  expect_lifts(lifts({{kFacing, square(0, 0, 10, 100)}, {kFacing, square(7, 7, 10, 100)}}, 4),
               {0, 1}, "cells");
  // The second plane is already 0.02 above the first, so its lift to 0.24 + 1 is 0.98. Searching
  // only its own bucket would miss the first square and give 0.
  expect_lifts(lifts({{kFacing, square(0, 0, 10, -0.24f)}, {kFacing, square(0, 0, 10, -0.26f)}}),
               {0, 0.98f}, "buckets");
}

TEST(Layers, FewerThanThreePointsGiveNothingAndChangeNothing) {
  Layers layers;
  const std::vector<Vec3> two{{0, 0, 100}, {10, 0, 100}};
  // Two points span no area, so the call returns 0 and stores nothing. After the empty list below,
  // the size is still 1, from the square alone.
  EXPECT_EQ(layers.place(kFacing, two, kTolerance, kStep, kCell), 0.0f);
  EXPECT_EQ(layers.size(), 0u);
  EXPECT_EQ(layers.place(kFacing, square(0, 0, 10, 100), kTolerance, kStep, kCell), 0.0f);
  EXPECT_EQ(layers.place(kFacing, {}, kTolerance, kStep, kCell), 0.0f);
  EXPECT_EQ(layers.size(), 1u);
}

TEST(Layers, APolygonOfBillionsOfCellsIsPlacedApart) {
  Layers layers;
  // The giant square covers this one yet gets 0 rather than 1, because visiting its cells, over
  // 1e27 along each axis, could never finish. The last square still finds this first one and gets
  // 1.
  EXPECT_EQ(layers.place(kFacing, square(0, 0, 10, 100), kTolerance, kStep, kCell), 0.0f);
  EXPECT_EQ(layers.place(kFacing, square(-1e30f, -1e30f, 2e30f, 100), kTolerance, kStep, kCell),
            0.0f);
  EXPECT_EQ(layers.place(kFacing, square(0, 0, 10, 100), kTolerance, kStep, kCell), 1.0f);
}

TEST(CellHasher, FoldsEachWordAndKeysWriteTheArrayLengthFirst) {
  // Multiplication wraps modulo 2^64, and the two shifts make a left rotation by 29, as 29 + 35 =
  // 64.
  const auto fold = [](std::uint64_t h, std::uint64_t w) {
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    return h << 29 | h >> 35;
  };
  CellHasher h;
  h.write(5);
  h.write(7);
  EXPECT_EQ(h.finish(), fold(fold(0, 5), 7));
  std::uint64_t expected = 0;
  // The leading 3 is the length of the normal's array. Its -1 and the final -5 enter as unsigned
  // 32-bit values without sign extension, while the -1 after the array enters as 64 set bits, so
  // the field widths affect the hash.
  for (const std::uint64_t w : {3ull, 0xFFFFFFFFull, 2ull, 512ull, ~0ull, 4ull, 0xFFFFFFFBull})
    expected = fold(expected, w);
  EXPECT_EQ(CellKeyHash{}(CellKey{{-1, 2, 512}, -1, 4, -5}), static_cast<std::size_t>(expected));
}

}  // namespace
}  // namespace qel_render::enhanced::diorama
