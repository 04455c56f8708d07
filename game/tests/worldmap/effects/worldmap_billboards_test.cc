// The billboards: the lists' relocation and palettes, and the frame's drawing over the visible
// window with its wrap, screen and depth limits, palettes by depth cue, the quad limit, the
// vertex links and the widened view's kept records.
#include <array>

#include "gte/gte.h"
#include "worldmap/global_addresses.h"
#include "worldmap_effects_fixture.h"

namespace worldmap_effects_test {
namespace worldmap_billboards_test {
namespace {

constexpr u32 kListsPointer = game_globals::worldmap_billboard_lists;
constexpr u32 kQuadCount = game_globals::worldmap_billboard_quad_count;
constexpr u32 kCluts = game_globals::worldmap_billboard_cluts;
constexpr u32 kBillboardQuads = game_globals::worldmap_billboard_quads;
constexpr u32 kVisible = game_globals::worldmap_terrain_visible_blocks;
constexpr u32 kGrid = game_globals::worldmap_terrain_grid;
constexpr u32 kWindowCell = game_globals::worldmap_camera_block_cell;
constexpr u32 kLists = 0x80130000;  // 256 entries, then the points
constexpr u32 kWideCount = 0x70500000, kWideReach = 0x70500004, kReveals = 0x70500020;
constexpr u32 kTracking = 0x70000018, kProjectionCount = 0x70000000;
constexpr u32 kLinkCount = 0x70300000, kLinks = 0x70300010;
constexpr u32 kGteBlock = gte::kData;

struct Point {
  s16 x, y, z;
};

class WorldmapBillboards : public WorldmapEffects {
 protected:
  void SetUp() override {
    WorldmapEffects::SetUp();
    w.call(kAllocQuads);
    w.set_screen();
    w.set_camera();
    w.set(kBlocksX, 10);
    w.set(kBlocksZ, 10);
    w.set(kDisplayBufferIndex, 0);
    w.set(kListsPointer, kLists);
    for (u32 k = 0; k < 25; ++k) w.set_half(kVisible + 2 * k, 0xFFFF);
    // The grid names block 10 r + c at row r, column c; the window starts at column 2, row 3.
    for (u32 k = 0; k < 81; ++k) w.set_half(kGrid + 2 * k, static_cast<u16>(10 * (k / 9) + k % 9));
    w.set_half(kWindowCell, 2);
    w.set_half(kWindowCell + 4, 3);
  }
  // The list of block `b` with its points, placed after those written so far.
  void list(u32 b, const std::vector<Point>& points) {
    w.set(kLists + 8 * b, next_);
    w.set(kLists + 8 * b + 4, static_cast<u32>(points.size()));
    for (const Point& p : points) {
      const s16 v[4] = {p.x, p.y, p.z, 0x7777};
      w.put(kLists + next_, v, sizeof v);
      next_ += 8;
    }
  }
  void show(u32 row, u32 column) { w.set_half(kVisible + 2 * (5 * row + column), 0); }
  void draw() {
    w.clear_ot();
    w.call(kDrawBillboards);
  }
  u32 quads(u32 buffer = 0) const { return w.word(kBillboardQuads + 4 * buffer); }
  u32 count() const { return w.word(kQuadCount); }

