// The terrain drawing's cases on the triangle hook's double: the packet pools, the window's
// first vertex at a block edge, blocks and quarters left out, the packet budget, the ripple by
// each vertex's own cell, the texture corners and split order, the reveal hook with the widened
// view off and on, the scratch tables at every triangle, and the view classification with cull
// planes derived from the 320 x 216 picture at distance 256.
#include <array>
#include <cstring>

#include "system/global_addresses.h"
#include "worldmap/global_addresses.h"
#include "worldmap_queries_fixture.h"

namespace worldmap_queries_test {
namespace {

namespace draw {
constexpr u32 kDisplayPackets0 = 0x8009BC3C, kDisplayPackets1 = 0x8009BCB4;
constexpr u32 kPacketCount = game_globals::worldmap_terrain_packet_count;
constexpr u32 kVisibleBlocks = game_globals::worldmap_terrain_visible_blocks;
constexpr u32 kQuarterVisibility = game_globals::worldmap_terrain_quarter_visibility;
constexpr u32 kAlwaysVisible = game_globals::worldmap_terrain_always_visible_quarters;
constexpr u32 kCamera = game_globals::worldmap_camera;
constexpr u32 kCameraMatrix = game_globals::worldmap_camera_matrix;
constexpr u32 kCluts = game_globals::worldmap_terrain_cluts,
              kTpages = game_globals::worldmap_terrain_tpages;
constexpr u32 kScratchPalettes = 0x1F800288, kScratchPages = 0x1F800308;
constexpr u32 kVertices = 0x1F800000;
constexpr u32 kWideReach = 0x70500004, kWideAround = 0x7050000C;
constexpr u32 kHold = 0x70A00000;      // the host's hold word: no widened pass while set
constexpr u32 kTracking = 0x70000018;  // projections recorded
constexpr u32 kOt = 0x80090000, kPackets = 0x80092000;
constexpr u32 kQuarterCells = 0x80050800;  // a quarter of the tests' own, 81 words
}  // namespace draw

struct Vertex {
  s32 x, y, z;
  bool operator==(const Vertex&) const = default;
};

class WorldmapTerrainDraw : public WorldmapQueriesTest {
 protected:
  void SetUp() override {
    WorldmapQueriesTest::SetUp();
    auto t = kit::Terrain::make(2, 2);
    ASSERT_TRUE(t) << t.error();
    place(*t);
    // The grid names blocks 0 to 3 in the area's pattern; the window starts at its corner.
    for (u32 r = 0; r < 9; ++r)
      for (u32 c = 0; c < 9; ++c)
        set_half(L::kTerrainGrid + 2 * (9 * r + c), (c % 2) + 2 * (r % 2));
    set_half(L::kCameraBlockCell, 0);
    set_half(L::kCameraBlockCell + 4, 0);
    set_vec(draw::kCamera, {0, 0, 0});
    identity(draw::kCameraMatrix);
    identity(L::kTerrainMatrix);
    for (u32 k = 0; k < 64; ++k) set_half(draw::kCluts + 2 * k, static_cast<u16>(0x7000 + 3 * k));
    for (u32 k = 0; k < 7; ++k) set_half(draw::kTpages + 2 * k, static_cast<u16>(0x20 + k));
    show_all();
  }
  void identity(u32 m) {
    for (u32 k = 0; k < 32; k += 4) set(m + k, 0);
    set_half(m, 4096), set_half(m + 8, 4096), set_half(m + 16, 4096);
  }
  void show_all() {
    for (u32 b = 0; b < 25; ++b) set_half(draw::kVisibleBlocks + 2 * b, 1);
    for (u32 n = 0; n < 100; ++n) set_half(draw::kQuarterVisibility + 2 * n, 1);
  }
  u32 half(u32 address) const { return console_memory::half(memory, address); }
  void frame() {
    set(kTriangleCount, 0);
    call(kDrawTerrain, draw::kOt, draw::kPackets);
  }
  u32 triangles() const { return word(kTriangleCount); }
  TriangleRecord record_of(u32 n) const {
    TriangleRecord r;
    std::memcpy(&r, memory + kTriangles + sizeof(TriangleRecord) * n, sizeof r);
    return r;
  }
  static Vertex vertex(const TriangleRecord& r, u32 v) {
    return {static_cast<s16>(r.vertices[2 * v] & 0xFFFF), static_cast<s16>(r.vertices[2 * v] >> 16),
            static_cast<s16>(r.vertices[2 * v + 1] & 0xFFFF)};
  }
  // A quarter of the tests' own, cell (r, k) at word 9 r + k.
  void set_cell(u32 r, u32 k, u32 c) { set(draw::kQuarterCells + 36 * r + 4 * k, c); }
  void quarter(s16 x, s16 z) {
    set(record(0), static_cast<u16>(x));
    set(record(0) + 4, static_cast<u16>(z));
    set(kProbeArgs, record(0));
    set(draw::kPacketCount, 0);
    set(kTriangleCount, 0);
    call(kDrawQuarter, draw::kQuarterCells, draw::kOt, draw::kPackets);
  }
  static u32 cell_word(s32 height, u32 flip, u32 split, u32 u, u32 v, u32 water = 0) {
    return (static_cast<u32>(height) & 0xFF) | water << 12 | flip << 13 | split << 15 | u << 16 |
           v << 20;
  }
};

TEST_F(WorldmapTerrainDraw, BothPoolsHold2048PrebuiltTrianglePackets) {
  call(kAllocPackets);
  const u32 a = word(draw::kDisplayPackets0), b = word(draw::kDisplayPackets1);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_GE(b > a ? b - a : a - b, 65536u);
  for (const u32 pool : {a, b}) {
    for (u32 n = 0; n < 2048; ++n) {
      ASSERT_EQ(memory[pool + 32 * n + 3], 7) << n;
      ASSERT_EQ(word(pool + 32 * n + 4), 0x24808080u) << n;
    }
  }
}

TEST_F(WorldmapTerrainDraw, TheWindowStartsFourThousandUnitsLeftOfTheBlockEdge) {
  struct Case {
    s32 camera_x, camera_z;  // 20.12
    Vertex first;
  };
  for (const Case c : {Case{0, 0, {-4096, 0, 4096}}, Case{5 << 12, 7 << 12, {-4101, 0, 4103}},
                       Case{(2048 + 3) << 12, 0, {-4099, 0, 4096}}}) {
    set_vec(draw::kCamera, {c.camera_x, 0, c.camera_z});
    frame();
    ASSERT_GT(triangles(), 0u);
    EXPECT_EQ(vertex(record_of(0), 0), c.first) << c.camera_x;
    // The first cell's second triangle: V01, V11, V10 (split clear).
    EXPECT_EQ(vertex(record_of(1), 0), (Vertex{c.first.x + 128, 0, c.first.z})) << c.camera_x;
    EXPECT_EQ(vertex(record_of(1), 1), (Vertex{c.first.x + 128, 0, c.first.z - 128}));
  }
}

TEST_F(WorldmapTerrainDraw, TheBudgetStopsMidQuarterAtCount2046AndTheNextFrameStartsAgain) {
  for (int f = 0; f < 2; ++f) {
    frame();
    // 1,023 cells: 15 quarters and 63 cells of the 16th (block 3 of row 0, its quarter 3).
    ASSERT_EQ(triangles(), 2046u) << f;
    EXPECT_EQ(word(draw::kPacketCount), 2046u) << f;
    EXPECT_EQ(record_of(0).count, 0u) << f;
    const TriangleRecord last = record_of(2045);
    EXPECT_EQ(last.count, 2045u);
    EXPECT_EQ(vertex(last, 0), (Vertex{3072 + 7 * 128, 0, 3072 - 7 * 128})) << f;
    bool tables = true;
    for (u32 n = 0; n < 2046; ++n) tables = tables && (record_of(n).uv2_tables >> 16) == 1;
    EXPECT_TRUE(tables) << f;
  }
}

TEST_F(WorldmapTerrainDraw, CulledBlocksAndQuartersDrawNothing) {
  struct Case {
    std::array<s16, 4> block0_quarters;  // block 0 classified 0
    u32 triangles;
    s32 first_x;
  };
  for (const Case& c : {Case{{-1, -1, -1, -1}, 512, -2048}, Case{{-1, 0, -1, -1}, 640, -3072},
                        Case{{1, -1, -1, 0}, 768, -4096}}) {
    for (u32 b = 0; b < 25; ++b) set_half(draw::kVisibleBlocks + 2 * b, static_cast<u16>(-1));
    set_half(draw::kVisibleBlocks, 0);
    set_half(draw::kVisibleBlocks + 2, 1);
    for (u32 q = 0; q < 4; ++q) {
      set_half(draw::kQuarterVisibility + 2 * q, static_cast<u16>(c.block0_quarters[q]));
      set_half(draw::kQuarterVisibility + 8 + 2 * q, 1);
    }
    frame();
    EXPECT_EQ(triangles(), c.triangles) << c.triangles;
    EXPECT_EQ(vertex(record_of(0), 0).x, c.first_x) << c.triangles;
  }
}

TEST_F(WorldmapTerrainDraw, OnlyAVertexWhoseOwnCellIsWaterRides) {
  const u32 phase_x = 300, phase_z = 1700;
  set(L::kWavePhaseX, phase_x);
  set(L::kWavePhaseZ, phase_z);
  for (u32 r = 0; r < 9; ++r)
    for (u32 k = 0; k < 9; ++k)
      set_cell(r, k,
               cell_word(static_cast<s32>((r * 9 + k) % 23) - 11, 0, 0, 0, 0,
                         (r + 2 * k) % 3 == 0 ? 1 : 0));
  quarter(-1000, 900);
  const auto sine = [&](u32 a) {
    return static_cast<s16>(half(game_globals::system_cossin_tbl + 4 * (a & 4095)));
  };
  for (u32 r = 0; r < 9; ++r) {
    for (u32 k = 0; k < 9; ++k) {
      const u32 c = word(draw::kQuarterCells + 36 * r + 4 * k);
      s32 y = 8 * static_cast<std::int8_t>(c & 0xFF);
      if ((r + 2 * k) % 3 == 0) y += (2 * sine(phase_z + 512 * r) * sine(phase_x + 512 * k)) >> 20;
      const u32 v = draw::kVertices + 8 * (9 * r + k);
      EXPECT_EQ((Vertex{shalf(v), shalf(v + 2), shalf(v + 4)}),
                (Vertex{-1000 + 128 * static_cast<s32>(k), y, 900 - 128 * static_cast<s32>(r)}))
          << r << " " << k;
    }
  }
}

TEST_F(WorldmapTerrainDraw, TextureCornersFollowTheFlipAndTheSplitPicksTheDiagonal) {
  const auto uv = [](u32 u, u32 v) { return u | v << 8; };
  const u32 u = 48, v = 80;  // tile 3, 5
  struct Case {
    u32 flip, split;
    std::array<u32, 3> first, second;                    // texture corners in vertex order
    std::array<u32, 3> first_vertices, second_vertices;  // 0 V00, 1 V01, 2 V10, 3 V11
  };
  const std::array<u32, 4> f0{uv(u, v), uv(u + 15, v), uv(u, v + 15), uv(u + 15, v + 15)};
  const std::array<u32, 4> f1{uv(u + 15, v), uv(u, v), uv(u + 15, v + 15), uv(u, v + 15)};
  const std::array<u32, 4> f2{uv(u, v + 15), uv(u + 15, v + 15), uv(u, v), uv(u + 15, v)};
  const std::array<u32, 4> f3{uv(u + 15, v + 15), uv(u, v + 15), uv(u + 15, v), uv(u, v)};
  const std::array<std::array<u32, 4>, 4> flips{f0, f1, f2, f3};
  for (u32 flip = 0; flip < 4; ++flip) {
    for (u32 split = 0; split < 2; ++split) {
      for (u32 r = 0; r < 9; ++r)
        for (u32 k = 0; k < 9; ++k) set_cell(r, k, cell_word(0, flip, split, 3, 5));
      quarter(0, 0);
      const std::array<u32, 3> a =
          split ? std::array<u32, 3>{0, 3, 2} : std::array<u32, 3>{0, 1, 2};
      const std::array<u32, 3> b =
          split ? std::array<u32, 3>{1, 3, 0} : std::array<u32, 3>{1, 3, 2};
      const std::array<Vertex, 4> places{Vertex{0, 0, 0}, Vertex{128, 0, 0}, Vertex{0, 0, -128},
                                         Vertex{128, 0, -128}};
      const TriangleRecord one = record_of(0), two = record_of(1);
      const auto& t = flips[flip];
      EXPECT_EQ(one.uv01, t[a[0]] | t[a[1]] << 16) << flip << split;
      EXPECT_EQ(one.uv2_tables & 0xFFFF, t[a[2]]) << flip << split;
      EXPECT_EQ(two.uv01, t[b[0]] | t[b[1]] << 16) << flip << split;
      EXPECT_EQ(two.uv2_tables & 0xFFFF, t[b[2]]) << flip << split;
      for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(vertex(one, i), places[a[i]]) << flip << split << i;
        EXPECT_EQ(vertex(two, i), places[b[i]]) << flip << split << i;
      }
    }
  }
}

TEST_F(WorldmapTerrainDraw,
       AProjectionErrorDropsTheSecondTriangleAndRevealsOnlyWithTheWidenedView) {
  struct Case {
    u32 reach, around;
    u32 reveals;
  };
  for (const Case c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{0, 1, 0}, Case{0x00D80140, 1, 1}}) {
    for (u32 r = 0; r < 9; ++r)
      for (u32 k = 0; k < 9; ++k) set_cell(r, k, cell_word(0, 0, 0, 0, 0));
    set_cell(0, 0, cell_word(0, 0, 0, 0, 0) | 0x80000000);
    set(draw::kWideReach, c.reach);
    set(draw::kWideAround, c.around);
    set(kRevealCount, 0);
    quarter(0, 0);
    EXPECT_EQ(triangles(), 127u) << c.reach << " " << c.around;
    EXPECT_EQ(word(draw::kPacketCount), 126u);
    EXPECT_EQ(word(kRevealCount), c.reveals) << c.reach << " " << c.around;
  }
  // With the widened view off, culled quarters are neither tested nor revealed.
  set(draw::kWideReach, 0);
  set(draw::kWideAround, 0);
  set(kRevealCount, 0);
  set(kSquareCount, 0);
  set(kSquareResult, 1);
  for (u32 n = 0; n < 100; n += 3) set_half(draw::kQuarterVisibility + 2 * n, static_cast<u16>(-1));
  frame();
  EXPECT_EQ(word(kRevealCount), 0u);
  EXPECT_EQ(word(kSquareCount), 0u);
}

