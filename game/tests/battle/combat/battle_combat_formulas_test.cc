// The eight formulas reached through the formula table: their edge cases from the rules, and
// each formula against the host model on random combat states, every record, amount, code,
// message, flag and the generator's seed compared.
#include <functional>
#include <string>

#include "battle_combat_fixture.h"
#include "battle_combat_random.h"

namespace battle_combat_test {
namespace battle_combat_formulas_test {
namespace {

using Formulas = BattleCombat;

// Steps the seed in place with the same multiplier and increment as Model::rand and returns bits
// 16 to 30, so a draw lies in 0 to 32767 and repeated calls walk the sequence.
u32 draw_after(u32& seed) {
  seed = seed * 1103515245u + 12345u;
  return (seed >> 16) & 0x7FFF;
}

// The first seed whose next two draws satisfy `wanted`.
u32 seed_where(const std::function<bool(u32, u32)>& wanted) {
  // Each trial advances the copy x, so the returned s is the state before the first draw and can
  // go straight into World::seed.
  for (u32 s = 0; s < 1000000; ++s) {
    u32 x = s;
    const u32 a = draw_after(x);
    const u32 b = draw_after(x);
    if (wanted(a, b)) return s;
  }
  // ADD_FAILURE does not stop the test: the caller carries on with seed 0 and the test is reported
  // as failed.
  ADD_FAILURE() << "no seed";
  return 0;
}

// An enemy attacker (no lucky blow) against a party target on foot: attack value = `attack`,
// defence value = `defense`, the full power, an always-hitting physical command.
World damage_world(u8 attack, u8 defense) {
  World w{};
  // Slots above 2 leave attack_value before its lucky-blow draw, so the spread is the only draw
  // left in a case that sets no other roll.
  w.attacker = 3, w.target = 0;
  w.rec[3].pilot.attack = attack;
  w.rec[0].pilot.bodyDefense = defense;
  // 0x8000 makes hit_roll return a full hit without a draw; 0x0400 puts 20 twentieths in place of
  // cmd.power, which is 0 here and would wipe out the damage.
  w.cmd.flagsA = 0x8000 | 0x0400;
  // No formula writes the code 255, so finding it after a call means that the result cell was left
  // alone.
  w.result[0] = 255;
  return w;
}

TEST_F(Formulas, TheTableReachesEachFormulaThroughItsRow) {
  // Formula 7's mark: code 2 and the gear amount; formula 1's code 2 with the ether amount.
  World w{};
  // Slot 1 makes the row write to the second cells, the code at +1 and the amount at +4. Formula 7
  // gives 1000 x 10 / 20 = 500, and formula 1 then gives 7 x 10 = 70 with the same power.
  w.target = 1;
  w.rec[1].gear.maxHp = 1000;
  w.cmd.power = 10;
  put(w);
  EXPECT_EQ(call(kFormula, {7}), 0u);
  EXPECT_EQ(memory[kResultCodes + 1], 2);
  EXPECT_EQ(word(kDamage + 4), 500u);
  w.rec[3].pilot.ether = 7, w.attacker = 3;
  put(w);
  call(kFormula, {1});
  EXPECT_EQ(word(kDamage + 4), 70u);
}

TEST_F(Formulas, DamageEdgeCases) {
  struct Case {
    const char* name;
    World world;
    u32 seed;
    u8 code;
    u32 amount;
    bool draws;
  };
  // Takes the world by value, changes the copy and returns it through the comma operator, so no
  // case can leak a change into another.
  auto with = [](World w, const std::function<void(World&)>& f) { return f(w), w; };
  // Values from 1 to 9 gain the draw modulo 2, so an even draw adds 0 and an odd one adds 1.
  const u32 even = seed_for_draw(4), odd = seed_for_draw(5);
  // Physical amounts follow 4 x attack - 3 x defence before the spread. damage_world(3, 1) gives
  // 12 - 3 = 9, the last value with the modulo 2 spread; damage_world(4, 2) gives 16 - 6 = 10,
  // where the modulus becomes 10 / 10 + 2 = 3, so a draw of 5 adds 2.
  const Case cases[] = {
      {"an immune target: code 0, nothing drawn",
       with(damage_world(50, 0), [](World& w) { w.rec[0].pilot.protectionFlags = 0x8000; }), 7, 0,
       0, false},
      {"ether immunity does not guard a physical command",
       with(damage_world(1, 0), [](World& w) { w.rec[0].pilot.protectionFlags = 0x4000; }), even, 0,
       4, true},
      {"a defended target: halved below 95",
       with(damage_world(0, 0), [](World& w) { w.cmd.flagsA = 0, w.rec[0].battleFlags = 1; }),
       seed_for_draw(94), 5, 0, true},
      {"a defended target: a full hit from 95, at least 1",
       with(damage_world(0, 0), [](World& w) { w.cmd.flagsA = 0, w.rec[0].battleFlags = 1; }),
       seed_for_draw(95), 0, 1, true},
      {"a hit deals at least 1", damage_world(0, 50), 7, 0, 1, false},
      {"unless the ether check failed",
       with(damage_world(0, 0), [](World& w) { w.cmd.flagsA |= 0x0100, w.ether_failed = 1; }), 7, 0,
       0, false},
      {"a halved 1 gives 0",
       with(damage_world(1, 1), [](World& w) { w.cmd.flagsA = 0, w.rec[0].battleFlags = 1; }),
       seed_where([](u32 a, u32 b) { return a % 100 < 95 && b % 2 == 0; }), 5, 0, true},
      {"9999 at most",
       with(damage_world(0, 0),
            [](World& w) {
              // The riding bit takes the attack from the gear record: 255 x 40 = 10200, which
              // still fits 16 bits, and four times that is 40800, well over the cap.
              w.rec[3].battleFlags = 0x80, w.rec[3].gear.attack = 255,
              w.rec[3].gear.attackScale = 40;
            }),
       7, 0, 9999, true},
      {"V 9 adds 0", damage_world(3, 1), even, 0, 9, true},
      {"V 9 adds 1", damage_world(3, 1), odd, 0, 10, true},
      {"V 10 adds the draw modulo 3", damage_world(4, 2), seed_for_draw(5), 0, 12, true},
      {"V 10 adds 0 on a draw of 3", damage_world(4, 2), seed_for_draw(3), 0, 10, true},
      {"no roll with flag 0x0002: code 7",
       with(damage_world(3, 1), [](World& w) { w.cmd.flagsA = 0x0402; }), even, 7, 9, true},
      {"a miss with flag 0x1000 still draws the spread",
       with(damage_world(3, 1), [](World& w) { w.cmd.flagsA = 0x1400; }), even, 4, 0, true},
      {"the power in twentieths",
       with(damage_world(50, 0), [](World& w) { w.cmd.flagsA = 0x8000, w.cmd.power = 5; }),
       seed_for_draw(0), 0, 50, true},
      {"absorbed: code 2 with the full amount",
       with(damage_world(0, 0),
            [](World& w) {
              // The ether attack is 100. The target's 0x0100 guards element 1 and its 0x0008 turns
              // the hit into absorption; the guard takes 3 tenths, leaving 70, and 5 x 70 - 4 x 0
              // = 350. A draw of 0 adds nothing.
              w.cmd.flagsA = 0x8000 | 0x0400 | 0x0100;
              w.cmd.amountKind = 1, w.cmd.defenseKind = 1, w.cmd.attributes[2] = 0x01;
              w.rec[3].pilot.ether = 100;
              w.rec[0].pilot.statusWords[9] = 0x0108;
            }),
       seed_for_draw(0), 2, 350, true},
      {"character 4 without the first entry's ammunition misses",
       with(damage_world(30, 0),
            [](World& w) {
              // Item 60 has no ammunition while its neighbour 61 has 3, so a lookup one item off
              // would hit. The ammunition test comes before the always-hit flag, which is why
              // 0x8000 does not save the blow.
              w.rec[3].pilot.characterId = 4, w.rec[3].pilot.entryItems[0] = 60;
              w.cmd.itemKinds = 0x80, w.ammo[61] = 3;
            }),
       even, 4, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = c.world;
    w.seed = c.seed;
    put(w);
    call(kFormula, {0});
    EXPECT_EQ(memory[kResultCodes], c.code);
    EXPECT_EQ(word(kDamage), c.amount);
    // The seed is the trace a draw leaves. This generator has a full period of 2^32, so the few
    // draws of one call cannot bring it back to where it began.
    EXPECT_EQ(word(kRandSeed) != c.seed, c.draws);
  }
}

TEST_F(Formulas, MarksAndTheAttackersOwnEntries) {
  World w = damage_world(100, 40);
  w.seed = seed_for_draw(0);
  // 0x10 puts the defence mark 0x40 on the target and triggers the attacker's drain entries; 0x20
  // puts the attack mark 0x80 on the target.
  w.cmd.attributes[2] = 0x30;
  w.rec[3].pilot.statusWords[3] = 0x0080;  // the attacker's attack mark: used up
  w.rec[3].pilot.statusWords[9] = 0x5000;  // ether and hit-point drains: the latter stays
  // The ether drain first writes 99 / 10 x 2 = 18 with code 3 to the attacker's cells, then the
  // hit-point drain overwrites both with 555 / 10 x 2 = 110 and code 2.
  w.rec[3].pilot.maxHp = 555, w.rec[3].pilot.maxEp = 99;
  put(w);
  call(kFormula, {0});
  // The defence mark is set and used up at once, the attack mark stays on the target.
  EXPECT_EQ(half(record(0) + 128), 0x0080);
  // Offset 128 is status word 3, so this checks that the attacker's own 0x0080 was cleared by the
  // blow that it weakened.
  EXPECT_EQ(half(record(3) + 128), 0x0000);
  EXPECT_EQ(memory[kResultCodes + 3], 2);
  EXPECT_EQ(word(kDamage + 12), 110u);
  // 4 x (100 - 25) - 3 x (40 - 10) = 210.
  EXPECT_EQ(word(kDamage), 210u);
}

TEST_F(Formulas, TheOtherFormulasEdgeCases) {
  struct Case {
    const char* name;
    u32 formula;
    std::function<void(World&)> shape;
    u8 code;
    u32 amount;
  };
  // Where a case sets chance 100 with source 1, the roll cannot fail, since a draw is at most 99.
  // The gear case of formula 7 multiplies 0x40000000 by 8, which is 2^33 and leaves 0 in 32 bits,
  // so the quotient is 0 as well.
  const Case cases[] = {
      {"formula 1 on a gear: code 2, nothing", 1,
       [](World& w) { w.rec[3].pilot.ether = 9, w.cmd.power = 9, w.rec[0].battleFlags = 0x80; }, 2,
       0},
      {"formula 1 wraps to a negative amount", 1,
       [](World& w) { w.rec[3].pilot.ether = 200, w.cmd.power = 200; }, 2,
       static_cast<u32>(static_cast<s32>(static_cast<s16>(40000)))},
      {"formula 1 seven tenths then thirteen", 1,
       [](World& w) {
         // The upper byte of word 10 counts together with word 9. The two factors are applied one
         // after the other: 100 x 7 / 10 = 70, then 70 x 13 / 10 = 91.
         w.rec[3].pilot.ether = 10, w.cmd.power = 10, w.rec[0].pilot.statusWords[10] = 0x0300;
       },
       2, 91},
      {"formula 3 on the attacker itself: the target's code and amount", 3,
       [](World& w) {
         // Attacker and target share one cell here. The formula writes the attacker's code 2 first
         // and the target's 0 after it, so 0 remains; the amount is 200 x 10 / 20 = 100.
         w.attacker = w.target = 0, w.cmd.chanceSource = 1, w.cmd.chance = 100;
         w.rec[0].pilot.maxHp = 200, w.cmd.power = 10;
       },
       0, 100},
      {"formula 3 ether on the attacker itself", 3,
       [](World& w) {
         w.attacker = w.target = 0, w.cmd.chanceSource = 1, w.cmd.chance = 100;
         w.rec[0].pilot.maxEp = 200, w.cmd.power = 10, w.cmd.amountKind = 2;
       },
       1, 100},
      {"formula 3 fails on its chance", 3,
       [](World& w) { w.cmd.chanceSource = 2, w.seed = seed_for_draw(1); }, 6, 77},
      {"formula 3 passes a chance of 0 on a draw of 0", 3,
       [](World& w) {
         // Source 2 yields a chance of 0, and the roll fails only when the chance is below the
         // draw, so a draw of 0 passes. Kind 5 then takes all but one of the 40 hit points.
         w.cmd.chanceSource = 2, w.seed = seed_for_draw(0), w.cmd.amountKind = 5;
         w.rec[0].pilot.hp = 40;
       },
       0, 39},
      {"formula 4 kind 6 lowers the maximum", 4,
       [](World& w) {
         w.cmd.chanceSource = 1, w.cmd.chance = 100, w.cmd.amountKind = 6;
         w.rec[0].pilot.maxHp = 12000;
       },
       0, 12000},
      {"formula 4 kind 6 on a gear", 4,
       [](World& w) {
         w.cmd.chanceSource = 1, w.cmd.chance = 100, w.cmd.amountKind = 6;
         w.rec[0].battleFlags = 0x80, w.rec[0].gear.maxHp = 50000;
       },
       0, 50000},
      {"formula 4 kind 0 power 0 on foot", 4,
       [](World& w) { w.cmd.chanceSource = 1, w.cmd.chance = 100, w.rec[0].pilot.hp = 100; }, 0,
       0xFFFFFFFF},
      {"formula 4 kind 0 power 0 in a gear", 4,
       [](World& w) {
         // A pilot's division by zero gives a signed -1 and a gear's the unsigned maximum; both
         // are the same 32 bits, so the two cases expect one value.
         w.cmd.chanceSource = 1, w.cmd.chance = 100, w.rec[0].battleFlags = 0x80,
         w.rec[0].gear.hp = 100000;
       },
       0, 0xFFFFFFFF},
      {"formula 4 kind 0 in a gear divides unsigned", 4,
       [](World& w) {
         w.cmd.chanceSource = 1, w.cmd.chance = 100, w.rec[0].battleFlags = 0x80,
         w.rec[0].gear.hp = 100000, w.cmd.power = 3;
       },
       0, 33333},
      {"formula 7 wraps the product before dividing", 7,
       [](World& w) { w.rec[0].gear.maxHp = 0x40000000, w.cmd.power = 8; }, 2, 0},
      {"formula 6 revives by tenths of the maximum", 6,
       [](World& w) { w.rec[0].pilot.maxHp = 300, w.cmd.power = 5; }, 2, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w{};
    w.attacker = 3, w.target = 0;
    // 255 and 77 are planted so that an untouched cell shows: the failed formula 3 must still hold
    // 77. The case's own changes come afterwards and may replace attacker, target and seed.
    w.result[0] = 255, w.damage[0] = 77;
    c.shape(w);
    put(w);
    call(kFormula, {c.formula});
    EXPECT_EQ(memory[kResultCodes], c.code);
    EXPECT_EQ(word(kDamage), c.amount);
  }
}

TEST_F(Formulas, Formula4Kind6CapsTheTargetsMaximumAt9999) {
  struct Case {
    bool gear;
    u32 maximum, capped;
  };
  // 10000 is the first maximum that is cut and 9999 the last that stays; both the pilot and the
  // gear record are tried around that edge.
  for (const Case c : {Case{false, 12000, 9999}, Case{false, 10000, 9999}, Case{false, 9999, 9999},
                       Case{false, 500, 500}, Case{true, 50000, 9999}, Case{true, 10000, 9999},
                       Case{true, 9999, 9999}, Case{true, 500, 500}}) {
    SCOPED_TRACE((c.gear ? "gear " : "pilot ") + std::to_string(c.maximum));
    World w{};
    w.cmd.chanceSource = 1, w.cmd.chance = 100, w.cmd.amountKind = 6;
    w.attacker = 3, w.target = 0;
    if (c.gear) {
      w.rec[0].battleFlags = 0x80, w.rec[0].gear.maxHp = c.maximum;
    } else {
      w.rec[0].pilot.maxHp = static_cast<u16>(c.maximum);
    }
    put(w);
    call(kFormula, {4});
    const World after = taken(w);
    EXPECT_EQ(word(kDamage), c.maximum) << "the amount is the maximum before the cap";
    EXPECT_EQ(c.gear ? after.rec[0].gear.maxHp : after.rec[0].pilot.maxHp, c.capped);
  }
}

TEST_F(Formulas, RevivalSealsCharacterTwosDeathblowsAndStatusTwoKeepsItsCode) {
  World w{};
  w.attacker = 3, w.target = 1;
  w.rec[1].pilot.characterId = 2;
  w.rec[1].pilot.statusWords[7] = 0x0400;
  w.rec[1].pilot.statusWords[1] = 0x8000;
  // The revival seals only for a command with the ether flag. Word 7's 0x0400 arms the seal, which
  // has to run before the revival clears that word.
  w.cmd.flagsA = 0x0100;
  // Every state starts as 1, so the sealed entry 22 reads 0x2000 while entry 23, which the seal
  // skips, keeps its 1.
  for (auto& s : w.foot_states[1]) s = 1;
  put(w);
  call(kFormula, {6});
  EXPECT_EQ(half(record(1) + 124), 0);
  EXPECT_EQ(half(record(1) + 136), 0);
  EXPECT_EQ(half(kRevived), 0x0002);
  EXPECT_EQ(half(foot_command(1, 22)), 0x2000);
  EXPECT_EQ(half(foot_command(1, 23)), 1);

  // A fixed duration of 5 writes no code even when the roll misses.
  World f{};
  f.attacker = 3, f.target = 0, f.result[0] = 255;
  // Group 5 with bits 0x8000 owns timer 4, the byte read at 348 + 4. A chance of 0 against a draw
  // of 50 misses, yet the timer is written.
  f.cmd.flagsA = 0x4000, f.cmd.chance = 0, f.cmd.statusGroup = 5, f.cmd.statusBits = 0x8000;
  f.seed = seed_for_draw(50);
  put(f);
  call(kFormula, {2});
  EXPECT_EQ(memory[kResultCodes], 255);
  EXPECT_EQ(memory[record(0) + 348 + 4], 5);
  // Without 0x4000 the duration comes from the power, 3, and the miss now writes code 6. The world
  // f still carries the seed that draws 50.
  f.cmd.flagsA = 0, f.cmd.power = 3;
  put(f);
  call(kFormula, {2});
  EXPECT_EQ(memory[kResultCodes], 6);
  EXPECT_EQ(memory[record(0) + 348 + 4], 3);
}

// Every byte of the world random (the records' unused bytes included, so that a stray write
// shows), then the fields the rules read drawn from the ranges that reach their branches.
void scramble(Random& r, World& w) {
  fill(r, w.rec);
  fill(r, w.cmd);
  fill(r, w.damage);
  fill(r, w.result);
  fill(r, w.ammo);
  fill(r, w.foot_states);
  fill(r, w.gear_states);
}

// Redraws the deciding fields for every state. Ammunition set to 0 here is not refilled, so empty
// items build up until the next scramble.
void shape(Random& r, World& w, u32 formula) {
  for (auto& c : w.rec) shape_combatant(r, c);
  shape_command(r, w.cmd, formula);
  w.attacker = static_cast<u8>(r.below(kModelSlots));
  w.target = static_cast<u8>(r.below(kModelSlots));
  // Now and then the gear pointers name another slot's gear, as after a counter-attack.
  w.attacker_gear = static_cast<s8>(r.below(8) ? -1 : r.below(kModelSlots));
  w.target_gear = static_cast<s8>(r.below(8) ? -1 : r.below(kModelSlots));
  // The attacker must be drawn before this line, as its items decide which ammunition is emptied.
  // Entries 0 and 3 are the two that hit_roll looks at for character 4.
  const auto& items = w.rec[w.attacker].pilot.entryItems;
  if (r.below(2)) w.ammo[items[0]] = 0;
  if (r.below(2)) w.ammo[items[3]] = 0;
  w.ether_failed = static_cast<u8>(r.below(2));
  w.item_broken = 0;
  // The counts 3, 2 and 1 reach the three outcomes of out_of_action_allowed; 3 is listed twice to
  // come up more often.
  w.party_count = r.pick<u8>({3, 3, 2, 1});
  w.message = static_cast<u8>(r.next());
  w.revived = static_cast<u16>(r.next());
  w.seed = static_cast<u32>(r.next64());
}

constexpr u32 kStates = 1000000;
constexpr u32 kScrambleEvery = 16;

class RandomStates : public BattleCombat, public ::testing::WithParamInterface<u32> {};

TEST_P(RandomStates, AgreeWithTheModel) {
  const u32 formula = GetParam();
  // A fixed seed for each formula makes a reported state number reproducible, as state n depends
  // on all states before it. The + 1 keeps formula 0 from starting at 0.
  Random r{0x9E3779B97F4A7C15ull * (formula + 1)};
  u32 mismatches = 0;
  World before{};
  for (u32 n = 0; n < kStates && mismatches < 5; ++n) {
    // State 0 is scrambled too, so no state is built on the zeroed world.
    if (n % kScrambleEvery == 0) scramble(r, before);
    shape(r, before, formula);
    put(before);
    set(kArgs, formula);
    ASSERT_TRUE(qel_testkit::call_test(module, kFormula));
    // The model works on a copy, so the next state is shaped from the inputs and not from a
    // result.
    World expected = before;
    Model{expected}.formula(formula);
    const std::string d = difference(taken(before), expected);
    if (!d.empty()) {
      ++mismatches;
      ADD_FAILURE() << "state " << n << ": " << d;
    }
  }
}

// Range leaves out its end, so the parameters are 0 to 7.
INSTANTIATE_TEST_SUITE_P(Formulas, RandomStates, ::testing::Range(0u, 8u));

}  // namespace
}  // namespace battle_combat_formulas_test
}  // namespace battle_combat_test
