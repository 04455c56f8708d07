// The terrain block grid in the module: the reset around the start, the origin's wrap at the
// block edges, the edge loading and release as the camera crosses them, areas narrower than the
// grid or wider than the block table, the release of every block, and the wrap routines.
#include <set>

#include "tests/shared/host/heap_blocks.h"
#include "worldmap/global_addresses.h"
#include "worldmap_grid_model.h"
#include "worldmap_terrain_fixture.h"

namespace worldmap_terrain_test {
namespace worldmap_grid_test {
namespace {

constexpr s32 kSpan = L::kBlockSpan;
constexpr s32 kUnit = 4096;
// The two base sectors lie far enough apart that a read's sector alone tells its file: the largest
// area here, 17 x 16, ends at 3000 + 271 in the row file, well below 9000.
constexpr u32 kRowFile = 9, kColumnFile = 10;
constexpr s32 kRowSector = 3000, kColumnSector = 9000;
constexpr u32 kPlayerHeading = game_globals::worldmap_player_heading;  // just past the block table

// Cases that load blocks set the area before the reset, because the grid wraps its block numbers
// by the area's size. Expected grids and requests come from the host model, buffer addresses and
// heap counts from the module.
class WorldmapGrid : public WorldmapTerrainTest {
 protected:
  void SetUp() override {
    WorldmapTerrainTest::SetUp();
    start_stream();
  }
  void set_area(s32 bx, s32 bz) {
    set(L::kAreaBlocksX, static_cast<u32>(bx));
    set(L::kAreaBlocksZ, static_cast<u32>(bz));
    set(L::kRowFile, kRowFile);
    set(L::kColumnFile, kColumnFile);
    set(kFileSectors + 4 * kRowFile, kRowSector);
    set(kFileSectors + 4 * kColumnFile, kColumnSector);
  }
  // The reset at a start position, the camera there too.
  void reset_at(s32 x, s32 z) {
    set_vector(L::kPlayerPosition, x, 0, z);
    set_vector(kCamera, x, 0, z);
    call(kResetAt);
  }
  // Lets the reader have done with every queued list.
  void release_lists() {
    // Clears the list at the read slot and steps the slot round a ring of sixteen, 15 going back
    // to 0, until the module counts none. The block table is not written here, so the buffers stay
    // held, and the next list queued is the one at the read slot, where the crossing cases look.
    while (call(kCountQueued) != 0) {
      const u32 slot = word(L::kReadSlot);
      set(L::kDiscLists + 4 * slot, 0);
      set(L::kReadSlot, (slot + 1) & 15);
    }
  }
  std::set<s32> held() const {
    std::set<s32> out;
    // A block is held when its table entry is not zero; the table has 256 entries, so higher block
    // numbers can never show up here.
    for (s32 n = 0; n < 256; ++n) {
      if (block_buffer(n) != 0) out.insert(n);
    }
    return out;
  }
  // The entries the model expects, with the module's buffers.
  std::vector<DiscEntry> expected(const std::vector<ModelRequest>& requests) const {
    std::vector<DiscEntry> out;
    // The model knows no addresses, so each buffer is looked up in the module's table; call this
    // only while the requested blocks are still held. Block 138 of a 20 x 10 area is sector 3138
    // in the row file, or 9000 + 18 x 10 + 6 = 9186 in the column file.
    for (const ModelRequest& r : requests) {
      out.push_back(
          {(r.column_file ? kColumnSector : kRowSector) + r.position, 1808, block_buffer(r.block)});
    }
    std::ranges::stable_sort(out, {}, &DiscEntry::sector);
    return out;
  }
  u32 used_heap_blocks() {
    auto ram = module.memory();
    return static_cast<u32>(heap_test::used_blocks(ram).size());
  }
};

TEST_F(WorldmapGrid, TheResetBuildsTheGridAroundTheStartAndQueuesTheCentreThreeByThreeFirst) {
  set_area(20, 10);
  // Every entry starts as a number that is no buffer, so an entry the reset fails to clear shows
  // up in held() below.
  for (s32 n = 0; n < 256; ++n)
    set(L::kTerrainBlocks + 4 * static_cast<u32>(n), 0xDEAD0000 + static_cast<u32>(n));
  fill(L::kTerrainMatrix, 32, 0x77);
  set(L::kWavePhaseX, 55);
  set(L::kWavePhaseZ, 66);
  set(L::kCameraBlockCell, 0x00070007);
  set(L::kCameraBlockCell + 4, 0xAAAA0000);
  const u32 heap_before = used_heap_blocks();
  reset_at(5000 * kUnit, 300 * kUnit);

  EXPECT_EQ(bytes(L::kTerrainMatrix, 32), bytes(Overlay::kIdentityMatrix, 32));
  // 5000 units are two blocks of 2048 and 904 over, and 300 lies inside the first block, so the
  // centre is (2, 0) and the origin keeps the remainders.
  EXPECT_EQ(sword(L::kTerrainOrigin), 904 * kUnit);
  EXPECT_EQ(sword(L::kTerrainOrigin + 4), 0);
  EXPECT_EQ(sword(L::kTerrainOrigin + 8), 300 * kUnit);
  EXPECT_EQ(sword(L::kWavePhaseX), 0);
  EXPECT_EQ(sword(L::kWavePhaseZ), 1024);
  EXPECT_EQ(shalf(L::kCameraBlockCell), 2);
  EXPECT_EQ(shalf(L::kCameraBlockCell + 2), 0);
  EXPECT_EQ(shalf(L::kCameraBlockCell + 4), 2);
  EXPECT_EQ(word(L::kCameraBlockCell + 4) >> 16, 0xAAAAu) << "the pad is not the cell's";
  // Centre block (2, 0): grid cell 0 is column 18, row 6.
  const Grid g = grid(L::kTerrainGrid);
  // Four left of column 2 is -2, which wraps to 18 of 20; four above row 0 is -4, which wraps to 6
  // of 10; 6 x 20 + 18 = 138.
  EXPECT_EQ(g[0], 138);
  GridModel model(20, 10);
  const auto lists = model.reset(5000 * kUnit, 300 * kUnit);
  EXPECT_EQ(g, model.grid());
  // Only the grid's blocks are held, each in a buffer of its own; no other entry survives.
  EXPECT_EQ(held(), model.held());
  // A set drops repeated addresses, so 81 left means that no two blocks share a buffer.
  std::set<u32> buffers;
  for (const s32 n : model.held()) buffers.insert(block_buffer(n));
  EXPECT_EQ(buffers.size(), 81u);
  EXPECT_EQ(used_heap_blocks(), heap_before + 81);
  // The first list: columns 1 to 3 of rows 9, 0 and 1, from the row file.
  ASSERT_EQ(call(kCountQueued), 2u);
  std::vector<s32> first;
  for (const DiscEntry& e : disc_list(0)) first.push_back(e.sector - kRowSector);
  // Row -1 wraps to row 9, whose blocks start at 180. The list is sorted by sector, so that row
  // comes last although it is the upper one in the grid.
  EXPECT_EQ(first, (std::vector<s32>{1, 2, 3, 21, 22, 23, 181, 182, 183}));
  EXPECT_EQ(disc_list(0), expected(lists[0]));
  EXPECT_EQ(disc_list(1), expected(lists[1]));
  // The centre's nine blocks are already held when the whole grid is walked, so 81 - 9 remain for
  // the second list.
  EXPECT_EQ(disc_list(1).size(), 72u);
}

TEST_F(WorldmapGrid, InHostFileModeTheResetQueuesOneListOfTheWholeGridByOffset) {
  start_stream(true);
  set_area(20, 10);
  reset_at(5000 * kUnit, 300 * kUnit);
  ASSERT_EQ(call(kCountQueued), 1u);
  GridModel model(20, 10);
  const auto lists = model.reset(5000 * kUnit, 300 * kUnit);
  std::vector<HostEntry> want;
  // Both model lists go into one before the sort, as this mode does not read the centre first.
  // Offsets step by 2048 bytes a block though only 1808 are read: block 138 is at 282624.
  for (const auto& list : lists) {
    for (const ModelRequest& r : list)
      want.push_back({kPcNames + 64 * kRowFile, 2048 * r.block, 1808, block_buffer(r.block)});
  }
  std::ranges::stable_sort(want, {}, &HostEntry::offset);
  EXPECT_EQ(host_list(0), want);
}

TEST_F(WorldmapGrid,
       CrossingIntoTheNextBlockAlongXReleasesTheOldColumnAndReadsTheNewOneFromTheColumnFile) {
  set_area(20, 10);
  // With ten rows, a centre in row 5 spans rows 1 to 9 without wrapping, which the check for
  // consecutive sectors needs. The origin starts at x = 0, exactly on the centre block's corner.
  reset_at(6 * kSpan, 5 * kSpan + 100 * kUnit);
  release_lists();
  const Grid before = grid(L::kTerrainGrid);
  const u32 heap_before = used_heap_blocks();
  std::vector<u32> old_column;
  for (int r = 0; r < 9; ++r) old_column.push_back(block_buffer(before[9 * r]));
  // The move goes half a unit past the span, so the centre steps from column 6 to 7 and the origin
  // keeps that half unit. The result 8 is the bit for +x.
  EXPECT_EQ(call(kMove, kSpan + kUnit / 2, 0), 8u);  // +2048.5 units
  EXPECT_EQ(sword(L::kTerrainOrigin), kUnit / 2);
  EXPECT_EQ(shalf(L::kCameraBlockCell), 2);
  EXPECT_EQ(grid(L::kPreviousGrid), before);
  const Grid after = grid(L::kTerrainGrid);
  for (int r = 0; r < 9; ++r) {
    EXPECT_EQ(block_buffer(before[9 * r]), 0u) << r;
    // Every row shifts one cell left: what was in column c + 1 is now in column c, and only column
    // 8 is new.
    for (int c = 0; c < 8; ++c) EXPECT_EQ(after[9 * r + c], before[9 * r + c + 1]);
  }
  // Nine released, nine taken; the list is the new column's nine consecutive sectors.
  EXPECT_EQ(used_heap_blocks(), heap_before);
  ASSERT_EQ(call(kCountQueued), 1u);
  const auto list = disc_list(word(L::kReadSlot));
  ASSERT_EQ(list.size(), 9u);
  for (u32 k = 0; k < 9; ++k) {
    const s32 block = after[9 * k + 8];
    // The column file stores a column's blocks one after another. The new column is 7 + 4 = 11, so
    // rows 1 to 9 are at 11 x 10 + 1 to 11 x 10 + 9, sectors 9111 to 9119.
    EXPECT_EQ(list[k], (DiscEntry{kColumnSector + (block % 20) * 10 + block / 20, 1808,
                                  block_buffer(block)}));
    if (k > 0) {
      EXPECT_EQ(list[k].sector, list[k - 1].sector + 1);
    }
  }
}

TEST_F(WorldmapGrid, TheOriginWrapsOnlyPastTheBlockEdge) {
  struct Case {
    const char* name;
    s32 x, z;
    u32 crossed;
    s32 after_x, after_z;
    s16 cell_x, cell_z;
  };
  // The edge bits are 1 for -z, 2 for +z, 4 for -x and 8 for +x, so +x with -z gives 9. The
  // comparison is strict: an origin of exactly one span stays and its cell reads 3, while one more
  // wraps to 1 and reads 2.
  const Case cases[] = {
      {"exactly +0x800000: the next block is the camera's", kSpan, 0, 0, kSpan, 0, 3, 2},
      {"exactly -0x800000", -kSpan, 0, 0, -kSpan, 0, 1, 2},
      {"just past +x", kSpan + 1, 0, 8, 1, 0, 2, 2},
      {"just past -x", -kSpan - 1, 0, 4, -1, 0, 1, 2},
      {"just past +z", 0, kSpan + 1, 2, 0, 1, 2, 2},
      {"just past -z", 0, -kSpan - 5, 1, 0, -5, 2, 1},
      {"a diagonal sets two bits", kSpan + 3, -kSpan - 3, 9, 3, -3, 2, 1},
      {"inside", 100, -100, 0, 100, -100, 2, 1},
  };
  for (const Case& c : cases) {
    set_vector(L::kTerrainOrigin, c.x, 0, c.z);
    call(kWrapOrigin);
    EXPECT_EQ(static_cast<u16>(shalf(L::kCrossedEdges)), c.crossed) << c.name;
    EXPECT_EQ(sword(L::kTerrainOrigin), c.after_x) << c.name;
    EXPECT_EQ(sword(L::kTerrainOrigin + 8), c.after_z) << c.name;
    EXPECT_EQ(shalf(L::kCameraBlockCell), c.cell_x) << c.name;
    EXPECT_EQ(shalf(L::kCameraBlockCell + 4), c.cell_z) << c.name;
  }
}

TEST_F(WorldmapGrid, AreasOfNineBlocksOrFewerAlongXHoldEveryColumnAndReadNothingWhenCrossed) {
  struct Case {
    s32 width;
    u32 released;
    u32 read;
  };
  // The grid is nine columns wide, so an area of nine or fewer has all its columns in it before
  // and after the move. At ten, one column is always outside: the move drops one of nine blocks
  // and reads another of nine.
  for (const Case& c : {Case{1, 0, 0}, Case{9, 0, 0}, Case{10, 9, 9}}) {
    start_stream();
    set_area(c.width, 10);
    reset_at(0, 0);
    release_lists();
    if (c.width == 1) {
      const Grid g = grid(L::kTerrainGrid);
      for (int r = 0; r < 9; ++r) {
        for (int cc = 0; cc < 9; ++cc)
          EXPECT_EQ(g[9 * r + cc], g[9 * r]) << "one column everywhere";
      }
    }
    const std::set<s32> before = held();
    // The crossing is reported even when no block changes, so the result is 8 for every width.
    EXPECT_EQ(call(kMove, kSpan + 1, 0), 8u) << c.width;
    const std::set<s32> after = held();
    std::set<s32> gone;
    std::ranges::set_difference(before, after, std::inserter(gone, gone.begin()));
    EXPECT_EQ(gone.size(), c.released) << c.width;
    EXPECT_EQ(call(kCountQueued), c.read == 0 ? 0u : 1u) << c.width;
    if (c.read != 0) {
      EXPECT_EQ(disc_list(word(L::kReadSlot)).size(), c.read) << c.width;
    }
    // The reset does not free what the table held, so the buffers go back to the heap before the
    // next width starts.
    call(kFreeBlocks);
  }
}

TEST_F(WorldmapGrid, ADiagonalCrossingTakesTheCornersFromTheRowFileAStraightOneFromTheColumnFile) {
  struct Case {
    const char* name;
    s32 dx, dz;
    u32 rows, columns;
  };
  // A straight crossing reads seven blocks and two corners from one file. A diagonal brings in
  // three new corners, the fourth being held already, and these follow the row: 7 + 3 by row and 7
  // by column.
  const Case cases[] = {
      {"+x: the new column with its corners", kSpan + 1, 0, 0, 9},
      {"-z: the new row with its corners", 0, -kSpan - 1, 9, 0},
      {"+x +z: 7 + 3 corners by row, 7 by column", kSpan + 1, kSpan + 1, 10, 7},
  };
  for (const Case& c : cases) {
    start_stream();
    set_area(20, 12);
    reset_at(7 * kSpan, 5 * kSpan);
    release_lists();
    call(kMove, static_cast<u32>(c.dx), static_cast<u32>(c.dz));
    u32 rows = 0, columns = 0;
    for (const DiscEntry& e : disc_list(word(L::kReadSlot)))
      (e.sector >= kColumnSector ? columns : rows)++;
    EXPECT_EQ(rows, c.rows) << c.name;
    EXPECT_EQ(columns, c.columns) << c.name;
    call(kFreeBlocks);
  }
}

TEST_F(WorldmapGrid, AnAreaLargerThanTheBlockTableReadsNoBlockPastIt) {
  set_area(17, 16);  // 272 blocks: the last rows name blocks 256 and up
  set(kPlayerHeading, 0x12345678);
  // Row 15 starts at block 255, and the grid's columns here are 16 and 0 to 7. That row therefore
  // names 271 and 255 to 262, of which only 255 has a table entry, leaving 73 of the 81 cells to
  // load.
  reset_at(3 * kSpan, 15 * kSpan);
  EXPECT_EQ(word(kPlayerHeading), 0x12345678u);
  std::set<s32> in_grid;
  for (const s16 b : grid(L::kTerrainGrid)) {
    if (b < 256) in_grid.insert(b);
  }
  EXPECT_EQ(held(), in_grid);
  u32 entries = 0;
  for (u32 slot = 0; slot < 2; ++slot) entries += static_cast<u32>(disc_list(slot).size());
  EXPECT_EQ(entries, in_grid.size());
  EXPECT_LT(in_grid.size(), 81u);
}

TEST_F(WorldmapGrid, TheReleaseFreesEveryHeldBlockAndLeavesTheTableAsItWas) {
  set_area(20, 10);
  const u32 heap_before = used_heap_blocks();
  reset_at(5000 * kUnit, 300 * kUnit);
  // The copy is taken while the blocks are held and must match after the release, so held() cannot
  // tell whether a block has been freed; the heap count does.
  const Bytes table = bytes(L::kTerrainBlocks, 1024);
  call(kFreeBlocks);
  EXPECT_EQ(used_heap_blocks(), heap_before);
  EXPECT_EQ(bytes(L::kTerrainBlocks, 1024), table);
}

TEST_F(WorldmapGrid, TheWrapRoutinesCorrectByOneAreaWidthAtMost) {
  set_area(20, 10);
  const s32 W = 20 * kSpan, D = 10 * kSpan;
  struct Case {
    const char* name;
    u32 entry;
    s32 x, z, want_x, want_z;
  };
  // Positions are kept from 0 up to the width, offsets within eight blocks either way with both
  // limits allowed: 0x4000000 in 20.12, 16384 in whole units. Past the limit one width is added or
  // taken, so -16385 + 40960 = 24575.
  const Case cases[] = {
      {"position at W and D", kWrapPosition, W, D, 0, 0},
      {"position at -1", kWrapPosition, -1, -1, W - 1, D - 1},
      {"position at 2W: one correction only", kWrapPosition, 2 * W, 2 * D, W, D},
      {"position inside", kWrapPosition, 5, W - 1, 5, W - 1 - D},
      {"offset at -0x4000000 exactly", kWrapOffset, -0x4000000, 0x4000000, -0x4000000, 0x4000000},
      {"offset at -0x4000001", kWrapOffset, -0x4000001, 0x4000001, -0x4000001 + W, 0x4000001 - D},
      {"world offset at -16384 exactly", kWrapWorldOffset, -16384, 16384, -16384, 16384},
      {"world offset past 16384", kWrapWorldOffset, -16385, 16385, -16385 + 20 * 2048,
       16385 - 10 * 2048},
  };
  for (const Case& c : cases) {
    // The vector is corrected in place, and the marked y shows that only x and z are touched.
    set_vector(kScratch, c.x, 0x5555, c.z);
    call(c.entry, kScratch);
    EXPECT_EQ(sword(kScratch), c.want_x) << c.name;
    EXPECT_EQ(sword(kScratch + 4), 0x5555) << c.name;
    EXPECT_EQ(sword(kScratch + 8), c.want_z) << c.name;
  }
}

}  // namespace
}  // namespace worldmap_grid_test
}  // namespace worldmap_terrain_test
