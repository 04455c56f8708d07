// The ground particles and thrown cells, and the view's effects phase: spawning on the kit's
// floor grid against the host's draws, the pool's first 251, the clear; the billboards' corner
// table and rectangles, the depth entries, the trail quads' sides and corners, line sparkles,
// the particles' parity and batches of three, and the cells' fall.
#include <gtest/gtest.h>

#include <functional>

#include "arena_scene_effects_fixture.h"

namespace arena_scene_effects_test {
namespace arena_ground_effects_test {
namespace {

using namespace sparkle;

// Scratchpad table of three corner sets, 32 bytes apart. A set holds two corners 16 bytes apart,
// each with x, y and z as words.
constexpr u32 kCorners = 0x1F800030;

// Sets up both pools, their tiles for the two display buffers and a floor. A particle is 10 bytes:
// x, height and z as halves, a life byte at 6 that is 0 when free, a signed speed at 7 and its
// floor height at 8. A cell is 12 bytes: x, height, z and life as halves, x and z speeds as bytes
// at 8 and 9, and the falling speed at 10.
class Ground : public SceneEffects {
 protected:
  void SetUp() override {
    SceneEffects::SetUp();
    particles = call(kHeapAlloc, {255 * 10, 0});
    cells = call(kHeapAlloc, {540 * 12, 0});
    set(g::arena_effect_ground_particles, particles);
    set(g::arena_effect_thrown_cells, cells);
    for (u32 b = 0; b < 2; ++b) {
      particle_tiles[b] = call(kHeapAlloc, {255 * 12, 0});
      cell_tiles[b] = call(kHeapAlloc, {540 * 16, 0});
      set(g::arena_effect_ground_particle_tiles + 4 * b, particle_tiles[b]);
      set(g::arena_effect_thrown_cell_tiles + 4 * b, cell_tiles[b]);
      // The code and colour words are filled in beforehand; the drawing tests check only the
      // position and length of these tiles. Code 0x68 is a one-pixel tile without a size word,
      // hence 12 bytes against 16 for 0x60.
      for (u32 k = 0; k < 255; ++k) set(particle_tiles[b] + 12 * k + 4, 0x6880B0F0);
      for (u32 k = 0; k < 540; ++k) set(cell_tiles[b] + 16 * k + 4, 0x60FFD0A0);
    }
    for (u32 k = 0; k < 2550; k += 2) set_half(particles + k, 0);
    for (u32 k = 0; k < 6480; k += 4) set(cells + k, 0);
    grid = call(kHeapAlloc, {128 * 512, 0});
    // The grid has 128 rows of 512 bytes, four bytes to a cell with the height in the low half.
    for (u32 r = 0; r < 128; ++r)
      for (u32 c = 0; c < 128; ++c) set(grid + 512 * r + 4 * c, static_cast<u16>(floor_at(c, r)));
    set(g::arena_stage_height_grid, grid);
  }
  // The kit floor: a slope across the columns, with one cell at -100.
  static s16 floor_at(u32 column, u32 row) {
    // Columns and rows weigh differently so that swapping them shows: column 62, row 58 gives 124
    // - 174 = -50, while the swapped pair gives 116 - 186 = -70.
    return column == 64 && row == 64
               ? s16(-100)
               : static_cast<s16>(2 * static_cast<s32>(column) - 3 * static_cast<s32>(row));
  }
  u32 particle(u32 i) const { return particles + 10 * i; }
  u32 cell(u32 i) const { return cells + 12 * i; }
  void spawn_at(s32 x, s32 z) {
    // The point's own height is far from any floor height, so a spawn that used it instead of the
    // grid would fail.
    put_vector(kPoint, x, 12345, z);
    call(kSpawnGround, {kPoint});
  }
  u32 particles = 0, cells = 0, grid = 0;
  u32 particle_tiles[2] = {}, cell_tiles[2] = {};
};

TEST_F(Ground, NothingStartsWhileTheFirst251AreInFlight) {
  // Entries 251 to 254 stay free, yet the spawn may not use them. The unchanged seed shows that it
  // also draws nothing when it finds no place.
  for (u32 i = 0; i < 251; ++i) set_byte(particle(i) + 6, 5);
  const auto pool = bytes(particles, 2550);
  const u32 s0 = seed();
  spawn_at(16000, 16000);
  EXPECT_EQ(bytes(particles, 2550), pool);
  EXPECT_EQ(seed(), s0);
}

TEST_F(Ground, TwoSpawnsStartSixtyFourInPoolOrderOnTheFloor) {
  for (const u32 s0 : {1u, 0x89ABCDEFu, 4242u}) {
    SCOPED_TRACE(testing::Message() << "seed " << s0);
    call(kClearGround);
    set_byte(particle(5) + 6, 9);  // in flight: skipped
    set_seed(s0);
    spawn_at(16000, 15000);
    spawn_at(9000, 20000);
    HostRand r{s0};
    u32 started = 0;
    // Two spawns of 32 fill entries 0 to 64 without entry 5. The first 32 belong to the first
    // point even though they reach entry 32.
    for (u32 i = 0; i < 66; ++i) {
      if (i == 5) continue;
      const bool first = started < 32;
      const s32 ax = first ? 16000 : 9000, az = first ? 15000 : 20000;
      // The draws must stay in this order, x, z and then speed, because all three come from one
      // sequence. A skipped entry draws nothing.
      const s16 x = static_cast<s16>(ax + r.next() % 64 - 32),
                z = static_cast<s16>(az + r.next() % 64 - 32);
      // A floor cell is 256 units wide, so the high byte of a coordinate is its index: x = 16000
      // lies in column 62.
      const s16 h = floor_at(static_cast<u8>(static_cast<u16>(x) >> 8),
                             static_cast<u8>(static_cast<u16>(z) >> 8));
      const s8 vy = static_cast<s8>(-(r.next() % 10) - 10);
      EXPECT_EQ(shalf(particle(i)), x) << i;
      EXPECT_EQ(shalf(particle(i) + 4), z) << i;
      EXPECT_EQ(shalf(particle(i) + 2), h) << i;
      EXPECT_EQ(shalf(particle(i) + 8), h) << i;
      EXPECT_EQ(static_cast<s8>(byte(particle(i) + 7)), vy) << i;
      EXPECT_EQ(byte(particle(i) + 6), 20) << i;
      ++started;
      if (started == 64) break;
    }
    EXPECT_EQ(byte(particle(66) + 6), 0);
    // Equal seeds confirm 64 x 3 = 192 draws and no more.
    EXPECT_EQ(seed(), r.seed);
  }
}

TEST_F(Ground, AParticleOverTheLowCellStartsThereRisingTenToNineteen) {
  for (const u32 s0 : {8u, 0x1111u, 0xF0F0F0F0u}) {
    // Without the clear, the second seed's particles would start at entry 32 and the loop below
    // would check the first seed's again.
    call(kClearGround);
    set_seed(s0);
    // Every offset of -32 to 31 about the cell's middle stays on cell (64, 64).
    spawn_at(64 * 256 + 128, 64 * 256 + 128);
    for (u32 i = 0; i < 32; ++i) {
      // The slope alone would give 128 - 192 = -64 here, so -100 can only come from the low cell
      // itself.
      EXPECT_EQ(shalf(particle(i) + 2), -100);
      EXPECT_EQ(shalf(particle(i) + 8), -100);
      const s8 vy = static_cast<s8>(byte(particle(i) + 7));
      EXPECT_GE(vy, -19);
      EXPECT_LE(vy, -10);
    }
  }
}

TEST_F(Ground, TheClearEmptiesBothPoolsAndTheCountdowns) {
  for (u32 i = 0; i < 255; ++i) {
    set(particle(i), 0x01020304);
    set(particle(i) + 4, 0x05060708);
  }
  for (u32 i = 0; i < 540; ++i) {
    set(cell(i), 0x11111111);
    set(cell(i) + 4, 0x22222222);
    set(cell(i) + 8, 0x33333333);
  }
  // The two countdowns start from different nonzero values, so both have to be cleared for the
  // test to pass.
  set_byte(g::arena_first_actor + 0x90B, 7);
  set_byte(g::arena_second_actor + 0x90B, 9);
  call(kClearGround);
  for (u32 i = 0; i < 255; ++i) {
    EXPECT_EQ(word(particle(i)), 0u);
    EXPECT_EQ(half(particle(i) + 4), 0u);
    EXPECT_EQ(byte(particle(i) + 6), 0);
    // The word at 4 was 0x05060708, stored low byte first, so byte 7 holds 0x05. A life of 0 is
    // enough to free the entry.
    EXPECT_EQ(byte(particle(i) + 7), 0x05);  // the speed is left
  }
  for (u32 i = 0; i < 540; ++i) {
    EXPECT_EQ(word(cell(i)), 0u);
    EXPECT_EQ(word(cell(i) + 4), 0u);
    // The last word holds the three speeds, which the clear also leaves alone.
    EXPECT_EQ(word(cell(i) + 8), 0x33333333u);
  }
  EXPECT_EQ(byte(g::arena_first_actor + 0x90B), 0);
  EXPECT_EQ(byte(g::arena_second_actor + 0x90B), 0);
}

class EffectsPhase : public Ground {
 protected:
  // A falling sparkle of a kind at a frame, by hand.
  void falling(u32 i, u32 kind, s16 x, s16 y, s16 z, u8 frame) {
    const u32 s = sparkle_at(i);
    set_byte(s + kActive, 1);
    set_byte(s + kType, 0);
    set_byte(s + kFrame, frame);
    set(s + kKind, g::arena_effect_sparkle_kinds + 20 * kind);
    set_half(s + kX, static_cast<u16>(x));
    set_half(s + kY, static_cast<u16>(y));
    set_half(s + kZ, static_cast<u16>(z));
  }
  // Builds a trail sparkle (type 1) or a line sparkle (type 2) linked to the one before it; a prev
  // of 0 makes it the head of its chain. Only trails have a size, here 12. A line sparkle's far
  // end, at 100 to 104, is left for the test to set.
  void chained(u32 i, u8 type, s16 x, s16 y, s16 z, u32 prev, u8 frame = 1) {
    const u32 s = sparkle_at(i);
    set_byte(s + kActive, 1);
    set_byte(s + kType, type);
    set_byte(s + kFrame, frame);
    set_half(s + kX, static_cast<u16>(x));
    set_half(s + kY, static_cast<u16>(y));
    set_half(s + kZ, static_cast<u16>(z));
    set(s + (type == 1 ? kTrailPrev : kLinePrev), prev);
    if (type == 1) set(s + kTrailSize, 12);
  }
  std::array<s16, 8> corners(u32 i) const {
    // The first buffer's quad lies at the very start of the sparkle, so the sparkle's address is
    // also the packet's.
    const u32 q = sparkle_at(i);  // buffer 0
    return {shalf(q + 8),  shalf(q + 10), shalf(q + 16), shalf(q + 18),
            shalf(q + 24), shalf(q + 26), shalf(q + 32), shalf(q + 34)};
  }
};

TEST_F(EffectsPhase, BillboardsAreScreenRectanglesOfTheirKindsCorners) {
  // A turn of 30 degrees about the vertical axis with 4096 as one: 3547 is its cosine and 2048 its
  // sine.
  const std::array<s16, 9> turned = {3547, 0, -2048, 0, 4096, 0, 2048, 0, 3547};
  set_view(turned, {0, 0, 900});
  // Positions are taken relative to this origin before projecting, so the first sparkle becomes
  // (100, -200, 50), as in the table of positions below.
  put_vector(g::arena_view_origin, 16000, -300, 16000);
  falling(0, 0, 16100, -500, 16050, 3);
  falling(1, 2, 15900, -400, 16200, 1);
  falling(2, 4, 16000, -300, 16000, 16);
  call(kDrawEffects, {kView});
  // The corner table: (-S, -S, 0) and (S, S, 0) through the transpose of the view.
  const s16 sizes[3] = {96, 72, 32};
  for (u32 k = 0; k < 3; ++k) {
    for (u32 c = 0; c < 2; ++c) {
      const s32 s = c == 0 ? -sizes[k] : sizes[k];
      // Using the transpose turns the corners back against the view, so the billboard faces the
      // screen. The shift rounds down, so the two corners are not exact mirrors: for size 96 they
      // are (-84, -96, 48) and (83, 96, -48).
      for (u32 a = 0; a < 3; ++a)
        EXPECT_EQ(sword(kCorners + 32 * k + 16 * c + 4 * a),
                  (turned[a] * s + turned[3 + a] * s) >> 12)
            << k << c << a;
    }
  }
  const u32 kinds[3] = {0, 2, 4};
  const s32 pos[3][3] = {{100, -200, 50}, {-100, -100, 200}, {0, 0, 0}};
  const u8 frames[3] = {3, 1, 16};
  for (u32 i = 0; i < 3; ++i) {
    // Kinds 0, 2 and 4 use corner sets 0, 1 and 2, the sizes 96, 72 and 32.
    const u32 set_of = kinds[i] == 0 ? 0 : (kinds[i] == 2 ? 1 : 2);
    s32 a[3], b[3];
    for (u32 k = 0; k < 3; ++k) {
      a[k] = pos[i][k] + static_cast<s16>(sword(kCorners + 32 * set_of + 4 * k));
      b[k] = pos[i][k] + static_cast<s16>(sword(kCorners + 32 * set_of + 16 + 4 * k));
    }
    const auto p0 = project(a[0], a[1], a[2]), p3 = project(b[0], b[1], b[2]);
    // Only two opposite corners are projected; the other two mix their x and y, which keeps the
    // rectangle upright on the screen.
    EXPECT_EQ(corners(i), (std::array<s16, 8>{p0.first, p0.second, p3.first, p0.second, p0.first,
                                              p3.second, p3.first, p3.second}))
        << i;
    const u32 q = sparkle_at(i);
    const auto t = kit::sparkle_frames(kinds[i]);
    const u8 w = byte(g::arena_effect_sparkle_kinds + 20 * kinds[i] + 8),
             h = byte(g::arena_effect_sparkle_kinds + 20 * kinds[i] + 9);
    // Frames count from 1 and the coordinate tables from 0.
    const u8 u0 = t.u[frames[i] - 1u], v0 = t.v[frames[i] - 1u];
    EXPECT_EQ((std::array<u8, 8>{byte(q + 12), byte(q + 13), byte(q + 20), byte(q + 21),
                                 byte(q + 28), byte(q + 29), byte(q + 36), byte(q + 37)}),
              (std::array<u8, 8>{u0, v0, u8(u0 + w), v0, u0, u8(v0 + h), u8(u0 + w), u8(v0 + h)}))
        << i;
    // The second corner's depth decides the entry. Taking 64 off moves the billboard four entries
    // nearer, and only depths above 64 are reduced, so the result cannot turn negative.
    s32 z = depth(b[0], b[1], b[2]);
    if (z > 64) z -= 64;
    const auto at_entry = linked(static_cast<u32>(z) >> 4);
    // Other sparkles may share the entry, so the quad is searched for and not expected alone.
    EXPECT_NE(std::find(at_entry.begin(), at_entry.end(), q), at_entry.end()) << i;
    EXPECT_EQ(word(q) >> 24, 9u);
  }
  EXPECT_EQ(half(sparkle_at(0) + 14), 0x6400 + 2);  // kind 0 takes its frame's palette
}

TEST_F(EffectsPhase, ACornerSetAboveTwoCollapsesAndDepthSixtyFourKeepsEntryFour) {
  // Byte 11 of a kind's record selects the corner set. There are sets 0 to 2; with 3 the corners
  // add nothing and all four fall on the sparkle's own point.
  set_byte(g::arena_effect_sparkle_kinds + 20 * 1 + 11, 3);
  set_view({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 0});
  struct Case {
    s16 z;
    u32 entry;
  };
  // Without a translation the depth equals z. 64 is not above the limit and stays at 64 / 16 = 4,
  // while 65 drops to 1 and entry 0; 80 gives 16 / 16 = 1 and 200 gives 136 / 16 = 8.
  for (const Case c : {Case{64, 4}, Case{80, 1}, Case{65, 0}, Case{200, 8}}) {
    clear_ot();
    falling(0, 1, 10, -20, c.z, 1);
    call(kDrawEffects, {kView});
    const auto p = project(10, -20, c.z);
    EXPECT_EQ(corners(0), (std::array<s16, 8>{p.first, p.second, p.first, p.second, p.first,
                                              p.second, p.first, p.second}));
    const auto at_entry = linked(c.entry);
    ASSERT_EQ(at_entry.size(), 1u) << c.z;
    EXPECT_EQ(at_entry[0], sparkle_at(0));
  }
}

TEST_F(EffectsPhase, CoincidingTrailHeadsMakeAQuadAboutOneUnitWide) {
  set_view({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 400});
  // Both sparkles share one position, so the path between them has no direction to take the sides
  // from.
  chained(0, 1, 30, -40, 0, 0, 2);
  chained(1, 1, 30, -40, 0, sparkle_at(0), 3);
  call(kDrawEffects, {kView});
  // Without a previous sparkle: sides (0, -+size), nothing linked for it.
  const auto a0 = project(30, -52, 0), a1 = project(30, -28, 0);
  // The screen positions of a trail sparkle's two sides are kept at 96 to 102, where the next
  // sparkle in the chain finds them. The head stores them although it draws no quad.
  EXPECT_EQ(shalf(sparkle_at(0) + 96), a0.first);
  EXPECT_EQ(shalf(sparkle_at(0) + 98), a0.second);
  EXPECT_EQ(shalf(sparkle_at(0) + 100), a1.first);
  EXPECT_EQ(shalf(sparkle_at(0) + 102), a1.second);
  // d = 0: a = b = -1, sides (-1, 1, 0) and (1, -1, 0).
  const auto b0 = project(29, -39, 0), b1 = project(31, -41, 0);
  const auto c = corners(1);
  EXPECT_EQ(c[0], b0.first);
  EXPECT_EQ(c[1], b0.second);
  EXPECT_EQ(c[2], b1.first);
  EXPECT_EQ(c[3], b1.second);
  const auto all = all_linked();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].second, sparkle_at(1));
  // Trails keep their full depth, without the 64 that billboards lose: 400 / 16 is entry 25.
  EXPECT_EQ(all[0].first, static_cast<u32>(depth(31, -41, 0)) >> 4);
  EXPECT_EQ(word(sparkle_at(1) + 4) & 0xFFFFFF, 0x282828u);  // 64 - 8 x 3
}

TEST_F(EffectsPhase, ATrailQuadJoinsTheOlderSidesWithoutCrossing) {
  set_view({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 500});
  // Reversing the path swaps the sparkle's left and right sides, so both directions are needed to
  // show that the quad still joins matching sides.
  for (const s32 dir : {1, -1}) {
    clear_ot();
    chained(0, 1, 0, 0, 0, 0);
    chained(1, 1, s16(100 * dir), s16(30 * dir), 0, sparkle_at(0));
    call(kDrawEffects, {kView});
    const auto c = corners(1);
    // Corners 0 and 2 lie on one side of the trail's path, 1 and 3 on the other.
    const s32 hx = shalf(sparkle_at(1) + 104) - shalf(sparkle_at(0) + 104);
    const s32 hy = shalf(sparkle_at(1) + 106) - shalf(sparkle_at(0) + 106);
    // The sign of the cross product with the path from the older centre to the newer one, both
    // stored at 104 and 106, tells on which side a point lies. The products are taken in 64 bits
    // because differences of 16-bit coordinates can overflow 32.
    const auto side = [&](s32 x, s32 y) {
      const std::int64_t v = std::int64_t{hx} * (y - shalf(sparkle_at(0) + 106)) -
                             std::int64_t{hy} * (x - shalf(sparkle_at(0) + 104));
      return v > 0 ? 1 : (v < 0 ? -1 : 0);
    };
    // The hardware draws a four-point polygon as triangles 0-1-2 and 1-2-3, so 0 and 2 must share
    // a side, as must 1 and 3; otherwise the quad would fold into a bow tie.
    EXPECT_EQ(side(c[0], c[1]), side(c[4], c[5])) << dir;
    EXPECT_EQ(side(c[2], c[3]), side(c[6], c[7])) << dir;
    EXPECT_NE(side(c[0], c[1]), side(c[2], c[3])) << dir;
    // The older corners are the first sparkle's side points.
    const std::array<s16, 4> older = {shalf(sparkle_at(0) + 96), shalf(sparkle_at(0) + 98),
                                      shalf(sparkle_at(0) + 100), shalf(sparkle_at(0) + 102)};
    // Either order is right, since it depends on the path's direction which older side matches
    // corner 0.
    EXPECT_TRUE((std::array<s16, 4>{c[4], c[5], c[6], c[7]} == older) ||
                (std::array<s16, 4>{c[6], c[7], c[4], c[5]} == older));
  }
}

TEST_F(EffectsPhase, LineSparklesJoinTheirFarEndsToThePreviousOnes) {
  const std::array<s16, 9> tilted = {4096, 0, 0, 0, 3547, -2048, 0, 2048, 3547};
  set_view(tilted, {0, 0, 800});
  chained(0, 2, -50, -60, 10, 0);
  // Halves 100 to 104 are the far end's x, y and z in the world, unlike a trail's, which hold
  // screen positions.
  set_half(sparkle_at(0) + 100, static_cast<u16>(-20));
  set_half(sparkle_at(0) + 102, static_cast<u16>(-120));
  set_half(sparkle_at(0) + 104, 30);
  chained(1, 2, 40, -70, 20, sparkle_at(0), 5);
  set_half(sparkle_at(1) + 100, 90);
  set_half(sparkle_at(1) + 102, static_cast<u16>(-150));
  set_half(sparkle_at(1) + 104, 60);
  call(kDrawEffects, {kView});
  const auto p0 = project(40, -70, 20), p1 = project(90, -150, 60), p2 = project(-50, -60, 10),
             p3 = project(-20, -120, 30);
  // The corners run from this sparkle's point and far end to the previous one's point and far end.
  EXPECT_EQ(corners(1), (std::array<s16, 8>{p0.first, p0.second, p1.first, p1.second, p2.first,
                                            p2.second, p3.first, p3.second}));
  const auto all = all_linked();
  ASSERT_EQ(all.size(), 1u);  // the first has no previous sparkle
  // The previous sparkle's near point gives the depth, again without taking 64 off.
  EXPECT_EQ(all[0].first, static_cast<u32>(depth(-50, -60, 10)) >> 4);
  // Brightness falls by 8 a frame from 64: frame 5 gives 24, which is 0x18.
  EXPECT_EQ(word(sparkle_at(1) + 4) & 0xFFFFFF, 0x181818u);
}

TEST_F(EffectsPhase, FourParticlesOfOneParityDrawThreeAndAllMove) {
  for (const u32 buffer : {0u, 1u}) {
    clear_ot();
    set_byte(g::arena_display_buffer_index, buffer);
    call(kClearGround);
    for (u32 k = 0; k < 4; ++k) {
      // The display buffer's index picks the parity: buffer 0 handles entries 0, 2, 4 and 6,
      // buffer 1 the odd ones.
      const u32 p = particle(buffer + 2 * k);
      set_half(p, static_cast<u16>(10 * k));
      set_half(p + 2, static_cast<u16>(-50));
      set_half(p + 4, 0);
      set_byte(p + 6, 20);
      set_byte(p + 7, static_cast<u8>(-12));
      set_half(p + 8, static_cast<u16>(-55 + 3 * s32(k)));
    }
    set_byte(particle(1 - buffer) + 6, 20);  // the other parity: left for the other frame
    const auto other = bytes(particle(1 - buffer), 10);
    call(kDrawEffects, {kView});
    const auto all = all_linked();
    // Projection goes in batches of three and an incomplete batch is not drawn, so the fourth
    // particle only moves.
    ASSERT_EQ(all.size(), 3u) << buffer;
    for (u32 k = 0; k < 3; ++k) {
      // Tiles are taken in drawing order and not by the particle's entry: entries 0, 2 and 4 use
      // tiles 0, 1 and 2.
      const u32 t = particle_tiles[buffer] + 12 * k;
      // The height is still -50, so a particle is drawn before it moves.
      const auto sp = project(10 * s32(k), -50, 0);
      EXPECT_EQ(shalf(t + 8), sp.first);
      EXPECT_EQ(shalf(t + 10), sp.second);
      EXPECT_EQ(word(t) >> 24, 2u);
      EXPECT_FALSE(linked(static_cast<u32>(depth(10 * s32(k), -50, 0)) >> 4).empty());
    }
    for (u32 k = 0; k < 4; ++k) {
      const u32 p = particle(buffer + 2 * k);
      // The speed is added first and then grows by 2: -50 - 12 = -62, and -12 becomes -10.
      EXPECT_EQ(shalf(p + 2), -62);
      EXPECT_EQ(static_cast<s8>(byte(p + 7)), -10);
      // Reaching its floor height ends it.
      EXPECT_EQ(byte(p + 6), -62 >= -55 + 3 * s32(k) ? 0 : 20) << k;
    }
    EXPECT_EQ(bytes(particle(1 - buffer), 10), other);
  }
}

TEST_F(EffectsPhase, AFallingCellIsLimitedToSixteenAndThrownCellsDrawInThrees) {
  for (u32 k = 0; k < 3; ++k) {
    const u32 c = cell(k);
    set_half(c, static_cast<u16>(100 * k));
    set_half(c + 2, 0);
    set_half(c + 4, 50);
    set_half(c + 6, 20);
    set_byte(c + 8, 5);
    set_byte(c + 9, static_cast<u8>(-3));
    // One cell falls faster than the limit and two still rise, so both the limited and the plain
    // move are covered.
    set_half(c + 10, k == 0 ? 30 : static_cast<u16>(-12));
  }
  call(kDrawEffects, {kView});
  // Only the distance moved is limited: the cell drops 16 for a speed of 30, while the speed
  // itself grows on to 32.
  EXPECT_EQ(shalf(cell(0) + 2), 16);
  EXPECT_EQ(shalf(cell(0) + 10), 32);
  EXPECT_EQ(shalf(cell(1) + 2), -12);
  EXPECT_EQ(shalf(cell(1) + 10), -10);
  EXPECT_EQ(shalf(cell(0) + 6), 19);
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_EQ(shalf(cell(k)), 100 * s32(k) + 5);
    EXPECT_EQ(shalf(cell(k) + 4), 47);
    const u32 t = cell_tiles[0] + 16 * k;
    const auto sp = project(100 * s32(k) + 5, 0, 47);  // moved along x and z before drawing
    EXPECT_EQ(shalf(t + 8), sp.first);
    EXPECT_EQ(shalf(t + 10), sp.second);
    EXPECT_EQ(word(t) >> 24, 3u);
  }
  EXPECT_EQ(all_linked().size(), 3u);
}

