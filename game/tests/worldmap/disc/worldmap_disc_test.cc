// The terrain grid and read stream end to end on the real CD drive: a kit world's area reset,
// its centre in by the end of the area start's wait and every block by the drain; a walk across
// row, column and diagonal edges that keeps every held buffer its block's first 1,808 bytes and
// costs one seek a straight edge; and a lid opened in the middle of a list, waited for and
// recovered from.
#include "worldmap_disc.h"

#include <gtest/gtest.h>

#include <set>

namespace worldmap_disc_test {
namespace {

constexpr s32 kUnit = 4096;

class WorldmapDisc : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto started = world.start();
    ASSERT_TRUE(started) << started.error();
  }
  u32 word(u32 address) { return world.disc.word(address); }
  std::int16_t grid_cell(u32 k) { return static_cast<std::int16_t>(word(L::kTerrainGrid + 2 * k)); }
  std::vector<u32> centre_blocks() {
    std::vector<u32> out;
    for (u32 r = 3; r <= 5; ++r) {
      for (u32 c = 3; c <= 5; ++c) out.push_back(static_cast<u32>(grid_cell(9 * r + c)));
    }
    return out;
  }
  void expect_every_buffer_its_block(const std::string& when) {
    const auto held = world.check_buffers();
    EXPECT_EQ(held.count, 81u) << when;
    EXPECT_TRUE(held.wrong.empty()) << when << ": " << held.wrong.size() << " blocks differ";
    EXPECT_EQ(world.disc.run(kCountQueued).value_or(99), 0u) << when;
  }

  WorldDisc world;
};

TEST_F(WorldmapDisc, TheResetHasTheCentreInByTheStartsWaitAndEveryBlockByTheDrain) {
  ASSERT_TRUE(world.reset(5000 * kUnit, 300 * kUnit));
  const auto centre = world.check_buffers(centre_blocks());
  EXPECT_EQ(centre.count, 9u);
  EXPECT_TRUE(centre.wrong.empty());
  EXPECT_EQ(world.disc.run(kCountQueued).value_or(99), 1u);
  ASSERT_TRUE(world.drain());
  expect_every_buffer_its_block("after the drain");
  // The last block read was the second list's highest sector; its tail went to the drain buffer.
  std::set<u32> rest;
  for (u32 k = 0; k < 81; ++k) rest.insert(static_cast<u32>(grid_cell(k)));
  for (const u32 b : centre_blocks()) rest.erase(b);
  const Bytes sector = world.area().terrain.block_sector(*rest.rbegin());
  EXPECT_EQ(world.disc.bytes(word(L::kDrainBuffer), 240),
            Bytes(sector.begin() + 1808, sector.end()));
  EXPECT_EQ(word(L::kReadErrorCount), 0u);
}

TEST_F(WorldmapDisc, WalkingAcrossEdgesKeepsEveryHeldBufferItsBlockAndAStraightEdgeCostsOneSeek) {
  // The middle of block (1, 0): the grid wraps both ways, so each edge's run of sectors has a
  // gap around the wrap, which the drive reads through.
  ASSERT_TRUE(world.reset(kSpan + kSpan / 2, kSpan / 2));
  ASSERT_TRUE(world.drain());
  world.take_commands();
  struct Step {
    const char* name;
    s32 dx, dz;
    u32 crossed;
  };
  const Step route[] = {
      {"+x, a column", kSpan, 0, 8},        {"+z, a row", 0, kSpan, 2},
      {"-x, inside", -kSpan, 0, 0},         {"-x, a column", -kSpan, 0, 4},
      {"-z, inside", 0, -kSpan, 0},         {"-z, a row", 0, -kSpan, 1},
      {"+x +z, inside", kSpan, kSpan, 0},   {"+x +z, a diagonal", kSpan, kSpan, 10},
      {"-x -z, inside", -kSpan, -kSpan, 0}, {"-x -z, a diagonal", -kSpan, -kSpan, 5},
  };
  for (const Step& s : route) {
    const auto crossed = world.move(s.dx, s.dz);
    ASSERT_TRUE(crossed) << s.name;
    EXPECT_EQ(*crossed, s.crossed) << s.name;
    ASSERT_TRUE(world.drain()) << s.name;
    const auto commands = world.take_commands();
    if (s.crossed == 1 || s.crossed == 2 || s.crossed == 4 || s.crossed == 8) {
      EXPECT_EQ(WorldDisc::setlocs(commands), 1u) << s.name;
    } else if (s.crossed == 0) {
      EXPECT_TRUE(commands.empty()) << s.name;
    }
    expect_every_buffer_its_block(s.name);
  }
  EXPECT_EQ(word(L::kReadErrorCount), 0u);
}

TEST_F(WorldmapDisc, ALidOpenedInTheMiddleOfAListIsWaitedForAndTheListRecovers) {
  auto& disc = world.disc;
  bool opened = false;
  u32 polls_while_open = 0;
  disc.host.on_step = [&] {
    const u32 slot = disc.word(L::kReadSlot);
    const u32 list = disc.word(L::kDiscLists + 4 * slot);
    const u32 state = disc.word(L::kStreamState);
    // The second list seeks past its first run: the player opens the lid.
    if (!opened && slot == 1 && state == L::kSeeking &&
        disc.word(L::kNextRequest) > list + 2 * L::kDiscEntryBytes) {
      disc.host.cd.change(disc.host.cd.disc_number);
      opened = true;
    } else if (opened && disc.host.cd.lid_open && state == L::kLidOpen &&
               ++polls_while_open == 20) {
      disc.host.cd.lid_open = false;  // and closes it
    }
  };
  ASSERT_TRUE(world.reset(5000 * kUnit, 300 * kUnit));
  ASSERT_TRUE(world.drain());
  EXPECT_TRUE(opened);
  EXPECT_GE(polls_while_open, 20u);
  // The library reports a status poll that finds the lid open as an error: counted each time.
  EXPECT_GE(word(L::kStatusErrorCount), 20u);
  expect_every_buffer_its_block("after the lid");
}

}  // namespace
}  // namespace worldmap_disc_test