// The widened view's pass over the culled quarters: each is tested as a square of half size
// 1,280 round its centre's view-space position (the identity view: its terrain-frame place), in
// block and quarter order; a visible one has all its cells' triangles revealed (the flags word
// reveals even failed projections), and the host's hold word stops the pass.
TEST_F(WorldmapTerrainDraw, TheWidenedPassTestsEachCulledQuarterAsASquareAndRevealsTheVisible) {
  struct Case {
    u32 hold, visible;
    u32 squares, reveals;
  };
  set(draw::kWideReach, 0x00D80140);
  set(draw::kWideAround, 1);
  set(draw::kTracking, 1);
  // Block 0 culled whole, its quarter entries left as seen; block 5's quarter 0 culled.
  set_half(draw::kVisibleBlocks, static_cast<u16>(-1));
  set_half(draw::kQuarterVisibility + 2 * 20, static_cast<u16>(-1));
  for (const Case c : {Case{0, 1, 5, 5 * 128}, Case{0, 0, 5, 0}, Case{1, 1, 0, 0}}) {
    set(draw::kHold, c.hold);
    set(kSquareResult, c.visible);
    set(kSquareCount, 0);
    set(kRevealCount, 0);
    frame();
    EXPECT_EQ(triangles(), 2046u) << "the window's own drawing is unchanged";
    ASSERT_EQ(word(kSquareCount), c.squares) << c.hold << c.visible;
    EXPECT_EQ(word(kRevealCount), c.reveals) << c.hold << c.visible;
    const std::array<std::array<s32, 2>, 5> centres{
        {{-3584, 3584}, {-2560, 3584}, {-3584, 2560}, {-2560, 2560}, {-3584, 1536}}};
    for (u32 n = 0; n < c.squares; ++n) {
      std::array<s32, 7> args;
      for (u32 k = 0; k < 7; ++k) args[k] = sword(kSquareCalls + 4 * (kSquareCallWords * n + k));
      EXPECT_EQ(args, (std::array<s32, 7>{centres[n][0], 0, centres[n][1], 1280, 216, 0, 0})) << n;
    }
  }
}

