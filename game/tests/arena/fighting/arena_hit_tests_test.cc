// The hit tests on the suite's shots and trails: the capsule test's strict radius and its two
// ends, the entry point, shots across the axis and past its ends, from behind (the back range
// at its four edges), guarded, a shot and a trail in one frame, the trails' states and damage 0.
#include "arena_fighting_fixture.h"

namespace arena_fighting_test {
namespace {

constexpr u32 kOtherShots = OTHER(shots), kOtherTrails = OTHER(trails);

class ArenaHits : public Fighting {
 protected:
  s32 near(s32 ax, s32 az, s32 bx, s32 bz, s32 px, s32 pz, s32 r) {
    return static_cast<s32>(call(kNearSegment, {u(ax), u(az), u(bx), u(bz), u(px), u(pz), u(r)}));
  }
  s32 crossing(s32 ax, s32 az, s32 bx, s32 bz, s32 px, s32 pz, s32 r) {
    return static_cast<s32>(call(kFindCrossing, {u(ax), u(az), u(bx), u(bz), u(px), u(pz), u(r)}));
  }
  static u32 u(s32 v) { return static_cast<u32>(v); }
  // A live shot of the second fighter from prev to pos, its heading by its velocity.
  void shot(u32 k, std::array<s32, 3> prev, std::array<s32, 3> pos, s16 damage, s32 dist = 0) {
    const u32 s = kOtherShots + kShotSize * k;
    vec(s + shot::prev, prev[0], prev[1], prev[2]);
    vec(s + shot::pos, pos[0], pos[1], pos[2]);
    set_half(s + shot::velocity, static_cast<u32>(pos[0] - prev[0]));
    set_half(s + shot::velocity + 4, static_cast<u32>(pos[2] - prev[2]));
    set_byte(s + shot::active, 1);
    set_half(s + shot::unk3C, static_cast<u32>(damage));
    set(s + shot::dist, static_cast<u32>(dist));
  }
  // A live two-point trail of the second fighter sweeping across the body at height y.
  void trail(u32 k, s32 y, u8 damage, u8 kind, u8 state = 1, u8 bits = 0) {
    const u32 t = kOtherTrails + kTrailSize * k;
    vec(t + trail::a_prev, kCentre - 100, y, kCentre - 20);
    vec(t + trail::a, kCentre + 100, y, kCentre - 20);
    vec(t + trail::b_prev, kCentre - 100, y, kCentre + 150);
    vec(t + trail::b, kCentre + 100, y, kCentre + 150);
    set_byte(t + trail::state, state);
    set_byte(t + trail::unk44, bits);
    set_byte(t + trail::unk46, kind);
    set_byte(t + trail::unk47, damage);
    set_half(t + trail::effect, 33);
  }
  void test() { call(kTestHits, {kActor}); }
};

TEST_F(ArenaHits, TheSegmentTestIsStrictAndReachesPastTheEndButNotBehindTheStart) {
  struct Case {
    s32 px, pz, near;
  };
  // A length of 128, which the table root gives exactly.
  for (const Case c : {Case{50, 9, 1}, Case{50, 10, 0}, Case{50, -9, 1}, Case{0, 5, 1},
                       Case{-1, 0, 0}, Case{137, 0, 1}, Case{138, 0, 1}, Case{139, 0, 0}}) {
    EXPECT_EQ(near(0, 0, 128, 0, c.px, c.pz, 10), c.near) << c.px << ", " << c.pz;
  }
  EXPECT_EQ(near(5, 5, 5, 5, 5, 5, 10), 0);  // a point segment never hits
  EXPECT_EQ(crossing(-100, 0, 100, 0, 0, 0, 10), 1);
  EXPECT_EQ(sword(g::arena_actor_crossing_point_x), -10);
  EXPECT_EQ(sword(g::arena_actor_crossing_point_z), 0);
  set(g::arena_actor_crossing_point_x, 77);
  EXPECT_EQ(crossing(-100, 0, 100, 0, 0, 10, 10), 0);
  EXPECT_EQ(sword(g::arena_actor_crossing_point_x), 77);  // a miss stores nothing
}

TEST_F(ArenaHits, AShotAcrossTheAxisHitsAndIsSpent) {
  set(FIELD(angle), 0);
  shot(2, {kCentre - 60, -150, kCentre}, {kCentre + 10, -150, kCentre}, 30);
  set_half(FIELD(unk916), 1);
  test();
  EXPECT_EQ(sword(FIELD(unk100)), 1);
  EXPECT_EQ(sword(FIELD(unk970)), 30);
  EXPECT_EQ(vec(FIELD(hit_from)), (std::array<s32, 3>{kCentre, -150, kCentre}));
  EXPECT_EQ(byte(kOtherShots + kShotSize * 2 + shot::active), 0u);
  EXPECT_EQ(byte(FIELD(glow)), 255u);
  EXPECT_EQ(sword(FIELD(unkE8)), 20);
  EXPECT_EQ(shalf(FIELD(unk916)), 21);
  EXPECT_EQ(shalf(FIELD(unkC8)), 22);
  EXPECT_EQ(sword(g::arena_effect_hit_spark_count), 16);
  EXPECT_EQ(shalf(FIELD(unk1668)), 1);
  EXPECT_NE(word(FIELD(unkD4)) & 0x20, 0u);
  ASSERT_EQ(calls(kCommandSound).size(), 1u);
  EXPECT_EQ(calls(kCommandSound)[0].words,
            (std::vector<u32>{kActor, 12, kCentre, u(-150), kCentre, 1}));
}

TEST_F(ArenaHits, AShotPastTheAxisEndsHitsOnlyNearAndAcrossThatEnd) {
  struct Case {
    s32 prev_y, y, dist;
    bool hit;
    s32 at_y;
  };
  for (const Case c :
       {Case{-290, -310, 10, true, -300}, Case{-320, -305, 10, false, 0},
        Case{-290, -310, 40, false, 0}, Case{-10, 5, 10, true, 0}, Case{20, 10, 10, false, 0}}) {
    SetUp();
    shot(0, {kCentre, c.prev_y, kCentre}, {kCentre + 1, c.y, kCentre}, 10, c.dist);
    test();
    EXPECT_EQ(sword(FIELD(unk100)) != 0, c.hit) << c.prev_y << " " << c.y << " " << c.dist;
    if (c.hit) {
      EXPECT_EQ(sword(FIELD(hit_from) + 4), c.at_y);
    }
  }
  // A body axis of no height: the shot is tested at the feet.
  SetUp();
  vec(FIELD(unk92C), kCentre, 0, kCentre);
  shot(0, {kCentre, -20, kCentre}, {kCentre + 1, 5, kCentre}, 10, 10);
  test();
  EXPECT_EQ(sword(FIELD(unk100)), 1);
}

TEST_F(ArenaHits, FromBehindAShotDoublesIsNeverBlockedAndKnocksDown) {
  for (const bool guarding : {false, true}) {
    SetUp();
    set_flags(flags() | (guarding ? kGuarding : 0));
    set(FIELD(angle), 0);  // the shot flies the other way: from behind
    shot(0, {kCentre, -150, kCentre + 60}, {kCentre, -150, kCentre - 10}, 15);
    test();
    EXPECT_EQ(sword(FIELD(unk100)), 4);
    EXPECT_EQ(sword(FIELD(unk970)), 30);
    EXPECT_EQ(byte(FIELD(glow)), 255u);
  }
  // Guarded from the front: half, glow 128, sound 15.
  SetUp();
  set_flags(flags() | kGuarding);
  shot(0, {kCentre, -150, kCentre - 60}, {kCentre, -150, kCentre + 10}, 15);
  test();
  EXPECT_EQ(sword(FIELD(unk100)), 1);
  EXPECT_EQ(sword(FIELD(unk970)), 7);
  EXPECT_EQ(byte(FIELD(glow)), 128u);
  EXPECT_EQ(calls(kCommandSound)[0].words[1], 15u);
}

TEST_F(ArenaHits, ABackHitIsAShotTurnedFrom1537To2559AgainstTheFacing) {
  struct Case {
    s32 turn;  // the shot's heading less the facing
    bool back;
  };
  // The shot flies toward -z, a heading of half a turn.
  for (const Case c : {Case{1536, false}, Case{1537, true}, Case{2048, true}, Case{2559, true},
                       Case{2560, false}}) {
    SetUp();
    set(FIELD(angle), static_cast<u32>((2048 - c.turn) & 0xFFF));
    shot(0, {kCentre, -150, kCentre + 60}, {kCentre, -150, kCentre - 10}, 15);
    test();
    EXPECT_EQ(sword(FIELD(unk100)), c.back ? 4 : 1) << c.turn;
    EXPECT_EQ(sword(FIELD(unk970)), c.back ? 30 : 15) << c.turn;
  }
}

TEST_F(ArenaHits, ATrailHitsCleanOrGuardedAndRetiresTheAttackersTrails) {
  for (const bool guarding : {false, true}) {
    SetUp();
    set_flags(flags() | (guarding ? kGuarding : 0));
    set_flags(kAttackLive | kSecondSide, kOther);
    trail(3, -150, 40, 2);
    trail(5, -150, 90, 1, 2);  // a trail recorded since the last ageing waits
    test();
    EXPECT_EQ(sword(FIELD(unk100)), 3);
    EXPECT_EQ(sword(FIELD(unk970)), guarding ? 20 : 40);
    EXPECT_EQ(byte(FIELD(glow)), guarding ? 192u : 255u);
    EXPECT_EQ(sword(g::arena_effect_hit_spark_count), guarding ? 4 : 16);
    EXPECT_EQ(shalf(FIELD(unkC8)), guarding ? 20 : 40);
    EXPECT_EQ(sword(FIELD(unkE8)), guarding ? 24 : 48);
    EXPECT_EQ(flags(kOther) & kAttackLive, 0u);
    EXPECT_EQ(byte(kOtherTrails + kTrailSize * 3 + trail::state), 0u);  // aged: not extended
    EXPECT_EQ(byte(kOtherTrails + kTrailSize * 5 + trail::state), 1u);
    EXPECT_EQ(vec(FIELD(hit_from)), (std::array<s32, 3>{kCentre + 100, -150, kCentre - 20}));
    EXPECT_EQ(calls(kCommandSound)[0].words[1], guarding ? 15u : 33u);
    EXPECT_EQ(calls(kSparkle).size(), guarding ? 0u : 1u);
  }
  // Started this frame, or outside the axis: no hit.
  for (const auto& [y, bits] : {std::pair{-150, 1}, std::pair{-300, 0}, std::pair{0, 0}}) {
    SetUp();
    trail(0, y, 40, 2, 1, static_cast<u8>(bits));
    test();
    EXPECT_EQ(sword(FIELD(unk100)), 0) << y << " " << bits;
  }
}

TEST_F(ArenaHits, AShotAndATrailInOneFrameTheStrongerDecides) {
  struct Case {
    s16 shot;
    u8 trail;
    s32 damage, kind;
  };
  for (const Case c : {Case{30, 50, 50, 3}, Case{50, 30, 50, 1}, Case{40, 40, 40, 1}}) {
    SetUp();
    shot(0, {kCentre - 60, -150, kCentre}, {kCentre + 10, -150, kCentre}, c.shot);
    trail(0, -100, c.trail, 2);
    test();
    EXPECT_EQ(sword(FIELD(unk970)), c.damage);
    EXPECT_EQ(sword(FIELD(unk100)), c.kind);
    EXPECT_EQ(vec(FIELD(hit_from))[0], c.kind == 3 ? kCentre + 100 : kCentre);
    EXPECT_EQ(sword(FIELD(hit_point) + 4), -100);  // the trail's, last
    EXPECT_EQ(sword(FIELD(unkE8)), (2 * c.shot) / 3 + (6 * c.trail) / 5);
    EXPECT_EQ(shalf(FIELD(unk1668)), 1);
  }
}

TEST_F(ArenaHits, DamageZeroSpendsTheShotAndMovesTheSparksButReportsNoHit) {
  shot(1, {kCentre - 60, -150, kCentre}, {kCentre + 10, -150, kCentre}, 0);
  set(FIELD(unk100), 9);
  test();
  EXPECT_EQ(sword(FIELD(unk100)), 0);
  EXPECT_EQ(byte(kOtherShots + kShotSize + shot::active), 0u);
  EXPECT_EQ(sword(g::arena_effect_hit_spark_position + 4), -150);
  EXPECT_EQ(shalf(FIELD(unk1668)), 0);
  // A trail of damage 0 still retires the attacker's trails.
  trail(2, -150, 0, 1);
  set_flags(kAttackLive | kSecondSide, kOther);
  test();
  EXPECT_EQ(sword(FIELD(unk100)), 0);
  EXPECT_EQ(byte(kOtherTrails + kTrailSize * 2 + trail::state), 0u);
  EXPECT_EQ(flags(kOther) & kAttackLive, 0u);
  EXPECT_EQ(sword(g::arena_effect_hit_spark_count), 16);
}

}  // namespace
}  // namespace arena_fighting_test
