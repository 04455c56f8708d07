// The computer opponent's brain: a fighter it does not control is left alone, the level byte
// follows the setting, the mode entries' timers by level, the attack steps' pacing, the attack
// mode at close range, the first legs of approach and distance, and the steering's brake.
#include <algorithm>

#include "arena_rounds_fixture.h"

namespace arena_rounds_test {
namespace {

class BrainModes : public Rounds {
 protected:
  void SetUp() override {
    Rounds::SetUp();
    round_start();
    set(g::arena_bout_pair_flat_distance, 512);
  }
  u8 mode(u32 side = 0) const { return byte(brain(side, brain::mode)); }
  s32 timer(u32 side = 0) const { return shalf(brain(side, brain::timer)); }
  void level(u8 l) {
    set_byte(kLevel, l);
    set_byte(brain(0, brain::unkF), l);
  }
};

TEST_F(BrainModes, AFighterNotUnderComputerControlIsNotTouched) {
  set_flags(kOnGround);
  std::vector<u8> before(memory + kArenaGlobalsFirst, memory + kArenaGlobalsEnd);
  const u32 seed = word(g::system_rand_seed);
  call(kBrainUpdate, {kActor});
  EXPECT_EQ(word(g::system_rand_seed), seed);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), memory + kArenaGlobalsFirst));
}

TEST_F(BrainModes, TheLevelByteFollowsTheSettingAtEveryUpdate) {
  set_flags(kOnGround | kComputer);
  for (const u8 setting : {1, 0, 2}) {
    set_byte(brain(0, brain::unkF), 7);
    set_byte(kLevel, setting);
    call(kBrainUpdate, {kActor});
    EXPECT_EQ(byte(brain(0, brain::unkF)), setting);
  }
}

TEST_F(BrainModes, IdleWaitsAndAttackStepsByLevel) {
  set_half(OTHER(hp), 300);
  for (const u8 l : {0, 1, 2}) {
    level(l);
    call(kEnterIdle, {kActor});
    EXPECT_EQ(timer(), 150 - 30 * l);
    EXPECT_EQ(mode(), 0);
    for (const u32 seed : {5u, 6u, 700u}) {
      set(g::system_rand_seed, seed);
      set_byte(FIELD(input_count), 0);
      Rand r{seed};
      const s32 b = r.next() % 10;
      const u32 n = b < 2 ? 1 : b < 5 ? 2 : 3;
      for (u32 i = 0; i < n; ++i) r.next();
      const s32 expected = 41 + r.next() % 20 - 20 * l;
      call(kAttackStep, {kActor, kBrains[0]});
      EXPECT_EQ(timer(), expected);
      EXPECT_GE(timer(), 41 - 20 * l);
      EXPECT_LE(timer(), 60 - 20 * l);
      EXPECT_EQ(byte(FIELD(input_count)), n);
    }
  }
}

TEST_F(BrainModes, AttackStepAgainstAKnockedDownOpponentOnlyRolls) {
  set_byte(OTHER(unkC4), 4);
  set(brain(0, brain::timer), 9);
  set(brain(0, brain::unk2C), 0);  // no jump attack chosen
  set_byte(FIELD(input_count), 0);
  call(kAttackStep, {kActor, kBrains[0]});
  EXPECT_EQ(timer(), 9);
  EXPECT_EQ(byte(FIELD(input_count)), 0u);
  set(brain(0, brain::unk2C), 1u << 9);
  call(kAttackStep, {kActor, kBrains[0]});
  EXPECT_EQ(timer(), 3);
  EXPECT_EQ(byte(FIELD(input_count)), 1u);  // the special of the jump attack
}

TEST_F(BrainModes, AttackModeWithin768TakesStepsThenOneUnreadDrawAndBacksOff) {
  set_flags(kOnGround | kComputer);
  level(0);
  call(kEnterAttack, {kActor});
  ASSERT_EQ(mode(), 1);
  set(g::arena_bout_pair_flat_distance, 768);
  set_byte(OTHER(unkC5), 0);
  set(OTHER(nearest_dist), 65536);
  set_byte(brain(0, brain::unk9), 1);
  // The step falls due: no choice is drawn, the step is taken and unk9 runs out.
  set(brain(0, brain::timer), 1);
  set_byte(FIELD(input_count), 0);
  Rand r = rand_now();
  const s32 b = r.next() % 10;
  const u32 n = b < 2 ? 1 : b < 5 ? 2 : 3;
  call(kBrainUpdate, {kActor});
  EXPECT_EQ(mode(), 1);
  EXPECT_EQ(byte(brain(0, brain::unk9)), 0u);
  EXPECT_EQ(byte(FIELD(input_count)), n);
  // Next due step with unk9 0: one draw nothing reads, then the distance entry.
  set(brain(0, brain::timer), 1);
  Rand q = rand_now();
  q.next();
  q.next();  // the back dash's chance
  const s32 goal = 256 + q.next() % 1536;
  call(kBrainUpdate, {kActor});
  EXPECT_EQ(mode(), 2);
  EXPECT_EQ(sword(brain(0, brain::unk28)), goal);
}

