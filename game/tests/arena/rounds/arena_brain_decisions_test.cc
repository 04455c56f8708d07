// The computer opponent's tests and actions: the health share, the charge tests at their exact
// limits, the far region's strict corner, the attack decision and the burst against a host model
// of their draws on several seeds, the guard reaction by level and roll byte, the jump attack's
// one conditional draw, the special move's choice and the story bout's retreat rule.
#include <algorithm>

#include "arena_rounds_fixture.h"

namespace arena_rounds_test {
namespace {

constexpr u32 kSlowFloor = 1u << 29;

class BrainDecisions : public Rounds {
 protected:
  u32 ask(u32 entry, std::initializer_list<u32> args) { return call(entry, args); }
  void chances(u32 side, u8 a, u8 b, u8 c, u8 d) {
    set(brain(side, brain::unk10), a);
    set(brain(side, brain::unk14), b);
    set(brain(side, brain::unk18), c);
    set(brain(side, brain::unk1C), d);
  }
  // Reads oldest first from the tail, wrapping at 32, and removes nothing: with the tail at 30 and
  // three inputs it reads slots 30, 31 and 0.
  std::vector<u32> ring(u32 a = kActor) const {
    std::vector<u32> out;
    const u32 tail = byte(a + actor::input_tail);
    for (u32 i = 0; i < byte(a + actor::input_count); ++i) {
      out.push_back(byte(a + actor::inputs + (tail + i) % 32));
    }
    return out;
  }
  void empty_rings() {
    for (const u32 a : kActors) {
      set_byte(a + actor::input_head, 0);
      set_byte(a + actor::input_tail, 0);
      set_byte(a + actor::input_count, 0);
    }
  }
};

TEST_F(BrainDecisions, HealthShareIsStrictlyAboveKOfMaxOver255) {
  struct Case {
    s32 hp, max, k;
    u32 above;
  } cases[] = {{300, 300, 255, 0}, {301, 300, 255, 1}, {1, 0, 255, 1},    {0, 0, 255, 0},
               {263, 300, 224, 0}, {264, 300, 224, 1}, {112, 300, 96, 0}, {113, 300, 96, 1}};
  // The limit is k * max / 255: 224 of 300 gives 263.5, so 263 fails and 264 passes. With a
  // maximum of 0 the limit is 0 too, and 1 point is above it.
  for (const auto& c : cases) {
    set_half(FIELD(hp), static_cast<u16>(c.hp));
    set_half(FIELD(max_hp), static_cast<u16>(c.max));
    EXPECT_EQ(ask(kHpAbove, {kActor, static_cast<u32>(c.k)}), c.above)
        << c.hp << "/" << c.max << " k " << c.k;
  }
}

TEST_F(BrainDecisions, SpecialChargeAtTheCeilingAndOverheatAgainstHealth) {
  // 4096 - 1152 is 2944, the first charge that no longer fits without overheating. With
  // overheating allowed, hit points must exceed the whole part of (charge + 1152 - 4081) / 20:
  // from 4000 that is 1071 / 20 = 53, so 54 passes and 53 fails; from 2949 it is 1, too much for a
  // single point.
  set_half(FIELD(unkBE), 1152);
  struct Case {
    s32 charge, hp;
    u32 without, with;
  } cases[] = {{2943, 300, 1, 1},
               {2944, 300, 0, 1},
               {4000, 54, 0, 1},
               {4000, 53, 0, 0},
               // 4100 and 4101 in all: the overheat counts from 4081, a twentieth a point.
               {2948, 1, 0, 1},
               {2949, 1, 0, 0}};
  for (const auto& c : cases) {
    set_half(FIELD(charge), static_cast<u16>(c.charge));
    set_half(FIELD(hp), static_cast<u16>(c.hp));
    EXPECT_EQ(ask(kCheckCharge, {kActor, 0}), c.without) << c.charge;
    EXPECT_EQ(ask(kCheckCharge, {kActor, 1}), c.with) << c.charge << " hp " << c.hp;
  }
}

TEST_F(BrainDecisions, ChargeComparisonAgainstTheBrainsCeiling) {
  set(brain(0, brain::unk24), 2944);
  // Three bands around the ceiling of 2944: 2 for at least 512 below it (2432), 1 from there up to
  // the ceiling itself, 0 above it.
  for (const auto& [charge, answer] : {std::pair{2432, 2u}, {2433, 1u}, {2944, 1u}, {2945, 0u}}) {
    set_half(FIELD(charge), static_cast<u16>(charge));
    EXPECT_EQ(ask(kCompareCharge, {kActor}), answer) << charge;
  }
}

TEST_F(BrainDecisions, FarRegionNeedsBothCoordinatesStrictlyAboveTheCorner) {
  const u32 p = kWorld + 0x7F00;
  for (const auto& [x, z, far] :
       {std::tuple{16257, 16257, 1u}, {16256, 20000, 0u}, {20000, 16256, 0u}, {16000, 16000, 0u}}) {
    vec(p, x, 0, z);
    EXPECT_EQ(ask(kFarQuadrant, {p}), far) << x << ", " << z;
  }
  // Elsewhere only the slow floor (kind 1) under the position makes it far.
  kit::StageFloor floor;
  // One cell is slow. 16000 falls in row and column 62, which fits cells of 256 units; 15000 and
  // 16256 fall in other columns, so the answer drops to 0 although z still matches.
  floor.kind = [](u32 column, u32 row) { return u8(column == 62 && row == 62 ? 1 : 0); };
  const auto grid = kit::loaded_height_grid(floor);
  std::memcpy(memory + kGrid, grid.data(), grid.size());
  for (const auto& [x, z, far] :
       {std::tuple{16000, 16000, 1u}, {15000, 16000, 0u}, {16256, 16000, 0u}}) {
    vec(p, x, 0, z);
    EXPECT_EQ(ask(kFarQuadrant, {p}), far) << x << ", " << z;
  }
}

// The attack decision as the host reads it, from the same draws.
bool model_decide(Rand& r, s32 a, s32 c, s32 d, bool charge_fits, bool above192, bool above128,
                  s32 hp, s32 opp_hp, bool opp_down, bool opp_above32) {
  // The host must draw exactly when the game does, as the seed left over is compared too. With a
  // at 13 the limit is 260, above any byte, so this test lets the draw through; with a at 0 no
  // draw gets through and a second one decides.
  const s32 r1 = r.next() & 0xFF;
  if (r1 >= 20 * a) {
    if ((r.next() & 0xFF) >= 20 * d) return false;
  } else if (!charge_fits && !above192) {
    // Reached when the charge doesn't fit and health is at or under the 192 share. A draw under 12
    // * d goes on regardless; otherwise the fighter needs more than the 128 share and more points
    // than the opponent.
    if ((r.next() & 0xFF) >= 12 * d) {
      if (!above128) return false;
      if (opp_hp >= hp) return false;
    }
  }
  // A draw of c or more attacks at once, and a lower one looks at the opponent first. With c at
  // 255, a draw of 255 alone skips that look.
  if ((r.next() & 0xFF) >= c) return true;
  if (opp_down) return false;
  if (opp_above32) return true;
  return opp_hp >= hp;
}

TEST_F(BrainDecisions, AttackDecisionFollowsItsDrawsOnSeveralSeeds) {
  struct Case {
    u8 a, c, d;
    s32 charge, hp, opp_hp;
    bool opp_down;
  } cases[] = {{0, 100, 0, 0, 300, 300, false},     {13, 255, 1, 4000, 100, 200, false},
               {13, 255, 1, 4000, 200, 100, false}, {1, 128, 2, 0, 300, 5, true},
               {2, 200, 3, 4000, 30, 8, false},     {0, 50, 13, 0, 300, 300, false}};
  set_half(FIELD(unkBE), 1152);
  set_half(FIELD(max_hp), 300);
  set_half(OTHER(max_hp), 300);
  for (const u32 seed : {1u, 99u, 31337u, 4242u}) {
    for (const auto& c : cases) {
      chances(0, c.a, 0, c.c, c.d);
      set_half(FIELD(charge), static_cast<u16>(c.charge));
      set_half(FIELD(hp), static_cast<u16>(c.hp));
      set_half(OTHER(hp), static_cast<u16>(c.opp_hp));
      set_byte(OTHER(unkC4), c.opp_down ? 4 : 0);
      set(g::system_rand_seed, seed);
      Rand r{seed};
      // The limits come out as 2944 for the charge and, in whole points of 300, as 225, 150 and 37
      // for the shares 192, 128 and 32.
      const bool fits = c.charge < 4096 - 1152;
      const bool expected =
          model_decide(r, c.a, c.c, c.d, fits, c.hp > 192 * 300 / 255, c.hp > 128 * 300 / 255, c.hp,
                       c.opp_hp, c.opp_down, c.opp_hp > 32 * 300 / 255);
      EXPECT_EQ(ask(kDecideAttack, {kActor}) != 0, expected) << "seed " << seed;
      // Catches a draw too many or too few even where the answer happens to agree.
      EXPECT_EQ(word(g::system_rand_seed), r.seed) << "seed " << seed << " a " << int(c.a);
    }
  }
}

TEST_F(BrainDecisions, GuardReactionByLevelAndRollByte) {
  struct Case {
    u8 level, roll;
    bool guards;
  } cases[] = {{0, 6, true}, {0, 7, false}, {0, 0, true}, {1, 4, false},
               {1, 5, true}, {2, 4, true},  {2, 5, true}};
  for (const auto& c : cases) {
    set_flags(kOnGround);
    // One input waits in the queue: a guard must drop it, and without a guard it must survive.
    set_byte(FIELD(inputs), 1);
    set_byte(FIELD(input_count), 1);
    set_byte(brain(0, brain::unkF), c.level);
    set(brain(0, brain::unk2C), c.roll);
    call(kReactWithGuard, {kActor, kBrains[0]});
    EXPECT_EQ((flags() & kGuardHeld) != 0, c.guards) << int(c.level) << " " << int(c.roll);
    EXPECT_EQ(byte(FIELD(input_count)), c.guards ? 0u : 1u);
  }
}

TEST_F(BrainDecisions, RandomBurstQueuesOneToThreeAttacksAfterItsCount) {
  std::vector<u32> counts;
  for (u32 seed = 1; seed <= 40; ++seed) {
    empty_rings();
    set(g::system_rand_seed, seed);
    Rand r{seed};
    const s32 b = r.next() % 10;
    // Of the ten count values, 0 and 1 give one attack, 2 to 4 give two and 5 to 9 three. Each
    // attack then takes a draw of its own, whose low bit picks input 1 or 2.
    const u32 n = b < 2 ? 1 : b < 5 ? 2 : 3;
    std::vector<u32> expected;
    for (u32 i = 0; i < n; ++i) expected.push_back(1 + (r.next() & 1));
    call(kRandomAttacks, {kActor});
    EXPECT_EQ(ring(), expected) << seed;
    EXPECT_EQ(word(g::system_rand_seed), r.seed);
    counts.push_back(static_cast<u32>(b));
  }
  // The seeds reach every count draw's boundary.
  for (const u32 b : {1u, 2u, 4u, 5u})
    EXPECT_NE(std::find(counts.begin(), counts.end(), b), counts.end()) << b;
}

TEST_F(BrainDecisions, JumpAttackDrawsOnlyWhenTheOpponentStandsOnSlowFloor) {
  set(g::arena_bout_pair_flat_distance, 300);
  empty_rings();
  const u32 seed = word(g::system_rand_seed);
  call(kJumpAttack, {kActor});
  EXPECT_EQ(word(g::system_rand_seed), seed);
  EXPECT_EQ(ring(), std::vector<u32>{3});
  // On slow floor the opponent is jumped at one time in four, after one draw.
  set_flags(kOnGround | kSlowFloor | kSecondSide, kOther);
  for (const u32 s : {1u, 2u, 3u, 4u, 5u, 6u}) {
    empty_rings();
    set(g::system_rand_seed, s);
    Rand r{s};
    const bool jumps = (r.next() & 3) == 0;
    call(kJumpAttack, {kActor});
    EXPECT_EQ(word(g::system_rand_seed), r.seed);
    EXPECT_EQ(ring(), jumps ? std::vector<u32>{3} : std::vector<u32>{}) << s;
  }
  // Rubber band: a back dash, a jump, the special.
  set_flags(kOnGround | kSecondSide, kOther);
  set_byte(g::arena_bout_rubber_band, 1);
  empty_rings();
  call(kJumpAttack, {kActor});
  EXPECT_EQ(ring(), (std::vector<u32>{5, 4, 3}));
}

TEST_F(BrainDecisions, SpecialMoveChoosesAmongTheFightersSpecialsThenRearms) {
  // Without specials nothing happens, not even a draw.
  set_byte(kActor + actor_more::move_count, 0);
  set(brain(0, brain::timer), 77);
  const u32 seed = word(g::system_rand_seed);
  call(kUseSpecial, {kActor, kBrains[0]});
  EXPECT_EQ(word(g::system_rand_seed), seed);
  EXPECT_EQ(shalf(brain(0, brain::timer)), 77);
  // Specials 2 and 5 (MoveList bytes 12 and 15, move slots 2 and 5 marked), inputs by entry.
  for (u32 i = 0; i < 14; ++i) {
    // Entry 7 is set in the move list but has no marked slot, so it must not be picked; the count
    // of 2 set below agrees with the other two.
    set_byte(kMoveList + 10 + i, (i == 2 || i == 5 || i == 7) ? 1 : 0);
    set_byte(kMoveSlots + 4 * i + 3, (i == 2 || i == 5) ? 1 : 0);
    for (u32 k = 0; k < 3; ++k) set_byte(g::arena_brain_special_inputs + 3 * i + k, 0);
  }
  // Three bytes an entry: entry 2 holds 4, 0, 3 and entry 5 holds 1, 2, 0. Zeros are skipped, even
  // in the middle, so entry 2 queues 4 and 3.
  set_byte(g::arena_brain_special_inputs + 6, 4);
  set_byte(g::arena_brain_special_inputs + 8, 3);
  set_byte(g::arena_brain_special_inputs + 15, 1);
  set_byte(g::arena_brain_special_inputs + 16, 2);
  set_byte(kActor + actor_more::move_count, 2);
  for (const u8 level : {0, 2}) {
    for (const u32 s : {10u, 11u, 12u, 13u}) {
      empty_rings();
      set_byte(brain(0, brain::unkF), level);
      set(g::system_rand_seed, s);
      Rand r{s};
      // The choice is drawn before the timer, and the model must keep that order to get the same
      // numbers. The timer lands in 41 to 60 at level 0 and in 1 to 20 at level 2.
      const s32 k = r.next() % 2;
      const s32 timer = 41 + r.next() % 20 - 20 * level;
      call(kUseSpecial, {kActor, kBrains[0]});
      EXPECT_EQ(ring(), k == 0 ? (std::vector<u32>{4, 3}) : (std::vector<u32>{1, 2})) << s;
      EXPECT_EQ(shalf(brain(0, brain::timer)), timer);
    }
  }
}

TEST_F(BrainDecisions, RetreatRuleOfTheStoryBoutsSecondFighter) {
  set(g::arena_bout_pair_heading, 0x00010300);
  // Not in the story bout, or the first fighter: the rule never acts.
  vec(OTHER(pos), 17000, 0, 17000);
  EXPECT_EQ(ask(kRetreat, {kOther, kBrains[1]}), 0u);
  set_byte(g::arena_bout_special_rules, 1);
  // Puts the first fighter in the far region too, so its refusal comes from which fighter it is.
  // It stays there for the distance cases further down.
  vec(FIELD(pos), 17000, 0, 17000);
  EXPECT_EQ(ask(kRetreat, {kActor, kBrains[0]}), 0u);
  // In the far region: a heading back out, the low 16 bits of the pair heading taken off.
  EXPECT_EQ(ask(kRetreat, {kOther, kBrains[1]}), 1u);
  // 17000 is 744 past the corner at 16256 on both axes, a diagonal, and 512 is an eighth of
  // ratan2's 4096 to a turn. The brain keeps 3072 - 768 = 2304.
  EXPECT_EQ(shalf(brain(1, brain::unkA)), 3072 - 0x300);  // ratan2(744, 744) is 512
  EXPECT_EQ(shalf(brain(1, brain::unkC)), 255);
  vec(OTHER(pos), 18000, 0, 16300);  // along x: 513 or more
  EXPECT_EQ(ask(kRetreat, {kOther, kBrains[1]}), 1u);
  EXPECT_EQ(shalf(brain(1, brain::unkA)), 2048 - 0x300);
  // Outside, with the opponent in it: by the distance of the opponent's nearest shot.
  vec(OTHER(pos), 16000, 0, 16000);
  struct Case {
    s32 d;
    u32 acts;
    bool dash;
  } cases[] = {
      {2047, 1, true}, {2048, 0, false}, {4096, 0, false}, {4097, 1, false}, {65536, 1, false}};
  for (const auto& c : cases) {
    // Dash starts set for the two far distances and clear for the others, so both its raising
    // under 2048 and its dropping above 4096 show. 65536 has 0 in its low 16 bits and would pass
    // for a near shot if those alone were compared.
    set_flags(kOnGround | kSecondSide | (c.d == 4097 || c.d == 65536 ? kDashHeld : 0), kOther);
    set(FIELD(nearest_dist), static_cast<u32>(c.d));
    set(OTHER(target_angle), 5);
    EXPECT_EQ(ask(kRetreat, {kOther, kBrains[1]}), c.acts) << c.d;
    EXPECT_EQ((flags(kOther) & kDashHeld) != 0, c.dash) << c.d;
    EXPECT_EQ(sword(OTHER(target_angle)), c.acts ? 2048 : 5) << c.d;
  }
  // The distance is still 65536, which made the rule act in the last case, so the 0 here comes
  // from the first fighter having left the region.
  vec(FIELD(pos), 16000, 0, 16000);
  EXPECT_EQ(ask(kRetreat, {kOther, kBrains[1]}), 0u);
}

}  // namespace
}  // namespace arena_rounds_test