// The game's one sequence after a scripted run of the effects: each step draws exactly as many
// numbers as its routine's rule makes, in order, whatever the seed.
TEST_F(EffectsPhase, AScriptedRunDrawsWhatTheHostCounts) {
  const u32 em = call(kCreateEmitter, {kit::kHitSparkShape});
  // This pool is made before the first set_seed, so its own draws do not count.
  call(kAllocPool, {em, 96});
  set_half(em + emitter::kSpread, 768);
  set_half(em + emitter::kSpeed, 8);
  set_half(em + emitter::kSpeedRange, 32);
  set_half(em + emitter::kLife, 32);
  set(g::arena_effect_hit_spark_emitter, em);
  for (u32 k = 0; k < 8; ++k) set(g::arena_identity_matrix + 4 * k, 0);
  // The matrix is nine halves by rows, so the diagonal elements lie at bytes 0, 8 and 16; 4096
  // stands for one.
  for (u32 k = 0; k < 3; ++k) set_half(g::arena_identity_matrix + 8 * k, 4096);
  const u32 image = call(kHeapAlloc, {48 * 112, 0});
  // The glow needs its image and both fields in place here, or its step would return without
  // drawing its 112 numbers.
  for (const u32 global : {g::arena_glow_old_field, g::arena_glow_new_field}) {
    const u32 field = call(kHeapAlloc, {50 * 112 * 2, 0});
    for (u32 k = 0; k < 50 * 112 * 2; k += 4) set(field + k, 0);
    set(global, field);
  }
  set(g::arena_glow_image, image);
  const u32 pairs = g::arena_sound_command_effect_pairs, table = 0x80011800;
  for (u32 k = 0; k < 16; ++k) set_byte(table + k, static_cast<u8>(k));
  for (u32 k = 0; k < 128; ++k) set_byte(pairs + k, 0);
  set(g::arena_first_actor + 0x1664, table);
  const u32 spark = 0x80011000;
  put_vector(kPoint, 16000, -300, 16000);
  put_vector(kPoint2, 16700, -900, 15500);
  // A step pairs a call with the count of numbers it must draw; the name appears only in the
  // failure message.
  struct Step {
    const char* what;
    std::function<void()> run;
    u32 draws;
  };
  const std::vector<Step> steps = {
      {"jittered sparkle",
       [&] {
         call(kSpawnSparkle, {kPoint, 9});
       },
       3},
      {"plain sparkle",
       [&] {
         call(kSpawnSparkle, {kPoint, 3});
       },
       0},
      {"unknown kind",
       [&] {
         // A kind that does not exist must leave the sequence alone, or everything drawn after it
         // would shift.
         call(kSpawnSparkle, {kPoint, 13});
       },
       0},
      {"bolt 17",
       [&] {
         // The three bolt kinds draw 21 groups of 5, 4 and 3 numbers, so 105, 84 and 63.
         call(kBolt, {kPoint, kPoint2, 17});
       },
       21 * 5},
      {"bolt 18",
       [&] {
         call(kBolt, {kPoint, kPoint2, 18});
       },
       21 * 4},
      {"bolt 19",
       [&] {
         call(kBolt, {kPoint, kPoint2, 19});
       },
       21 * 3},
      {"trail",
       [&] {
         call(kStartTrail, {0, kPoint, 5, 1});
       },
       0},
      {"ground particles", [&] { call(kSpawnGround, {kPoint}); }, 32 * 3},
      {"tile pool",
       [&] {
         // Filling this emitter's pool draws one number for each of its 10 entries.
         call(kAllocPool, {call(kCreateEmitter, {kit::kTile}), 10});
       },
       10},
      {"sixteen hit sparks",
       [&] {
         set(g::arena_effect_hit_spark_count, 16);
         // The count is set inside the step so that each seed's run starts with 16 sparks,
         // whatever the run before left. At three draws a spark that makes 48.
         call(kEmitHitSparks, {kOt, kView});
       },
       16 * 3},
      {"box",
       [&] {
         call(kPlace, {kit::kInBox, em, spark, kView});
       },
       3},
      {"rotated rectangle",
       [&] {
         call(kPlace, {kit::kInRotatedRect, em, spark, kView});
       },
       2},
      {"ellipse",
       [&] {
         call(kPlace, {kit::kInRotatedEllipse, em, spark, kView});
       },
       2},
      {"ring",
       [&] {
         call(kPlace, {kit::kOnRotatedRing, em, spark, kView});
       },
       1},
      {"origin",
       [&] {
         call(kPlace, {kit::kAtOrigin, em, spark, kView});
       },
       0},
      {"glow step", [&] { call(kGlowStep); }, 112},
      {"random command",
       [&] {
         call(kPlayCommand, {g::arena_first_actor, 0, kPoint, 1});
       },
       1},
      {"plain effect", [&] { call(kPlayEffect, {4}); }, 0},
      {"effects phase", [&] { call(kDrawEffects, {kView}); }, 0},
      {"advance", [&] { call(kAdvance); }, 0},
  };
  // The pools are not emptied between seeds. Three runs start at most 96 ground particles, well
  // below the 251 that would stop a spawn and its draws.
  for (const u32 s0 : {1u, 0x7FFFFFFFu, 0xC0FFEE11u}) {
    set_seed(s0);
    HostRand r{s0};
    for (const Step& step : steps) {
      step.run();
      // The host discards the values: only how many were drawn matters here.
      for (u32 k = 0; k < step.draws; ++k) r.next();
      // Checking after each step, and stopping at the first mismatch, names the routine that drew
      // wrongly; later steps would all be off as well.
      ASSERT_EQ(seed(), r.seed) << step.what << ", seed " << s0;
    }
  }
}

}  // namespace
}  // namespace arena_ground_effects_test
}  // namespace arena_scene_effects_test