TEST_F(BrainModes, AChoiceThatLeavesTheAttackModeStillCountsAStepThatFrame) {
  set_flags(kOnGround | kComputer);
  level(0);
  call(kEnterAttack, {kActor});
  set(g::arena_bout_pair_flat_distance, 1000);
  set_byte(OTHER(unkC5), 0);
  set(OTHER(nearest_dist), 65536);
  // A seed whose first draw chooses the idle mode (1 of 10).
  u32 seed = 1;
  while (Rand{seed}.next() % 10 != 1) ++seed;
  set(g::system_rand_seed, seed);
  set_byte(brain(0, brain::unk9), 2);
  set(brain(0, brain::timer), 1);
  set_byte(FIELD(input_count), 0);
  call(kBrainUpdate, {kActor});
  EXPECT_EQ(mode(), 0);
  EXPECT_EQ(byte(brain(0, brain::unk9)), 1u);
  EXPECT_GE(byte(FIELD(input_count)), 1u);  // the attack step's burst
  EXPECT_GE(timer(), 41);                   // re-armed by the step, not the idle wait of 150
  EXPECT_LE(timer(), 60);
}

TEST_F(BrainModes, ApproachStartsItsFirstLegOnTheSecondFrameDistanceOnTheFirst) {
  set_flags(kOnGround | kComputer);
  level(0);
  set(g::arena_bout_pair_flat_distance, 3000);
  set(OTHER(nearest_dist), 65536);
  call(kEnterApproach, {kActor});
  EXPECT_EQ(timer(), 0);
  set_half(brain(0, brain::unkC), 0);
  call(kBrainUpdate, {kActor});
  EXPECT_EQ(shalf(brain(0, brain::unkC)), 0);
  EXPECT_EQ(timer(), -1);
  call(kBrainUpdate, {kActor});
  EXPECT_EQ(shalf(brain(0, brain::unkC)), 255);
  const s32 heading = shalf(brain(0, brain::unkA));
  EXPECT_GE(heading, -768);
  EXPECT_LE(heading, 767);
  // Distance: unkC 0 after the entry, so the first frame starts a leg away from the opponent.
  set(g::arena_bout_pair_flat_distance, 100);
  call(kEnterDistance, {kActor});
  set(brain(0, brain::unk28), 1791);
  set_half(brain(0, brain::unkC), 0);
  call(kBrainUpdate, {kActor});
  EXPECT_EQ(mode(), 2);
  EXPECT_EQ(shalf(brain(0, brain::unkC)), 255);
  const s32 away = shalf(brain(0, brain::unkA));
  EXPECT_GE(away, 1280);
  EXPECT_LE(away, 2815);
}

TEST_F(BrainModes, SteeringBrakesTwiceNeverBelowZeroAndTurnsBy64) {
  struct Case {
    s32 state, speed;
    bool guard_brake;
    s32 after;
  } cases[] = {{100, 0, false, 68}, {10, 0, false, 0},   {100, 255, true, 60},
               {0, 20, false, 20},  {0, 255, false, 32}, {40, 0, true, 0}};
  set(FIELD(accel), 16);
  set(FIELD(brake), 16);
  for (const auto& c : cases) {
    set(FIELD(brake), c.guard_brake ? 30 : 16);
    set_flags(kOnGround | (c.guard_brake ? kBrake : 0));
    set(FIELD(state), static_cast<u32>(c.state));
    set(FIELD(target_angle), 0);
    set_half(FIELD(unkCE), 77);
    call(kSteer, {kActor, 1000, static_cast<u32>(c.speed)});
    EXPECT_EQ(sword(FIELD(state)), c.after) << c.state << " " << c.speed;
    EXPECT_EQ(sword(FIELD(target_angle)), 64);
    EXPECT_EQ(shalf(FIELD(unkCE)), 0);
  }
}

TEST_F(BrainModes, RollDrawsItsBitsInOrderOnSeveralSeeds) {
  set(brain(0, brain::unk10), 128);
  set(brain(0, brain::unk14), 64);
  set(brain(0, brain::unk18), 200);
  set_half(FIELD(unk1668), 4);
  for (const u32 seed : {1u, 2u, 77u, 9000u}) {
    set(g::system_rand_seed, seed);
    set(brain(0, brain::unk2C), 0xFFFF2000u);  // the defending bit and the upper bits stay
    Rand r{seed};
    u32 w = 0xFFFF2000u;
    if ((r.next() & 0xFF) < 128) w |= 1u << 9;
    if ((r.next() & 0xFF) < 64) w |= 1u << 10;
    if (r.next() & 1) w |= 1u << 12;
    if ((r.next() & 0xFF) < 200) w |= 1u << 11;
    if ((r.next() & 0xFF) < 128 && r.next() % 10 < 3) w |= 1u << 8;
    w |= static_cast<u32>(r.next() & 0xFF);
    call(kRoll, {kBrains[0]});
    EXPECT_EQ(word(brain(0, brain::unk2C)), w) << seed;
    EXPECT_EQ(word(g::system_rand_seed), r.seed);
    EXPECT_EQ(shalf(brain(0, brain::unk30)), 4);
  }
}

}  // namespace
}  // namespace arena_rounds_test
