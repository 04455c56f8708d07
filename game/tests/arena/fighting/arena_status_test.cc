// A fighter's status step, heat and knock-down: the heat paid in hit points above the ceiling
// and refused with sound 46, the free heat of practice and demonstration, the gauge's rounding
// and the console's quotient for a zero maximum, the stun cut, the knock-out, the story bout's
// floor and the cooling by floor.
#include "arena_fighting_fixture.h"

namespace arena_fighting_test {
namespace {

class ArenaStatus : public Fighting {
 protected:
  s32 charge(u32 amount, u32 kind = 1) {
    return static_cast<s32>(call(kAddCharge, {kActor, amount, kind}));
  }
  void step(u32 a = kActor) { call(kUpdateStatus, {a}); }
  std::vector<u32> sounds() const {
    std::vector<u32> out;
    for (const auto& c : calls(kEffectSound)) out.push_back(c.words[0]);
    return out;
  }
};

TEST_F(ArenaStatus, HeatAboveTheCeilingCostsAnHpPer20) {
  struct Case {
    s16 charge;
    u32 amount;
    s16 hp;
    s32 answer;
    s16 charge_after, cost;
  };
  for (const Case c :
       {Case{4090, 32, 300, 1, 4096, 1}, Case{4090, 20, 300, 1, 4096, 0},
        Case{100, 32, 300, 1, 132, 0}, Case{4096, 32, 1, 0, 4096, 0}, Case{4096, 32, 2, 1, 4096, 1},
        Case{4000, 200, 5, 0, 4000, 0}, Case{4000, 200, 6, 1, 4096, 5}}) {
    SetUp();
    set_half(FIELD(charge), static_cast<u32>(c.charge));
    set_half(FIELD(hp), static_cast<u32>(c.hp));
    set_half(FIELD(unkB8), static_cast<u32>(c.hp));
    set_half(FIELD(unkBA), c.charge + static_cast<s32>(c.amount) > 4096 ? 9 : 0);  // replaced
    EXPECT_EQ(charge(c.amount), c.answer) << c.charge << " + " << c.amount;
    EXPECT_EQ(shalf(FIELD(charge)), c.charge_after) << c.charge << " + " << c.amount;
    EXPECT_EQ(shalf(FIELD(unkBA)), c.cost) << c.charge << " + " << c.amount;
    EXPECT_EQ(sounds(), c.answer == 0 ? std::vector<u32>{46} : std::vector<u32>{});
    EXPECT_EQ(sword(FIELD(unk1654)), c.cost);
    // The next status step takes the cost: a paid cost never empties the HP.
    step();
    EXPECT_EQ(shalf(FIELD(hp)), c.hp - c.cost);
    EXPECT_GT(shalf(FIELD(hp)), 0);
  }
  // The dash's kind counts apart; other kinds nowhere.
  SetUp();
  set_half(FIELD(charge), 4096);
  charge(40, 2);
  EXPECT_EQ(sword(FIELD(unk1658)), 2);
  charge(40, 3);
  EXPECT_EQ(sword(FIELD(unk1654)) + sword(FIELD(unk1658)), 2);
}

TEST_F(ArenaStatus, TheReplayNeverRefusesYetAddsNothingItCannotPay) {
  set(g::arena_mode_state, 4);
  set_half(FIELD(charge), 4096);
  set_half(FIELD(hp), 1);
  EXPECT_EQ(charge(32), 1);
  EXPECT_EQ(shalf(FIELD(charge)), 4096);
  EXPECT_EQ(shalf(FIELD(unkBA)), 0);
  EXPECT_TRUE(sounds().empty());
}

TEST_F(ArenaStatus, PracticeAndDemonstrationHeatNothingAndKnockNobodyOut) {
  for (const u32 match : {4u, 6u}) {
    SetUp();
    set(g::arena_mode_match_kind, match);
    set_half(FIELD(charge), 4096);
    set_half(FIELD(hp), 1);
    EXPECT_EQ(charge(500), 1);
    EXPECT_EQ(shalf(FIELD(charge)), 4096);
    set(FIELD(unk970), 5);
    step();
    EXPECT_EQ(shalf(FIELD(hp)), 0);
    EXPECT_EQ(byte(FIELD(unkC4)), 0u);
  }
  // Any other match knocks out at 0.
  SetUp();
  set(g::arena_mode_match_kind, 1);
  set(g::arena_bout_pair_heading, 1024);
  set_byte(g::arena_settings + 3, 1);
  set(FIELD(unk970), 400);
  set(FIELD(unk100), 3);
  step();
  EXPECT_EQ(shalf(FIELD(hp)), 0);
  EXPECT_EQ(byte(FIELD(unkC4)), 5u);
  EXPECT_EQ(byte(FIELD(anim)), 13u);
  EXPECT_EQ(byte(FIELD(unk4E)), 255u);
  EXPECT_EQ(flags() & (kKnockedOut | kBusy | kHoldMayEnd), kKnockedOut | kBusy | kHoldMayEnd);
  EXPECT_EQ(sword(FIELD(velocity) + 4), -80);
  EXPECT_EQ(sword(FIELD(push)), 4096 >> 9);  // thrown along the pair's heading, 8 at most
  EXPECT_EQ(sword(FIELD(unk100)), 0);
  EXPECT_EQ(half(pad::kActuators + 4), 20u);
  // The second side is thrown the other way.
  set(OTHER(unk970), 400);
  step(kOther);
  EXPECT_EQ(sword(OTHER(push)), -(4096 >> 9));
}

TEST_F(ArenaStatus, TheGaugeRoundsUpAndShowsOneHpAsTwo) {
  struct Case {
    s16 hp, max;
    u32 gauge;
  };
  for (const Case c : {Case{1, 1000, 2}, Case{0, 1000, 0}, Case{300, 300, 128}, Case{150, 300, 64},
                       Case{151, 300, 65}, Case{8, 1000, 2},  // 1.024 rounds up to 2
                       Case{5, 0, 0xFF}}) {                   // a zero maximum: -1
    SetUp();
    set(g::arena_mode_match_kind, 4);
    set_half(FIELD(max_hp), static_cast<u32>(c.max));
    set_half(FIELD(hp), static_cast<u32>(c.hp));
    set_half(FIELD(unkB8), 0x7FFF);
    set_byte(FIELD(unkC0), 77);
    step();
    EXPECT_EQ(byte(FIELD(unkC0)), c.gauge) << c.hp << " of " << c.max;
    EXPECT_EQ(byte(FIELD(unkC1)), 77u);
    EXPECT_EQ(byte(FIELD(level)), 240u);
    step();
    EXPECT_EQ(byte(FIELD(level)), 224u);  // unchanged HP: only the flash fades
  }
}

TEST_F(ArenaStatus, TimersCountDownAndAStunOver20IsCutTo19) {
  set(FIELD(unkE8), 40);
  set_half(FIELD(unk916), 40);
  set_half(FIELD(unk914), 2);
  set_half(FIELD(unkC8), 1);
  set_half(FIELD(unkF0), 3);
  set_byte(FIELD(unkC3), 1);
  set_flags(flags() | kBusy | (1u << 20));
  step();
  EXPECT_EQ(sword(FIELD(unkE8)), 19);
  EXPECT_EQ(shalf(FIELD(unk916)), 39);
  EXPECT_EQ(shalf(FIELD(unk914)), 1);
  EXPECT_EQ(byte(FIELD(unkC5)), 4u);  // held while back-dashing
  EXPECT_EQ(shalf(FIELD(unkF0)), 3);
  step();
  EXPECT_EQ(sword(FIELD(unkE8)), 18);
  EXPECT_EQ(byte(FIELD(unkC5)), 0u);  // the back dash is over
  EXPECT_EQ(shalf(FIELD(unkF0)), 0);  // the chain window closed
  EXPECT_EQ(hit_height(flags()), 3u);
  EXPECT_NE(flags() & kBusy, 0u);  // kept while stunned
  for (int i = 0; i < 18; ++i) step();
  EXPECT_EQ(sword(FIELD(unkE8)), 0);
  step();
  EXPECT_EQ(flags() & kBusy, 0u);
}

TEST_F(ArenaStatus, AKnockedOutFighterCountsNothing) {
  set_byte(FIELD(unkC4), 5);
  set(FIELD(unkE8), 10);
  set_half(FIELD(charge), 100);
  set(FIELD(unk970), 50);
  set_byte(FIELD(level), 32);
  step();
  EXPECT_EQ(sword(FIELD(unkE8)), 10);
  EXPECT_EQ(shalf(FIELD(charge)), 100);
  EXPECT_EQ(shalf(FIELD(hp)), 300);
  EXPECT_EQ(byte(FIELD(level)), 16u);
}

TEST_F(ArenaStatus, CoolingFollowsTheDriveAndTheFloor) {
  struct Case {
    u8 mode;
    u32 floor;
    u8 kind;
    s16 after;
  };
  for (const Case c : {Case{0, 1, 0, 92}, Case{1, 0, 0, 96}, Case{1, 2, 0, 96}, Case{1, 1, 0, 94},
                       Case{1, 3, 0, 98}, Case{1, 3, 4, 92}}) {
    SetUp();
    set_byte(FIELD(unkC4), c.mode);
    set(FIELD(state), c.mode);  // driven stays driven
    set_flags(kOnGround | c.floor << 29);
    set_byte(FIELD(kind), c.kind);
    set_half(FIELD(charge), 100);
    step();
    EXPECT_EQ(shalf(FIELD(charge)), c.after) << int(c.mode) << " " << c.floor << " " << int(c.kind);
  }
  SetUp();
  set_half(FIELD(charge), 3);
  step();
  EXPECT_EQ(shalf(FIELD(charge)), 0);
}

TEST_F(ArenaStatus, TheHeatWarningSoundsOnTheFirstCostAndEvery20Frames) {
  std::vector<int> frames;
  for (int f = 0; f < 45; ++f) {
    clear_log();
    set_half(FIELD(unkBA), 1);
    set_half(FIELD(hp), 300);
    step();
    if (sounds() == std::vector<u32>{45}) frames.push_back(f);
  }
  EXPECT_EQ(frames, (std::vector<int>{0, 20, 40}));
  step();  // no cost: the countdown starts afresh
  EXPECT_EQ(byte(FIELD(unk910)), 0u);
}

TEST_F(ArenaStatus, TheStoryBoutsSecondFighterStopsAtItsFloor) {
  set_byte(g::arena_bout_special_rules, 1);
  // 80 x 300 / 255 = 94: at or below it the second side is lifted to 300 x 80 / 256 = 93.
  struct Case {
    s16 hp;
    u32 damage;
    s16 after;
  };
  for (const Case c : {Case{300, 205, 95}, Case{300, 206, 93}, Case{100, 300, 93}}) {
    set_half(OTHER(hp), static_cast<u32>(c.hp));
    set(OTHER(unk970), c.damage);
    step(kOther);
    EXPECT_EQ(shalf(OTHER(hp)), c.after) << c.hp << " - " << c.damage;
    EXPECT_EQ(byte(OTHER(unkC4)), 0u);
  }
  set(FIELD(unk970), 300);  // the first side falls to 0
  set(g::arena_mode_match_kind, 4);
  step();
  EXPECT_EQ(shalf(FIELD(hp)), 0);
}

TEST_F(ArenaStatus, LandingDrivingAndGettingUp) {
  set_byte(FIELD(unkC4), 2);
  set(FIELD(floor_y), 0);
  set(FIELD(pos) + 4, static_cast<u32>(-48));  // 48 above: still airborne
  set(FIELD(state), 100);
  step();
  EXPECT_EQ(byte(FIELD(unkC4)), 3u);
  set(FIELD(pos) + 4, static_cast<u32>(-47));
  step();
  EXPECT_EQ(byte(FIELD(unkC4)), 1u);
  set(FIELD(state), 0);
  step();
  EXPECT_EQ(byte(FIELD(unkC4)), 0u);
  // Knocked down: up again when the down timer runs out, the lying animation's hold released.
  call(kStartKnockdown, {kActor, 0, 10, 160});
  EXPECT_EQ(byte(FIELD(anim)), 8u);
  EXPECT_EQ(shalf(FIELD(unkCA)), 60);
  EXPECT_EQ(sword(FIELD(unkE8)), 40);
  EXPECT_EQ(shalf(FIELD(unk916)), 40);
  EXPECT_EQ(byte(FIELD(unkC4)), 4u);
  EXPECT_EQ(sword(FIELD(push) + 8), 4096 >> 10);
  set_byte(FIELD(hold_anim), 9);
  set_flags(flags() | kAnimFinished);
  for (int i = 0; i < 59; ++i) step();
  EXPECT_EQ(byte(FIELD(unkC4)), 4u);
  EXPECT_EQ(flags() & kHoldMayEnd, 0u);
  step();
  EXPECT_EQ(byte(FIELD(unkC4)), 0u);
  EXPECT_NE(flags() & kHoldMayEnd, 0u);
}

}  // namespace
}  // namespace arena_fighting_test
