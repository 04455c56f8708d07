// The terrain queries on block numbers past the 256-entry block table: a point beyond the area's
// first row of blocks when the area's width is larger than the table allows, and a point before
// the area. Each reads the first block's cells, never the globals round the table.
#include "worldmap_queries_fixture.h"

namespace worldmap_queries_test {
namespace worldmap_block_bounds_test {
namespace {

class WorldmapBlockBounds : public WorldmapQueriesTest {};

TEST_F(WorldmapBlockBounds, BlockNumbersPastTheTableReadTheFirstBlock) {
  auto made = kit::Terrain::make(2, 2);
  ASSERT_TRUE(made) << made.error();
  kit::Terrain t = std::move(*made);
  for (s32 z = 0; z < 32; ++z) {
    for (s32 x = 0; x < 32; ++x) t.set_height(x, z, static_cast<std::int8_t>(x + 2 * z));
  }
  place(t);
  struct Case {
    const char* name;
    u32 blocks_x;
    s32 x, z;
  };
  const Case cases[] = {
      {"block 300 of an area 300 blocks wide", 300, 0, 16 * kCell},
      {"block 511", 255, 1 * 16 * kCell, 2 * 16 * kCell},
      {"block -1 before the area", 2, -16 * kCell, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set(L::kAreaBlocksX, c.blocks_x);
    const u32 cell = call(kGetCell, u(c.x), u(c.z));
    EXPECT_GE(cell, kBlocks);
    EXPECT_LT(cell, kBlocks + kit::kAttributesOffset);
    height(c.x, c.z);
    layer(c.x, c.z);
  }
}

}  // namespace
}  // namespace worldmap_block_bounds_test
}  // namespace worldmap_queries_test