  u32 next_ = 2048;
};

TEST_F(WorldmapBillboards, ResolvingRelocatesTheListsAndLeavesZeroOffsetsAtZero) {
  w.set(kLists + 8 * 0, 0x800);
  w.set(kLists + 8 * 7, 0);
  w.set(kLists + 8 * 7 + 4, 3);
  w.set(kLists + 8 * 255, 0x1234);
  w.call(kResolveLists);
  EXPECT_EQ(w.word(kLists), kLists + 0x800);
  EXPECT_EQ(w.word(kLists + 8 * 7), 0u);
  EXPECT_EQ(w.word(kLists + 8 * 7 + 4), 3u);
  EXPECT_EQ(w.word(kLists + 8 * 255), kLists + 0x1234);
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(w.half(kCluts + 2 * i), (496 + i) << 6 | 15) << i;
}

// A section shorter than the 256 lists: only the lists it holds are made addresses; the words
// after it, the next section's, stay as they were.
TEST_F(WorldmapBillboards, ResolvingRelocatesOnlyTheListsTheSectionHolds) {
  for (const u32 held : {0u, 7u, 80u, 2047u}) {
    SCOPED_TRACE(held);
    for (u32 b = 0; b < 256; ++b) w.set(kLists + 8 * b, 0x100 + b);
    w.set(kSectionBytes, held);
    w.call(kResolveLists);
    for (u32 b = 0; b < 256; ++b) {
      const bool in_section = 8 * (b + 1) <= held;
      EXPECT_EQ(w.word(kLists + 8 * b), (in_section ? kLists : 0) + 0x100 + b) << b;
    }
  }
}

TEST_F(WorldmapBillboards, HiddenBlocksAndEmptyListsDrawNothing) {
  list(32, {{0, 0, -1000}, {10, 0, -1000}});  // row 0, column 0 of the window: shown
  list(33, {{0, 0, -1000}});                  // hidden
  list(42, {});                               // shown, empty
  w.call(kResolveLists);
  show(0, 0);
  show(1, 0);
  draw();
  EXPECT_EQ(count(), 2u);
  EXPECT_EQ(w.linked().size(), 2u);
  EXPECT_EQ(w.word(kQuadCount + 2) >> 16, 0u) << "the count is stored as a word";
}

TEST_F(WorldmapBillboards, TheFrameStopsAtFiveHundredAndTwelveQuads) {
  std::vector<Point> many;
  for (int k = 0; k < 600; ++k) many.push_back({static_cast<s16>(k % 40 - 20), 0, -1000});
  list(32, many);
  list(44, {{0, 0, -1000}});
  w.call(kResolveLists);
  show(0, 0);
  show(1, 2);
  draw();
  EXPECT_EQ(count(), 512u);
  EXPECT_EQ(w.linked().size(), 512u);
}

TEST_F(WorldmapBillboards, OffsetsTakeTheShortWayRoundTheWrappedWorld) {
  // Wx = 20,480: a point 17,000 units off either way is drawn 3,480 units the other way.
  w.set_screen(32);
  w.set_camera(5000 * 4096, 0);
  struct Case {
    s32 dx;
    double screen_x;
  } cases[] = {{-17000, 160 + 3480 * 32 / 3000.0}, {17000, 160 - 3480 * 32 / 3000.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dx);
    w.set(kLists + 8 * 32, 0);
    next_ = 2048 + 64 * (c.dx > 0);
    list(32, {{static_cast<s16>(5000 + c.dx), 0, -3000}});
    w.call(kResolveLists);
    show(0, 0);
    draw();
    ASSERT_EQ(count(), 1u);
    // The foot's corner c2 (-24, 0) is the quad's third point.
    EXPECT_NEAR(w.shalf(quads() + 24), c.screen_x - 24 * 32 / 3000.0, 1.0);
  }
}

TEST_F(WorldmapBillboards, PointsBesideOrBeyondThePictureOrTooDeepAreNotDrawn) {
  struct Case {
    s16 x, y;
    s32 depth;
    bool drawn;
  } cases[] = {
      {0, 0, 1000, true},    {700, 0, 1000, false},  {-700, 0, 1000, false},
      {-640, 0, 1000, true},  // c1 reaches into the picture
      {0, 500, 1000, false}, {0, -900, 1000, false}, {0, 0, 3583, true},
      {0, 0, 3584, false},   {0, 0, -50, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.depth));
    next_ = 2048;
    list(32, {{c.x, c.y, static_cast<s16>(-c.depth)}});
    w.call(kResolveLists);
    show(0, 0);
    draw();
    EXPECT_EQ(count(), c.drawn ? 1u : 0u);
    ASSERT_EQ(w.linked().size(), c.drawn ? 1u : 0u);
    if (c.drawn) {
      EXPECT_EQ(w.word(kOt + 4 * static_cast<u32>(c.depth >> 4)), quads() & 0xFFFFFF);
    }
  }
}

TEST_F(WorldmapBillboards, ThePaletteFollowsTheDepthCueFactor) {
  struct Case {
    s32 cue;
    u32 palette;
  } cases[] = {{0, 0}, {255, 0}, {256, 1}, {2048, 8}, {4095, 15}, {4096, 15}, {6000, 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cue);
    w.set_screen(256, c.cue);
    next_ = 2048;
    list(32, {{0, 0, -1000}});
    w.call(kResolveLists);
    show(0, 0);
    draw();
    ASSERT_EQ(count(), 1u);
    EXPECT_EQ(w.half(quads() + 14), (496 + c.palette) << 6 | 15);
  }
}

TEST_F(WorldmapBillboards, TheQuadFacesTheScreenRolledWithTheCameraAndLinksItsCorners) {
  w.set(kTracking, 1);
  // A roll of a quarter turn: the picture's up turns to the screen's side.
  w.set_half(kCameraAngle + 4, 1024);
  list(32, {{0, 0, -256}});
  w.call(kResolveLists);
  show(0, 0);
  const u32 links_before = w.word(kLinkCount), projections_before = w.word(kProjectionCount);
  draw();
  ASSERT_EQ(count(), 1u);
  const u32 q = quads();
  std::array<s16, 8> xy;
  for (u32 k = 0; k < 4; ++k)
    xy[2 * k] = w.shalf(q + 8 + 8 * k), xy[2 * k + 1] = w.shalf(q + 10 + 8 * k);
  // Turned by minus the roll: c0 (-24, -72) to (-72, 24), c3 (24, 0) to (0, -24).
  EXPECT_EQ(xy, (std::array<s16, 8>{160 - 72, 108 + 24, 160 - 72, 108 - 24, 160, 108 + 24, 160,
                                    108 - 24}));
  EXPECT_EQ(w.word(q + 4), 0x2C808080u);
  ASSERT_EQ(w.word(kLinkCount) - links_before, 4u);
  ASSERT_EQ(w.word(kProjectionCount) - projections_before, 4u);
  for (u32 k = 0; k < 4; ++k) {
    const u32 link = kLinks + 16 * ((links_before + k) & 0xFFFF);
    EXPECT_EQ(w.word(link), (q + 8 + 8 * k) & 0xFFFFFF) << k;
    EXPECT_EQ(w.word(link + 4), w.word(q + 8 + 8 * k)) << k;
    // Each corner to its own projection, in corner order.
    EXPECT_EQ(w.word(link + 12) - w.word(kLinks + 16 * (links_before & 0xFFFF) + 12), k) << k;
  }
}

TEST_F(WorldmapBillboards, PointsBesideThePictureAreOfferedToTheWidenedViewWithItsStateKept) {
  w.set(kTracking, 1);
  w.set_screen(256, 1000);  // palette 3
  w.call(kResolveLists);
  show(0, 0);
  list(32, {{700, 0, -1000}});  // just beside the right edge
  w.call(kResolveLists);
  // Once without the widened view, once with it: the console's state ends the same.
  std::vector<u32> plain_gte(64), wide_gte(64);
  draw();
  draw();  // the depth queue's oldest entry comes from the frame before
  for (u32 k = 0; k < 64; ++k) plain_gte[k] = w.word(kGteBlock + 4 * k);
  EXPECT_EQ(w.word(kWideCount), 0u);
  w.set(kWideReach, 0x00400040);
  const u32 projections = w.word(kProjectionCount);
  draw();
  for (u32 k = 0; k < 64; ++k) wide_gte[k] = w.word(kGteBlock + 4 * k);
  EXPECT_EQ(wide_gte, plain_gte);
  EXPECT_EQ(count(), 0u) << "a kept quad takes no slot";
  EXPECT_TRUE(w.linked().empty());
  ASSERT_EQ(w.word(kWideCount), 1u);
  EXPECT_EQ(w.word(kReveals), (kOt + 4 * (1000 >> 4)) & 0xFFFFFF)
      << "an empty entry anchors itself";
  EXPECT_EQ(w.word(kReveals + 4), 0x409u);
  EXPECT_EQ(w.word(kReveals + 8), projections + 4);
  EXPECT_EQ(w.word(kReveals + 12), 0u);
  const u32 q = quads();
  EXPECT_EQ(w.word(kReveals + 16), 0x2C808080u);
  EXPECT_EQ(w.word(kReveals + 24) & 0xFFFF, w.word(q + 12) & 0xFFFF) << "the cell's corner";
  EXPECT_EQ(w.word(kReveals + 24) >> 16, (496u + 3) << 6 | 15);
  EXPECT_EQ(w.word(kReveals + 32), w.word(q + 20)) << "texture page word";
  for (u32 k = 0; k < 4; ++k)
    EXPECT_NEAR(static_cast<s16>(w.word(kReveals + 20 + 8 * k)),
                160 + (700 + (k % 2 ? 24 : -24)) * 0.256, 1.0)
        << k;
  // Too deep for the picture: not offered either.
  w.set(kWideCount, 0);
  next_ = 2048;
  list(32, {{700, 0, -3584}});
  w.call(kResolveLists);
  draw();
  EXPECT_EQ(w.word(kWideCount), 0u);
}

}  // namespace
}  // namespace worldmap_billboards_test
}  // namespace worldmap_effects_test

