// The terrain drawing with the landed triangle hook against the host model of its rules: every
// word of the packet pool and the ordering table, the visibility tables and the packet count,
// for 2,000 seeded cameras over a kit area of 8 x 5 blocks with rough ground, water and every
// cell field; cameras on block edges and by the area's wrap seam, near and far, steep and flat,
// narrow and wide projections, so that full budgets and projection errors come up too.
#include <cstring>
#include <random>
#include <string>

#include "worldmap_ground_fixture.h"

namespace worldmap_ground_test {
namespace {

TEST_F(WorldmapGround, TwoThousandSeededCamerasDrawWhatTheModelDraws) {
  std::mt19937 random(20261229);
  u32 full = 0, empty = 0, edges = 0, failed_first = 0, seam = 0;
  std::vector<u32> pool(kPoolPackets * kPacketWords), ot(kOtEntries);
  for (u32 n = 0; n < 2000; ++n) {
    w.seed_camera(n, random);
    w.start_frame(pool, ot, static_cast<u32>(random()));
    const u32 drawn = w.call(kFrame, kOt, kPool);
    const GroundFrame want = GroundModel(w.area, w.scene, kPool).run(pool, ot);
    SCOPED_TRACE("camera " + std::to_string(n));
    ASSERT_EQ(drawn, want.count);
    ASSERT_EQ(w.word(kPacketCount), want.count);
    for (u32 b = 0; b < 25; ++b)
      ASSERT_EQ(static_cast<s16>(w.word(kVisibleBlocks + 2 * b)), want.blocks[b]) << "block " << b;
    for (u32 q = 0; q < 100; ++q)
      ASSERT_EQ(static_cast<s16>(w.word(kQuarterVisibility + 2 * q)), want.quarters[q])
          << "quarter " << q;
    for (u32 k = 0; k < kOtEntries; ++k)
      ASSERT_EQ(w.word(kOt + 4 * k), want.ot[k]) << "entry " << k;
    for (u32 k = 0; k < pool.size(); ++k)
      ASSERT_EQ(w.word(kPool + 4 * k), want.pool[k]) << "packet " << k / 8 << " word " << k % 8;
    full += want.count >= 2046 ? 1 : 0;
    failed_first += want.failed != 0 ? 1 : 0;
    empty += want.count == 0 ? 1 : 0;
    edges +=
        ((w.scene.target_x >> 12) & 2047) == 0 || ((w.scene.target_z >> 12) & 2047) == 0 ? 1 : 0;
    seam += (w.scene.target_x >> 23) < 2 || (w.scene.target_x >> 23) > s32{kAreaX} - 3 ? 1 : 0;
  }
  // The run reaches what it is meant to: full budgets, frames with nothing drawn, block edges,
  // windows across the seam and cells whose first projection fails.
  EXPECT_GE(full, 50u);
  EXPECT_GE(empty, 5u);
  EXPECT_GE(edges, 300u);
  EXPECT_GE(seam, 300u);
  EXPECT_GE(failed_first, 50u);
}

}  // namespace
}  // namespace worldmap_ground_test
