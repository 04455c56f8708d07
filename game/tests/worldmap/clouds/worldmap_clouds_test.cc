// The clouds' records: the scatter's places, heights and velocities from the shared generator
// in its order, the drift's wrap on the 8,192-unit field, and the release's order.
#include <vector>

#include "worldmap_clouds_fixture.h"

namespace worldmap_clouds_test {
namespace {

// The game's C library generator: seed * 1103515245 + 12345, the value bits 16 to 30.
struct Generator {
  u32 seed;
  s32 next() {
    // The product must wrap at 32 bits, which unsigned arithmetic guarantees.
    seed = seed * 1103515245u + 12345u;
    return static_cast<s32>((seed >> 16) & 0x7FFF);
  }
};

// Replays the generator beside the module, so a draw that is added, dropped or moved changes a
// later value or the final seed.
TEST_F(WorldmapClouds, TheScatterPlacesFivePointsPerCellWithHeightsThenVelocitiesInDrawOrder) {
  constexpr u32 kSeed = 0x1234ABCD;
  w.set(kRandSeed, kSeed);
  w.call(kScatter);
  // Positions first, then velocities, both from the heap's start end.
  const auto calls = w.heap_calls();
  // Two blocks for 80 clouds: 16 bytes a position makes 1280, 8 bytes a velocity makes 640.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].kind, 1u);
  EXPECT_EQ(calls[0].a, 1280u);
  EXPECT_EQ(calls[0].b, 0u);
  EXPECT_EQ(calls[1].kind, 1u);
  EXPECT_EQ(calls[1].a, 640u);
  EXPECT_EQ(calls[1].b, 0u);
  EXPECT_EQ(w.word(kPositions), calls[0].c);
  EXPECT_EQ(w.word(kVelocities), calls[1].c);
  const u32 p = calls[0].c, v = calls[1].c;
  Generator g{kSeed};
  const auto& t = kit::cloud_tables();
  std::vector<s32> heights;
  // All 80 heights are drawn before any velocity, so they are collected first. The top five of the
  // 15 bits give 0 to 31, hence 512 to 760 units, negated.
  for (u32 k = 0; k < kClouds; ++k) heights.push_back(-(512 + 8 * ((g.next() >> 10) & 31)) * 4096);
  for (u32 k = 0; k < kClouds; ++k) {
    SCOPED_TRACE(k);
    // Sixteen cells in four rows of four. Cloud 37 is point 2 of cell 7, in row 1, column 3, so
    // its x starts from 6144 units.
    const u32 cell = k / 5, row = cell / 4, column = cell % 4, point = k % 5;
    const u32 r = p + 16 * k;
    EXPECT_EQ(w.sword(r), s32(column * 2048 + t.points[point][0]) * 4096);
    EXPECT_EQ(w.sword(r + 4), heights[k]);
    EXPECT_EQ(w.sword(r + 8), s32(row * 2048 + t.points[point][1]) * 4096);
    EXPECT_GE(w.sword(r + 4), -760 * 4096);
    EXPECT_LE(w.sword(r + 4), -512 * 4096);
    // The speed must be drawn before the variant. With the heights that makes 80 + 2 * 80 = 240
    // draws.
    const s32 speed = (g.next() & 3) + 1;
    const s32 variant = g.next() & 1;
    // Both steps scale with the speed, 1 to 4, so every cloud drifts in the same direction. The
    // largest, 14188, still fits the signed halfword.
    EXPECT_EQ(w.shalf(v + 8 * k), 3547 * speed);
    EXPECT_EQ(w.shalf(v + 8 * k + 2), variant);
    EXPECT_EQ(w.shalf(v + 8 * k + 4), -2048 * speed);
  }
  // Exactly 240 draws were made.
  EXPECT_EQ(w.word(kRandSeed), g.seed);
}

TEST_F(WorldmapClouds, TheDriftWrapsBothAxesOnTheField) {
  // The first case passes the upper end: 0x1FFFFFF + 3547 - 0x2000000 = 3546. The third passes the
  // lower one: 1000 - 8192 is negative, so the field's width is added.
  struct Case {
    s32 x, z, step_x, step_z, want_x, want_z;
  } cases[] = {
      {0x1FFFFFF, 0x1000000, 3547, -2048, 3546, 0x1000000 - 2048},
      {0x1FFFFFF - 3547, 2048, 3547, -2048, 0x1FFFFFF, 0},  // reaching either end stays
      {100, 1000, 3547 * 4, -2048 * 4, 100 + 3547 * 4, 1000 - 8192 + 0x2000000},
      {0, 0x1FFFFFF, 3547 * 2, -2048 * 2, 7094, 0x1FFFFFF - 4096},
  };
  constexpr u32 kP = 0x80071000, kV = 0x80072000;
  w.set(kPositions, kP);
  w.set(kVelocities, kV);
  for (u32 k = 0; k < kClouds; ++k) {
    const Case& c = cases[k % std::size(cases)];
    w.set(kP + 16 * k, static_cast<u32>(c.x));
    // The height and the fourth word differ in each record, so a move that writes or swaps them is
    // caught below.
    w.set(kP + 16 * k + 4, 0xFFE00000 - k);
    w.set(kP + 16 * k + 8, static_cast<u32>(c.z));
    w.set(kP + 16 * k + 12, 0x5A5A0000 + k);
    w.set_half(kV + 8 * k, static_cast<u16>(c.step_x));
    w.set_half(kV + 8 * k + 2, static_cast<u16>(k & 1));
    w.set_half(kV + 8 * k + 4, static_cast<u16>(c.step_z));
  }
  w.call(kMove);
  for (u32 k = 0; k < kClouds; ++k) {
    SCOPED_TRACE(k);
    const Case& c = cases[k % std::size(cases)];
    EXPECT_EQ(w.sword(kP + 16 * k), c.want_x);
    EXPECT_EQ(w.sword(kP + 16 * k + 8), c.want_z);
    EXPECT_EQ(w.word(kP + 16 * k + 4), 0xFFE00000 - k);
    EXPECT_EQ(w.word(kP + 16 * k + 12), 0x5A5A0000 + k);
  }
}

TEST_F(WorldmapClouds, TheFreeReleasesTheVelocitiesThenThePositions) {
  w.set(kPositions, 0x80071000);
  w.set(kVelocities, 0x80072000);
  w.call(kFree);
  // The whole log is compared, so an extra heap call fails the test as surely as a wrong order.
  EXPECT_EQ(w.heap_calls(), (std::vector<HeapCall>{{2, 0x80072000, 0, 0}, {2, 0x80071000, 0, 0}}));
}

}  // namespace
}  // namespace worldmap_clouds_test