namespace worldmap_effects_test {
namespace worldmap_billboards_test {
namespace {

// The window's corner and the grid's block numbers come from game memory: columns or rows past
// the grid and numbers past the list table name no list.
TEST_F(WorldmapBillboards, WindowsPastTheGridAndBlocksPastTheTableDrawNothing) {
  for (u32 k = 0; k < 25; ++k) w.set_half(game_globals::worldmap_terrain_visible_blocks + 2 * k, 0);
  for (u32 k = 0; k < 81; ++k)
    w.set_half(game_globals::worldmap_terrain_grid + 2 * k, static_cast<u16>(k == 80 ? 256 : 0));
  w.set(kLists + 8 * 256, 2048);  // what lies after the table
  w.set(kLists + 8 * 256 + 4, 3);
  w.set_half(game_globals::worldmap_terrain_grid + 2 * 80, 256);
  list(0, {{0, 0, -1000}});
  w.call(kResolveLists);
  struct Case {
    s16 column, row;
    u32 drawn;
  } cases[] = {{4, 4, 24}, {8, 8, 0}, {-3, 0, 10}, {6, 7, 5}, {-20, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + " " + std::to_string(c.row));
    w.set_half(game_globals::worldmap_camera_block_cell, static_cast<u16>(c.column));
    w.set_half(game_globals::worldmap_camera_block_cell + 4, static_cast<u16>(c.row));
    draw();
    EXPECT_EQ(count(), c.drawn);
  }
}

}  // namespace
}  // namespace worldmap_billboards_test
}  // namespace worldmap_effects_test