TEST_F(WorldmapTerrainDraw, TheScratchTablesHoldTheAreasPalettesAndSevenPages) {
  set_half(draw::kScratchPages + 14, 0xBEEF);  // the eighth page entry is not the drawing's
  frame();
  for (u32 k = 0; k < 64; ++k) EXPECT_EQ(half(draw::kScratchPalettes + 2 * k), 0x7000 + 3 * k);
  for (u32 k = 0; k < 7; ++k) EXPECT_EQ(half(draw::kScratchPages + 2 * k), 0x20 + k);
  EXPECT_EQ(half(draw::kScratchPages + 14), 0xBEEF);
}

// The kit's cull planes through the eye at the picture's edges (160 units either side and 108
// above and below at distance 256), no quarter kept drawn unless a case says so.
class WorldmapTerrainClassify : public WorldmapTerrainDraw {
 protected:
  void SetUp() override {
    WorldmapTerrainDraw::SetUp();
    call(kCullNormals);
    for (u32 n = 0; n < 400; ++n) set_half(draw::kAlwaysVisible + 2 * n, 0);
  }
  // A view 300 units above the ground looking straight ahead along +z, the ground's corner
  // points given in the terrain frame.
  s32 classify(std::array<std::array<s32, 2>, 4> corners) {
    look_level(300);
    call(kClassifyBlocks);  // loads the view
    for (u32 i = 0; i < 4; ++i) {
      set_half(record(10 + i), static_cast<u16>(corners[i][0]));
      set_half(record(10 + i) + 2, 0);
      set_half(record(10 + i) + 4, static_cast<u16>(corners[i][1]));
    }
    set(kProbeArgs, record(13));
    return scall(kClassifyQuad, record(10), record(11), record(12));
  }
  void look_level(s32 height) {
    identity(draw::kCameraMatrix);
    set(draw::kCameraMatrix + 24, u(-height));  // the ground lies below the eye (y down)
  }
};

