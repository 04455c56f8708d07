// The spark emitters and the hit sparks: an emitter made from the kit's shape table, its pool
// set up through the dispatchers with the colour of its allocation, the tiles' sizes, the line
// shapes' paths after a reset and over draws, the placement rules on host models of the random
// draws and the rotation, the floor bounce update, and the hit-spark driver's passes (directions
// and speeds from the host's sequence, the first N dead sparks, motion, the floor rule, drawing).
#include <gtest/gtest.h>

#include "arena_scene_effects_fixture.h"

namespace arena_scene_effects_test {
namespace arena_sparks_test {
namespace {

namespace em = emitter;
namespace tables = qel_testkit::geometry_tables;

constexpr u32 kSparkScratch = 0x1F800000, kSparkOrigin = 0x1F800030;

// A spark record ends with two copies of its packet, one for each display buffer, so bytes is prim
// + 2 * prim_bytes: 24 + 2 * 16 = 56 for kLine2. length counts the packet's words after its first:
// 16 / 4 - 1 = 3.
struct ShapeCase {
  kit::Shape shape;
  u32 bytes, prim, prim_bytes, length, code;
};
// The room between byte 16 and prim holds earlier points of 8 bytes each: one for kLine2, two for
// kLine3 and three for kLine4. Dots and tiles keep none, so their packets start at 16.
constexpr ShapeCase kShapes[] = {{kit::kDot, 40, 16, 12, 2, 0x6A},
                                 {kit::kLine2, 56, 24, 16, 3, 0x42},
                                 {kit::kLine3, 80, 32, 24, 5, 0x4A},
                                 {kit::kLine4, 96, 40, 28, 6, 0x4E},
                                 {kit::kTile, 48, 16, 16, 3, 0x62}};

class Sparks : public SceneEffects {
 protected:
  // The colour goes in before the pool is allocated because the setup copies it into the packets;
  // written later it would not reach them. rgb has red in its low byte, so 0x302010 is red 0x10,
  // green 0x20, blue 0x30.
  u32 make(kit::Shape shape, u32 count, u32 rgb = 0x302010) {
    const u32 e = call(kCreateEmitter, {shape});
    set_byte(e + em::kR, rgb & 0xFF);
    set_byte(e + em::kR + 1, rgb >> 8 & 0xFF);
    set_byte(e + em::kR + 2, rgb >> 16 & 0xFF);
    call(kAllocPool, {e, count});
    return e;
  }
  u32 spark(u32 e, u32 i) const { return word(e + em::kSparks) + i * half(e + em::kSize); }
  // The position, life and speed fill the first 14 bytes. The stored path and the packets behind
  // them are left as they are, which the path test relies on when it moves a spark between draws.
  void put_spark(u32 s, s16 x, s16 y, s16 z, s16 life, s16 vx = 0, s16 vy = 0, s16 vz = 0) {
    const s16 v[7] = {x, y, z, life, vx, vy, vz};
    for (u32 k = 0; k < 7; ++k) set_half(s + 2 * k, static_cast<u16>(v[k]));
  }
  std::array<s16, 4> head(u32 s) const {
    return {shalf(s), shalf(s + 2), shalf(s + 4), shalf(s + 6)};
  }
  void set_svector(u32 a, s16 x, s16 y, s16 z) {
    set_half(a, static_cast<u16>(x));
    set_half(a + 2, static_cast<u16>(y));
    set_half(a + 4, static_cast<u16>(z));
  }
  void set_spark_origin(s16 x, s16 y, s16 z) {
    set(g::arena_spark_gte_scratch, kSparkScratch);
    set(g::arena_spark_view_origin, kSparkOrigin);
    set_svector(kSparkOrigin, x, y, z);
  }
  // The hit-spark emitter as the mode task makes it.
  u32 make_hit_emitter() {
    const u32 e = make(static_cast<kit::Shape>(kit::kHitSparkShape), 96, 0xC08080);
    set_half(e + em::kGravity, 4);
    // The spread of 768 limits the tilt to less than 768 / 4096 of a turn. The speed range below
    // is a modulus too, so speeds run from 8 to 8 + 31 = 39.
    set_half(e + em::kSpread, 768);
    set_half(e + em::kSpeed, 8);
    set_half(e + em::kSpeedRange, 32);
    set_half(e + 104, 0);
    set_half(e + em::kLife, 32);
    set(g::arena_effect_hit_spark_emitter, e);
    for (u32 k = 0; k < 8; ++k) set(g::arena_identity_matrix + 4 * k, 0);
    set_half(g::arena_identity_matrix, 4096);
    set_half(g::arena_identity_matrix + 8, 4096);
    set_half(g::arena_identity_matrix + 16, 4096);
    return e;
  }
};

TEST_F(Sparks, AnEmitterTakesItsShapesRoutinesAndTheDefaults) {
  const auto table = kit::spark_shapes();
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(testing::Message() << "shape " << c.shape);
    const u32 e = call(kCreateEmitter, {c.shape});
    EXPECT_EQ(shalf(e + em::kSize), static_cast<s16>(c.bytes));
    // The table has four words for each shape, so shape n starts at word 4 * n; the first three
    // are its setup, reset and draw routines.
    EXPECT_EQ(word(e + em::kSetup), table[4 * c.shape]);
    EXPECT_EQ(word(e + em::kReset), table[4 * c.shape + 1]);
    EXPECT_EQ(word(e + em::kDraw), table[4 * c.shape + 2]);
    EXPECT_EQ(word(e + em::kPlace), kit::placement_rules()[0]);
    EXPECT_EQ(word(e + em::kUpdate), kit::update_callback());
    EXPECT_EQ(word(e + em::kSparks), 0u);
    for (u32 k = 0; k < 3; ++k) {
      // With the offset at half the range, a default box is centred on the origin: a draw % 4096 -
      // 2048 lies between -2048 and 2047.
      EXPECT_EQ(shalf(e + em::kRange + 2 * k), 4096);
      EXPECT_EQ(shalf(e + em::kOffset + 2 * k), 2048);
      EXPECT_EQ(shalf(e + em::kTurn + 2 * k), 0);
      EXPECT_EQ(byte(e + em::kR + k), 255);
    }
    EXPECT_EQ(shalf(e + em::kSpread), 1);
    EXPECT_EQ(shalf(e + em::kSpeed), 256);
    EXPECT_EQ(shalf(e + em::kSpeedRange), 256);
    EXPECT_EQ(shalf(e + em::kLife), 100);
    EXPECT_EQ(shalf(e + em::kGravity), 0);
  }
}

TEST_F(Sparks, APoolsPrimitivesKeepTheColourOfTheirAllocation) {
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(testing::Message() << "shape " << c.shape);
    const u32 e = make(c.shape, 3, 0x0A141E);
    set_byte(e + em::kR, 200);  // after the allocation: changes nothing
    for (u32 i = 0; i < 3; ++i) {
      const u32 s = spark(e, i);
      EXPECT_EQ(shalf(s + 6), 0);
      for (u32 q = 0; q < 2; ++q) {
        const u32 p = s + c.prim + q * c.prim_bytes;
        EXPECT_EQ(word(p) >> 24, c.length);
        EXPECT_EQ(word(p + 4), c.code << 24 | 0x0A141Eu);
        // A polyline packet needs an end mark, as the GPU reads points until it finds one; it is
        // the packet's last word.
        if (c.shape == kit::kLine3 || c.shape == kit::kLine4) {
          EXPECT_EQ(word(p + c.prim_bytes - 4), 0x55555555u);
        }
      }
    }
    // A new pool takes the colour as it is then; the old one goes to the delayed free.
    call(kAllocPool, {e, 1});
    EXPECT_EQ(byte(spark(e, 0) + c.prim + 4), 200);
    call(kAllocPool, {e, 0});
    EXPECT_EQ(shalf(e + em::kCount), 0);
    call(kStopSparks, {e});
  }
}

TEST_F(Sparks, TilesAreFourByTwoOrSixByThreeByTheirDraw) {
  for (const u32 s0 : {1u, 0xABCDEFu, 0x80000001u}) {
    set_seed(s0);
    const u32 e = make(kit::kTile, 12);
    HostRand r{s0};
    for (u32 i = 0; i < 12; ++i) {
      // One draw serves a spark's two copies, or the tile would change size as the buffers swap.
      // An odd draw gives 6 by 3, an even one 4 by 2.
      const s32 n = r.next();
      for (u32 q = 0; q < 2; ++q) {
        EXPECT_EQ(shalf(spark(e, i) + 16 + 16 * q + 12), 4 + 2 * (n % 2));
        EXPECT_EQ(shalf(spark(e, i) + 16 + 16 * q + 14), 2 + n % 2);
      }
    }
    EXPECT_EQ(seed(), r.seed);
  }
}

TEST_F(Sparks, StoppingKillsEverySpark) {
  const u32 e = make(kit::kDot, 5);
  for (u32 i = 0; i < 5; ++i) put_spark(spark(e, i), 1, 2, 3, 9);
  call(kStopSparks, {e});
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(shalf(spark(e, i) + 6), 0);
}

TEST_F(Sparks, ALineSparkAfterAResetIsAPointThenShowsItsPath) {
  struct Case {
    kit::Shape shape;
    u32 points, prim, prim_bytes;
    bool relative;  // drawn from the view origin
  };
  set_spark_origin(100, -50, 200);
  for (const Case c : {Case{kit::kLine2, 2, 24, 16, false}, Case{kit::kLine3, 3, 32, 24, true},
                       Case{kit::kLine4, 4, 40, 28, false}}) {
    SCOPED_TRACE(testing::Message() << "shape " << c.shape);
    clear_ot();
    const u32 e = make(c.shape, 1);
    const u32 s = spark(e, 0);
    put_spark(s, 300, -400, 500, 7);
    call(kReset, {e, s});
    // The reset fills the stored points with the whole head, life included, so no line runs back
    // to where the slot's last spark was.
    for (u32 k = 0; k + 1 < c.points; ++k)
      EXPECT_EQ((std::array<s16, 4>{shalf(s + 16 + 8 * k), shalf(s + 18 + 8 * k),
                                    shalf(s + 20 + 8 * k), shalf(s + 22 + 8 * k)}),
                head(s));
    // The path starts with the point of the reset, and the head of a draw is added after its
    // checks, so path.size() - k is the head of k draws ago.
    std::vector<std::array<s32, 3>> path = {{300, -400, 500}};
    for (u32 draw = 0; draw < 4; ++draw) {
      clear_ot();
      const std::array<s32, 3> now = {300 + 40 * s32(draw), -400 - 30 * s32(draw),
                                      500 + 10 * s32(draw)};
      put_spark(s, s16(now[0]), s16(now[1]), s16(now[2]), 7);
      std::vector<std::array<s32, 3>> shown = {now};
      // Point 0 is the current head and point k the head k draws back, held at the reset point
      // when the path is shorter. At draw 2, kLine4 shows heads 2, 1 and 0, then the reset point.
      for (u32 k = 1; k < c.points; ++k)
        shown.push_back(path[path.size() >= k ? path.size() - k : 0]);
      call(kDraw, {e, s, kOt, kView});
      const u32 p = s + c.prim;  // buffer 0
      s32 z = 0;
      for (u32 k = 0; k < c.points; ++k) {
        const auto& w = shown[k];
        const s32 o[3] = {c.relative ? 100 : 0, c.relative ? -50 : 0, c.relative ? 200 : 0};
        const auto sp = project(w[0] - o[0], w[1] - o[1], w[2] - o[2]);
        EXPECT_EQ(shalf(p + 8 + 4 * k), sp.first) << "draw " << draw << " point " << k;
        EXPECT_EQ(shalf(p + 10 + 4 * k), sp.second) << "draw " << draw << " point " << k;
        // z is overwritten for each point, so what remains is the depth of the last and oldest
        // one; that picks the table entry.
        z = depth(w[0] - o[0], w[1] - o[1], w[2] - o[2]);
      }
      if (draw == 0) {
        for (u32 k = 1; k < c.points; ++k) EXPECT_EQ(word(p + 8 + 4 * k), word(p + 8));
      }
      const auto at_entry = linked(static_cast<u32>(z) >> 4);
      ASSERT_EQ(at_entry.size(), 1u);
      EXPECT_EQ(at_entry[0], p);
      path.push_back(now);
    }
  }
}

TEST_F(Sparks, DotsAndTilesAreDrawnAtTheirHeadsDepth) {
  set_spark_origin(1000, 0, -500);
  for (const auto& [shape, relative] : {std::pair{kit::kDot, false}, std::pair{kit::kTile, true}}) {
    clear_ot();
    set_byte(g::arena_display_buffer_index, 1);
    const u32 e = make(shape, 1);
    const u32 s = spark(e, 0);
    put_spark(s, 1200, -300, -100, 5);
    call(kReset, {e, s});
    call(kDraw, {e, s, kOt, kView});
    const u32 p = s + 16 + (shape == kit::kDot ? 12 : 16);  // the second buffer's copy
    // The tile subtracts the view origin (1000, 0, -500), giving (200, -300, 400); the dot is
    // projected as it stands.
    const s32 x = relative ? 200 : 1200, y = -300, z = relative ? 400 : -100;
    const auto sp = project(x, y, z);
    EXPECT_EQ(shalf(p + 8), sp.first);
    EXPECT_EQ(shalf(p + 10), sp.second);
    const auto at_entry = linked(static_cast<u32>(depth(x, y, z)) >> 4);
    ASSERT_EQ(at_entry.size(), 1u);
    EXPECT_EQ(at_entry[0], p);
  }
  set_byte(g::arena_display_buffer_index, 0);
}

class Placement : public Sparks {
 protected:
  // The rule's result on a host model, with rotation r applied to the local offset.
  std::array<s16, 3> place(u32 rule, const std::array<s16, 3>& origin,
                           const std::array<s16, 3>& range, const std::array<s16, 3>& offset,
                           const std::array<s16, 9>& r) {
    const u32 e = call(kCreateEmitter, {kit::kDot});
    set_svector(e + em::kOrigin, origin[0], origin[1], origin[2]);
    set_svector(e + em::kRange, range[0], range[1], range[2]);
    set_svector(e + em::kOffset, offset[0], offset[1], offset[2]);
    for (u32 k = 0; k < 9; ++k) set_half(kPoint2 + 0x40 + 2 * k, static_cast<u16>(r[k]));
    for (u32 k = 0; k < 3; ++k) set(kPoint2 + 0x40 + 20 + 4 * k, 0);
    const u32 s = 0x80011000;
    put_spark(s, 0, 0, 0, 0);
    call(kPlace, {rule, e, s, kPoint2 + 0x40});
    return {shalf(s), shalf(s + 2), shalf(s + 4)};
  }
  // Division by zero is undefined in C++, while the MIPS divide instruction leaves the dividend as
  // its remainder; rem gives that result for a range of 0.
  static s32 rem(s32 a, s32 b) { return b == 0 ? a : a % b; }
  // The sum is formed in 64 bits, shifted and clamped to 16 bits, as the geometry unit does. With
  // kTurned, (100, 0, 0) gives 70 for x and -71 for z, since the shift rounds down.
  static std::array<s32, 3> rotate(const std::array<s16, 9>& r, s32 x, s32 y, s32 z) {
    std::array<s32, 3> out;
    for (u32 i = 0; i < 3; ++i) {
      const std::int64_t v = (std::int64_t{r[3 * i]} * x + std::int64_t{r[3 * i + 1]} * y +
                              std::int64_t{r[3 * i + 2]} * z) >>
                             12;
      out[i] = static_cast<s32>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
    }
    return out;
  }
};

constexpr std::array<s16, 9> kUnrotated = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
constexpr std::array<s16, 9> kTurned = {2896, 0,     2896, 0,   4096,
                                        0,    -2896, 0,    2896};  // 45 degrees about y

TEST_F(Placement, AtTheOriginAndInABoxWithARangeOfZero) {
  const std::array<s16, 3> o{16000, -300, 15000};
  EXPECT_EQ(place(kit::kAtOrigin, o, {100, 100, 100}, {50, 50, 50}, kUnrotated), o);
  for (const u32 s0 : {11u, 0x13572468u, 0xFFFFFFFFu}) {
    set_seed(s0);
    HostRand r{s0};
    const auto p = place(kit::kInBox, o, {0, 64, -10}, {7, 32, 3}, kUnrotated);
    const s32 x = r.next(), y = r.next(), z = r.next();
    // The s16 cast matters here: a draw above 16774 would take the sum past 32767 and wrap to a
    // negative x.
    EXPECT_EQ(p[0], s16(16000 + x - 7));  // a range of 0 adds the draw itself
    EXPECT_EQ(p[1], s16(-300 + y % 64 - 32));
    EXPECT_EQ(p[2], s16(15000 + rem(z, -10) - 3));
    EXPECT_EQ(seed(), r.seed);
  }
}

TEST_F(Placement, RotatedRulesOnTheHostsDrawsAndRotation) {
  const std::array<s16, 3> o{2000, -100, 3000};
  const std::array<s16, 3> range{400, 90, 600}, offset{200, 45, 300};
  for (const auto& rot : {kUnrotated, kTurned}) {
    for (const u32 s0 : {5u, 0x0BADCAFEu, 777777u}) {
      SCOPED_TRACE(testing::Message() << "seed " << s0);
      HostRand r{s0};
      std::array<s32, 3> local;
      set_seed(s0);
      auto p = place(kit::kInRotatedBox, o, range, offset, rot);
      local = {rem(r.next(), 400) - 200, 0, 0};
      local[1] = rem(r.next(), 90) - 45;
      local[2] = rem(r.next(), 600) - 300;
      auto w = rotate(rot, local[0], local[1], local[2]);
      EXPECT_EQ(p, (std::array<s16, 3>{s16(2000 + w[0]), s16(-100 + w[1]), s16(3000 + w[2])}));

      set_seed(s0);
      r = {s0};
      p = place(kit::kInRotatedRect, o, range, offset, rot);
      // The flat rule draws nothing for y, so its second number goes to z and the height is the
      // origin's.
      local = {rem(r.next(), 400) - 200, 0, 0};
      local[2] = rem(r.next(), 600) - 300;
      w = rotate(rot, local[0], 0, local[2]);
      EXPECT_EQ(p, (std::array<s16, 3>{s16(2000 + w[0]), s16(-100 + w[1]), s16(3000 + w[2])}));

      set_seed(s0);
      r = {s0};
      p = place(kit::kInRotatedEllipse, o, range, offset, rot);
      const s32 a = r.next(), d = r.next();
      // One draw d gives the distance on both axes but is reduced by two ranges: d = 1000 leaves
      // 200 of 400 and 400 of 600. Shifting by 13 instead of 12 halves the result, so x stays
      // within 200 and z within 300.
      local = {s16((tables::sine(u32(a) & 4095) * rem(d, 400)) >> 13), 0,
               s16((tables::cosine(u32(a) & 4095) * rem(d, 600)) >> 13)};
      w = rotate(rot, local[0], 0, local[2]);
      EXPECT_EQ(p, (std::array<s16, 3>{s16(2000 + w[0]), s16(-100 + w[1]), s16(3000 + w[2])}));
      EXPECT_LE(std::abs(local[0]), 200);
      EXPECT_LE(std::abs(local[2]), 300);
      EXPECT_EQ(seed(), r.seed);
    }
  }
}

TEST_F(Placement, TheUnrotatedRingLiesAtTheOriginPlusItsDepthRange) {
  for (const u32 s0 : {2u, 0x600DF00Du, 31337u}) {
    set_seed(s0);
    HostRand r{s0};
    // The ring adds the local point (0, h, 250), so z is 700 + 250 = 950 and x stays 500. The
    // single draw sets the height, centred by half its range of 80: a draw of 45 gives -60 + 45 -
    // 40 = -55.
    const auto p =
        place(kit::kOnRotatedRing, {500, -60, 700}, {300, 80, 250}, {0, 0, 0}, kUnrotated);
    EXPECT_EQ(p, (std::array<s16, 3>{500, s16(-60 + r.next() % 80 - 40), 950}));
    EXPECT_EQ(seed(), r.seed);
  }
  // With a height range of 1 the remainder is 0 whatever the draw. Turned by 45 degrees, the depth
  // of 250 moves x by 176, to 676.
  const auto turned =
      place(kit::kOnRotatedRing, {500, -60, 700}, {300, 1, 250}, {0, 0, 0}, kTurned);
  EXPECT_EQ(turned[0], s16(500 + ((2896 * 250) >> 12)));
}

TEST_F(Sparks, TheFloorBounceHalvesADownwardSpeedBelowTheFloor) {
  // The kit's flat grid at height 0 over the whole stage.
  const u32 grid = call(kHeapAlloc, {128 * 512, 0});
  for (u32 k = 0; k < 128 * 128; ++k) set(grid + 4 * k, 0);
  set(g::arena_stage_height_grid, grid);
  const u32 e = make(kit::kDot, 1);
  struct Case {
    s16 y, vy, after;
  };
  // Heights grow downwards, so a y above 0 is below the floor. 9 becomes -4 because the half is
  // cut towards zero, and 1 becomes 0; a spark already rising or still above the floor keeps its
  // speed.
  for (const Case c :
       {Case{10, 9, -4}, Case{10, -9, -9}, Case{-10, 9, 9}, Case{1, 1, 0}, Case{5, 0, 0}}) {
    const u32 s = spark(e, 0);
    put_spark(s, 16000, c.y, 16000, 3, 0, c.vy, 0);
    // kBounce takes the spark first and the emitter second, the reverse of kReset and kDraw.
    call(kBounce, {s, e});
    EXPECT_EQ(shalf(s + 10), c.after) << c.y << " " << c.vy;
  }
}

class HitSparks : public Sparks {
 protected:
  void SetUp() override {
    Sparks::SetUp();
    e = make_hit_emitter();
    put_vector(g::arena_effect_hit_spark_position, 16100, -400, 15900);
    put_vector(g::arena_view_origin, 16000, -200, 16000);
  }
  u32 e = 0;
};

TEST_F(HitSparks, SixteenAskedWithFiveDeadEmitsFiveAndMovesTheRestAsTheyWere) {
  const u32 dead[5] = {3, 10, 40, 41, 90};
  for (u32 i = 0; i < 96; ++i) put_spark(spark(e, i), s16(i), -3000, s16(2 * i), 20, 1, -2, 3);
  for (const u32 i : dead) set_half(spark(e, i) + 6, 0);
  set(g::arena_effect_hit_spark_count, 16);
  const u32 s0 = seed();
  call(kEmitHitSparks, {kOt, kView});
  HostRand r{s0};
  for (int k = 0; k < 15; ++k) r.next();
  EXPECT_EQ(seed(), r.seed);  // three draws for each spark emitted, none for the placement
  for (u32 i = 0; i < 96; ++i) {
    const u32 s = spark(e, i);
    const bool emitted = std::find(std::begin(dead), std::end(dead), i) != std::end(dead);
    if (emitted) {
      // A new spark is moved in the call that emits it, so its life of 32 already reads 31.
      EXPECT_EQ(shalf(s + 6), 31) << i;
    } else {
      // Gravity is added before the move: -2 + 4 = 2, and then y = -3000 + 2. Moving first would
      // give -3002.
      EXPECT_EQ(head(s), (std::array<s16, 4>{s16(i + 1), -3000 + 2, s16(2 * i + 3), 19})) << i;
      EXPECT_EQ(shalf(s + 10), 2) << i;
    }
  }
  EXPECT_EQ(all_linked().size(), 96u);
}

TEST_F(HitSparks, DirectionsAndSpeedsFollowTheHostsDraws) {
  for (const u32 s0 : {17u, 0x31415926u, 0x27182818u}) {
    set_seed(s0);
    // Killing the last round's sparks makes slots 0 to 3 the first dead ones, where the checks
    // look for the burst.
    call(kStopSparks, {e});
    set(g::arena_effect_hit_spark_count, 4);
    call(kEmitHitSparks, {kOt, kView});
    HostRand r{s0};
    for (u32 i = 0; i < 4; ++i) {
      // theta is the tilt from straight up and phi the turn around that axis; phi needs no
      // modulus, as the table index is masked to 4095. At theta = 0 the direction is (0, -4096,
      // 0), since up is negative y.
      const s32 theta = r.next() % 768, phi = r.next();
      const s32 st = tables::sine(u32(theta) & 4095);
      const s32 d[3] = {(st * tables::sine(u32(phi) & 4095)) >> 12,
                        -tables::cosine(u32(theta) & 4095),
                        (st * tables::cosine(u32(phi) & 4095)) >> 12};
      const s32 speed = 8 + r.next() % 32;
      s32 v[3];
      for (u32 k = 0; k < 3; ++k) v[k] = static_cast<s16>(d[k]) * speed >> 12;
      v[1] += 4;
      const u32 s = spark(e, i);
      EXPECT_EQ(shalf(s + 8), v[0]) << i;
      EXPECT_EQ(shalf(s + 10), v[1]) << i;
      EXPECT_EQ(shalf(s + 12), v[2]) << i;
      EXPECT_EQ(head(s),
                (std::array<s16, 4>{s16(16100 + v[0]), s16(-400 + v[1]), s16(15900 + v[2]), 31}))
          << i;
      EXPECT_LE(v[1], 4);  // never more than 67.5 degrees from straight up
    }
    EXPECT_EQ(seed(), r.seed);
  }
}

TEST_F(HitSparks, StraightUpAtEightItIsFirstDrawnFourUnitsUp) {
  // A modulus of 1 turns the draws for the tilt and the extra speed into 0, leaving straight up at
  // speed 8; gravity makes that -8 + 4 = -4.
  set_half(e + em::kSpread, 1);
  set_half(e + em::kSpeedRange, 1);
  set(g::arena_effect_hit_spark_count, 1);
  call(kEmitHitSparks, {kOt, kView});
  const u32 s = spark(e, 0);
  EXPECT_EQ(head(s), (std::array<s16, 4>{16100, -404, 15900, 31}));
  EXPECT_EQ(shalf(s + 10), -4);
  // The polyline from the head back to the placement point, drawn from the view origin.
  const auto top = project(100, -204, -100), start = project(100, -200, -100);
  const u32 p = s + 32;
  EXPECT_EQ(shalf(p + 8), top.first);
  EXPECT_EQ(shalf(p + 10), top.second);
  EXPECT_EQ(shalf(p + 12), start.first);
  EXPECT_EQ(shalf(p + 14), start.second);
  EXPECT_EQ(word(p + 16), word(p + 12));
  // The geometry unit is left holding the view.
  EXPECT_EQ(shalf(0x1F800030), 16000);
}

TEST_F(HitSparks, TheFloorRuleKillsASlowBounceButDrawsIt) {
  struct Case {
    s16 y, vy;
    s16 after_vy, after_life;
  };
  // (y, vy) -> vy + 4, y + vy; below y = 0 the speed turns to two thirds, dying at 3 or less.
  for (const Case c : {Case{-2, 0, -2, 0}, Case{-2, 10, -9, 8}, Case{-1, 1, -3, 0},
                       Case{-20, 0, 4, 8}, Case{-3, 2, -4, 8}}) {
    clear_ot();
    call(kStopSparks, {e});
    const u32 s = spark(e, 0);
    put_spark(s, 16000, c.y, 16000, 9, 0, c.vy, 0);
    set(g::arena_effect_hit_spark_count, 0);
    call(kEmitHitSparks, {kOt, kView});
    // For (-2, 10) the speed becomes 14 and y 12; two thirds of 14, cut towards zero, gives -9, so
    // the spark lives on. For (-2, 0) the speed of 4 turns to -2 and the life drops to 0. (-20, 0)
    // has the same speed of 4 but stays above the floor and lives.
    EXPECT_EQ(shalf(s + 10), c.after_vy) << c.y << " " << c.vy;
    EXPECT_EQ(shalf(s + 6), c.after_life) << c.y << " " << c.vy;
    EXPECT_EQ(shalf(s + 2), c.y + c.vy + 4);  // the position is not corrected
    EXPECT_EQ(all_linked().size(), 1u);       // drawn in the frame it dies
  }
}

TEST_F(HitSparks, TwoCallsInAFrameEmitTwoBursts) {
  set(g::arena_effect_hit_spark_count, 3);
  call(kEmitHitSparks, {kOt, kView});
  call(kEmitHitSparks, {kOt, kView});
  u32 live = 0;
  for (u32 i = 0; i < 96; ++i) live += shalf(spark(e, i) + 6) != 0;
  EXPECT_EQ(live, 6u);
  // The driver reads the count without clearing it, so a caller that wants no further burst has to
  // set it to 0.
  EXPECT_EQ(sword(g::arena_effect_hit_spark_count), 3);
}

}  // namespace
}  // namespace arena_sparks_test
}  // namespace arena_scene_effects_test
