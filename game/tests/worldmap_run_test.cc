// The world map entered end to end: the game program booted from a synthetic disc through the
// real runtime, the kernel menu's third line entering mode 3 through the mode kernel, which reads
// and unpacks the kit's overlay from the file the mode's overlay table names; the world map's
// main routine then starts the open map on a kit area read from directory 36, placing the party
// by its saved game, and runs its frame loop; the pad walks the party over block edges, and
// walking on meets an encounter that leaves for battle.
#include <gtest/gtest.h>

#include "worldmap_run.h"

namespace {

using namespace worldmap_run;

// The block numbers whose buffers are held.
std::vector<u32> held_blocks(WorldmapRun& run) {
  std::vector<u32> held;
  for (u32 n = 0; n < kBlockTableEntries; ++n) {
    if (run.word(kTerrainBlocks + 4 * n) != 0) held.push_back(n);
  }
  return held;
}

// Every block held is its block file's.
void expect_blocks_from_files(WorldmapRun& run) {
  const wk::Area& area = run.world().areas[0];
  const std::vector<u32> held = held_blocks(run);
  EXPECT_FALSE(held.empty());
  for (const u32 n : held) {
    Bytes block(wk::kBlockBytes);
    ASSERT_TRUE(run.runtime().memory().read(run.word(kTerrainBlocks + 4 * n), block));
    EXPECT_EQ(block, area.terrain.block(n)) << "block " << n;
  }
}

TEST(WorldmapRun, KernelMenuEntersTheOpenMapOnTheKitArea) {
  WorldmapRun run;
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  for (int n = 0; n < 60; ++n) ASSERT_TRUE(run.frame());
  EXPECT_EQ(run.runtime().services().mode, kWorldmap);
  EXPECT_EQ(run.word(kModeIndex), 1u);
  EXPECT_EQ(run.word(kAreaIndex), 0u);
  EXPECT_EQ(run.runtime().memory().read_u8(kInWorldmap).value_or(0), 1);
  EXPECT_NE(run.word(kActorSlots), 0u);
  // The loop goes on, drawing into both buffers in turn.
  EXPECT_EQ(run.word(kLoopRunning), 1u);
  bool seen[2] = {false, false};
  for (int n = 0; n < 8; ++n) {
    ASSERT_TRUE(run.frame());
    seen[run.word(kBufferIndex) & 1] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1]);
  // Placed where the return record says (whole units), nothing having moved it since.
  EXPECT_EQ(static_cast<s32>(run.word(kPlayerPosition)), kSpot[0] << 12);
  EXPECT_EQ(static_cast<s32>(run.word(kPlayerPosition + 8)), kSpot[1] << 12);
  EXPECT_EQ(run.word(kPlayerHeading) & 0xFFFF, kSpotHeading);
  expect_blocks_from_files(run);
}

// Up held on the pad walks the party across block edges; the blocks read on the way are the
// area's.
TEST(WorldmapRun, WalkUnderThePadReadsTheBlocksAhead) {
  WorldmapRun run;
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  for (int n = 0; n < 60; ++n) ASSERT_TRUE(run.frame());
  const u32 leader = run.word(kActorSlots) + kActorBytes * kLeaderSlot + kActorPosition;
  const s32 x0 = static_cast<s32>(run.word(leader));
  const s32 z0 = static_cast<s32>(run.word(leader + 8));
  const std::vector<u32> before = held_blocks(run);
  run.runtime().services().pads.ports[0].buttons = kPadUp;
  for (int n = 0; n < kWalkFrames; ++n) {
    auto ran = run.frame();
    ASSERT_TRUE(ran) << "frame " << n << ": " << ran.error();
  }
  run.runtime().services().pads.ports[0].buttons = 0;
  for (int n = 0; n < 30; ++n) ASSERT_TRUE(run.frame());
  const s32 dx = (static_cast<s32>(run.word(leader)) - x0) >> 12;
  const s32 dz = (static_cast<s32>(run.word(leader + 8)) - z0) >> 12;
  EXPECT_GT(dx * dx + dz * dz, kBlockUnits * kBlockUnits / 4) << dx << ", " << dz;
  EXPECT_NE(held_blocks(run), before);
  expect_blocks_from_files(run);
}

// Walking on, the encounter timers run out: the world map leaves for a battle through the mode
// switch, which finds no battle mode on this disc and stops there.
TEST(WorldmapRun, WalkingOnMeetsAnEncounterAndLeavesForBattle) {
  WorldmapRun run;
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  run.runtime().services().pads.ports[0].buttons = kPadUp;
  std::string stop;
  for (int n = 0; n < kEncounterFrameLimit && stop.empty(); ++n) {
    if (auto ran = run.frame(); !ran) stop = ran.error();
  }
  EXPECT_EQ(run.runtime().services().mode, kBattle);
  EXPECT_NE(stop.find("battle"), std::string::npos) << stop;
  // The leave kept the map to resume: the flag word's resume bit over mode 1.
  EXPECT_EQ(run.runtime().memory().read_u16(kFlagWord).value_or(0), 0x8001);
}

}  // namespace