TEST_F(WorldmapTerrainClassify, APatchIsInsideStraddlingOrOutsideTheView) {
  struct Case {
    std::array<std::array<s32, 2>, 4> corners;  // c0, c1 one edge; c2 facing c0, c3 facing c1
    s32 result;
  };
  for (const Case& c : {Case{{{{-100, 3000}, {100, 3000}, {-100, 2800}, {100, 2800}}}, 1},
                        Case{{{{-3000, 1000}, {3000, 1000}, {-3000, 800}, {3000, 800}}}, 0},
                        Case{{{{-100, -500}, {100, -500}, {-100, -700}, {100, -700}}}, -1},
                        Case{{{{2000, 1000}, {2200, 1000}, {2000, 800}, {2200, 800}}}, -1},
                        Case{{{{-2200, 1000}, {-2000, 1000}, {-2200, 800}, {-2000, 800}}}, -1}}) {
    EXPECT_EQ(classify(c.corners), c.result) << c.corners[0][0] << " " << c.corners[0][1];
  }
}

TEST_F(WorldmapTerrainClassify, TheAlwaysVisibleVariantOfTheCamerasQuarterIsOredIn) {
  look_level(300);
  // The camera in the x half and z half of its block: variant 3.
  set_vec(draw::kCamera, {1024 << 12, 0, 1024 << 12});
  // Window block 0 lies ahead to the left, straddling the left plane: its quarter 0 outside,
  // quarter 1 across the plane; block 20 lies behind the eye.
  const auto mark = [&](u32 variant, u32 entry, s16 v) {
    set_half(draw::kAlwaysVisible + 2 * (100 * variant + entry), static_cast<u16>(v));
  };
  mark(3, 0, 1);   // cannot bring a culled quarter back
  mark(3, 1, 1);   // makes a partly seen quarter wholly seen
  mark(3, 2, -1);  // culls
  mark(3, 82, 1);  // block 20, culled whole
  mark(0, 1, -1);  // another variant's: not read
  call(kClassifyBlocks);
  EXPECT_EQ(shalf(draw::kVisibleBlocks), 0);
  const auto quarter_of = [&](u32 n) { return shalf(draw::kQuarterVisibility + 2 * n); };
  EXPECT_EQ(quarter_of(0), -1);
  EXPECT_EQ(quarter_of(1), 1);
  EXPECT_EQ(quarter_of(2), -1);
  EXPECT_EQ(shalf(draw::kVisibleBlocks + 2 * 20), -1);
  EXPECT_EQ(quarter_of(82), -1);
  // The block straight ahead, the first row's middle, is seen.
  EXPECT_NE(shalf(draw::kVisibleBlocks + 2 * 2), -1);
}

}  // namespace
}  // namespace worldmap_queries_test
