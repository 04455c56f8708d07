// The experience split into its two pools and the stat growth: the edge cases, then a host model
// written from the rules against the module on random splits and growths.
#include <random>

#include "battle_results_fixture.h"

namespace battle_results_test {
namespace {

// These are modes for the split's third argument, not member indexes.
constexpr u32 kMember = 0, kOther = 1;

class ResultsExperienceTest : public BattleResultsTest {
 protected:
  void weights(u32 i, u8 a, u8 b) {
    set_byte(member(i) + kWeightA, a);
    set_byte(member(i) + kWeightB, b);
  }
  void traits(u16 flags) { set_half(character(0) + kFlags32, flags); }
  void game_flags(u16 flags) { set_half(kGameDataBlock + kGameFlags, flags); }
  std::pair<u32, u32> pools() const { return {word(kPoolA), word(kPoolB)}; }
  // Each member has two counts, one per pool, in the same order as pools().
  std::pair<u32, u32> counts(u32 i) const { return {word(to_count(i, 0)), word(to_count(i, 1))}; }
};

TEST_F(ResultsExperienceTest, SplitsByWeightsWithTheMinimumAndTheMultipliers) {
  struct Case {
    const char* name;
    u32 share;
    u8 wa, wb;
    u16 traits, game;
    u32 a, b;
  };
  const Case cases[] = {
      {"weights 0 and 0 count as 1", 101, 0, 0, 0, 0, 50, 50},
      {"a share of 1 raised to 1 in both pools", 1, 1, 3, 0, 0, 1, 1},
      {"weights 1 and 3", 100, 1, 3, 0, 0, 25, 75},
      {"both multipliers", 200, 1, 1, 0x3000, 0, 150, 225},
      {"the both-pools multiplier", 200, 1, 1, 0x2000, 0, 150, 150},
      {"the second pool's multiplier", 200, 1, 1, 0x1000, 0, 100, 150},
      {"game flag bit 15: the whole share, then the multiplier", 90, 1, 2, 0x2000, 0x8000, 135,
       135},
      {"game flag bit 15 and a share of 0 raised to 1", 0, 1, 2, 0, 0x8000, 1, 1},
      {"other game flags change nothing", 90, 1, 2, 0, 0x7FFF, 30, 60},
      {"the products wrap past 2^32", 0x80000000, 2, 2, 0, 0, 0, 0},
  };
  // All three members get the same weights and counts of 7, so a change to the wrong member's
  // counts is visible. With both multipliers a share of 200 gives 100 and 100, then 150 and 150,
  // and then the second pool alone rises to 225.
  for (const auto& c : cases) {
    for (u32 i = 0; i < 3; ++i) {
      weights(i, c.wa, c.wb);
      set(to_count(i, 0), 7);
      set(to_count(i, 1), 7);
    }
    traits(c.traits);
    game_flags(c.game);
    const u32 m = 1;
    call(kSplit, {c.share, m, kMember});
    // The wrapped products are 0, raised to 1.
    const u32 a = c.a == 0 ? 1 : c.a, b = c.b == 0 ? 1 : c.b;
    EXPECT_EQ(pools(), std::make_pair(a, b)) << c.name;
    EXPECT_EQ(counts(m), std::make_pair(a, b)) << c.name;
    EXPECT_EQ(counts(0), std::make_pair(7u, 7u)) << c.name << ": other members untouched";
    EXPECT_EQ(counts(2), std::make_pair(7u, 7u)) << c.name;
  }
}

TEST_F(ResultsExperienceTest, TheOtherModeGivesThreeQuartersAndLeavesTheCounts) {
  for (u32 i = 0; i < 3; ++i) {
    set(to_count(i, 0), 11 + i);
    set(to_count(i, 1), 21 + i);
  }
  // Both multipliers and game flag bit 15 are on to show that this mode ignores them; 255 as the
  // member is ignored too.
  traits(0x3000);
  game_flags(0x8000);
  // (3 x share) >> 2 truncates: an odd remainder is dropped.
  const std::pair<u32, u32> cases[] = {{7, 5}, {5, 3}, {1, 0},
                                       {9, 6}, {0, 0}, {0x80000000, 0x80000000u * 3 >> 2}};
  for (const auto& [share, pool] : cases) {
    // A share of 7 gives 21 >> 2 = 5, and a share of 1 gives 0, as this mode has no minimum. For
    // 0x80000000 the product wraps before the shift, leaving 0x20000000.
    call(kSplit, {share, 255, kOther});
    EXPECT_EQ(pools(), std::make_pair(pool, pool)) << share;
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(counts(i), std::make_pair(11 + i, 21 + i));
  }
}

TEST_F(ResultsExperienceTest, AMemberPastThePartyWritesNoCounts) {
  // Member 3 is the first past the three, so the whole work block is compared to catch a stray
  // write anywhere in it.
  std::vector<u8> before(memory + kWorkBlock, memory + kWorkBlock + 24520);
  call(kSplit, {100, 3, kMember});
  EXPECT_TRUE(std::equal(before.begin(), before.end(), memory + kWorkBlock));
}

// The game's generator and the growth rule, from the rules alone.
u32 next_roll(u32& seed) {
  // The seed is taken by reference and moves on, so a caller can compare the generator's state
  // afterwards.
  seed = seed * 1103515245u + 12345u;
  return ((seed >> 16) & 0x7FFF) % 100;
}
s32 mips_div(s32 n, s32 d) {
  // The console's divide does not trap on a zero divisor but yields -1 or 1 by the dividend's
  // sign. In C++ this case and INT32_MIN / -1 are undefined, so both are answered before the
  // division.
  if (d == 0) return n >= 0 ? -1 : 1;
  if (n == INT32_MIN && d == -1) return n;
  return n / d;
}
u8 model_grow(u8 old, u8 target, s32 band_end, s32 level, u32& seed) {
  const s32 chance = mips_div((s32{target} - old) * 100, band_end - level);
  const s32 roll = static_cast<s32>(next_roll(seed));
  // The stat rises by one when chance + roll reaches 100: a chance of 1 needs a roll of 99, and a
  // chance of 0 never gets there.
  const u8 v = static_cast<u8>(old + (static_cast<std::int16_t>(chance + roll - 50) > 49));
  // A stat of 200 that rises becomes 201 and is brought back to 200 here.
  return v > 200 ? 200 : v;
}

TEST_F(ResultsExperienceTest, GrowthEdgeCases) {
  struct Case {
    const char* name;
    u8 old, target;
    s32 band_end, level;
    u8 always, never;  // the value if it always rises, if it never does (0: neither)
  };
  const Case cases[] = {
      {"a stat of 200 never rises", 200, 255, 100, 99, 0, 200},
      {"chance 1000 always rises", 50, 60, 100, 99, 51, 0},
      {"chance 0 never rises", 80, 80, 100, 99, 0, 80},
      {"band end at the level, target above: chance -1", 80, 90, 100, 100, 0, 80},
      {"band end at the level, target at the value: chance -1", 80, 80, 200, 200, 0, 80},
      {"a value above 200 comes back as 200", 230, 230, 100, 99, 0, 200},
  };
  for (const auto& c : cases) {
    // Cases with a fixed result must give it whatever the roll. Chance -1 with the best roll of 99
    // gives 48, which is not above 49.
    for (u32 seed = 0; seed < 200; ++seed) {
      set(kRandSeed, seed * 7919);
      const u8 v = static_cast<u8>(
          call(kGrow, {c.old, c.target, static_cast<u32>(c.band_end), static_cast<u32>(c.level)}));
      EXPECT_EQ(v, c.always != 0 ? c.always : c.never) << c.name << " seed " << seed;
    }
  }
  // Below target with the band's end at the level: chance 1, so only a roll of 99 raises it.
  u32 rises = 0;
  for (u32 seed = 0; seed < 3000; ++seed) {
    set(kRandSeed, seed);
    u32 s = seed;
    // The roll is predicted on a copy of the seed, the module using its own in memory. Here (80 -
    // 90) x 100 is negative and the divisor is 0, which makes the chance 1.
    const bool by_roll = next_roll(s) == 99;
    const u32 v = call(kGrow, {90, 80, 100, 100});
    EXPECT_EQ(v, by_roll ? 91u : 90u) << seed;
    rises += v == 91;
  }
  // Without a single roll of 99 among the seeds, the rising branch would go untested and the loop
  // would still pass.
  EXPECT_GT(rises, 0u);
}

TEST_F(ResultsExperienceTest, AgreesWithTheHostModelOnRandomSplitsAndGrowths) {
  // A fixed seed makes each run produce the same cases, so a failing index can be reproduced.
  std::mt19937 random(225);
  const u16 game_flag_choices[] = {0, 0x8000, 0x7FFF, 0xFFFF};
  const s32 band_ends[] = {100, 200};
  u32 checked = 0;
  for (u32 batch = 0; batch < 25; ++batch) {
    std::vector<SplitCase> cases(kSplitBatch);
    for (auto& c : cases) {
      const u32 kind = random() % 4;
      // A quarter of the shares are below 1000, to reach the minimum of 1, and a quarter span all
      // 32 bits, to make the products wrap.
      c.share = kind == 0 ? random() % 1000 : kind == 1 ? random() : random() % 100000;
      // The mask keeps the two weights and the two multiplier bits, 0x2000 and 0x1000 once shifted
      // down.
      c.member_flags = random() & 0x3000FFFFu;
      if (random() % 4 == 0) c.member_flags &= 0xFFFF0000u;  // zero weights
      c.member_flags |= random() & 0x0FFF0000u;              // flags that change nothing
      c.game_flags = game_flag_choices[random() % 4];
      c.seed = random();
      c.old = static_cast<u8>(random() % 256);
      c.target = static_cast<u8>(random() % 256);
      c.band_end = static_cast<u8>(band_ends[random() % 2]);
      // A third of the levels lie 0 to 2 below the band's end, so divisors of zero and very small
      // ones come up often. The others may lie above it and give a negative divisor.
      c.level = static_cast<u8>(random() % 3 == 0 ? c.band_end - random() % 3 : random() % 201);
    }
    std::memcpy(memory + kSplitCases, cases.data(), sizeof(SplitCase) * cases.size());
    call(kSplitRuns, {kSplitBatch});
    for (u32 k = 0; k < kSplitBatch; ++k) {
      const SplitCase& c = cases[k];
      SplitOutcome o;
      std::memcpy(&o, memory + kSplitOutcomes + sizeof(SplitOutcome) * k, sizeof o);
      u32 wa = c.member_flags & 0xFF, wb = (c.member_flags >> 8) & 0xFF;
      wa = wa == 0 ? 1 : wa;
      wb = wb == 0 ? 1 : wb;
      // The products are 32-bit and wrap before the division, as the module's do; wider arithmetic
      // would disagree on large shares.
      u32 a = c.share * wa / (wa + wb), b = c.share * wb / (wa + wb);
      // The order matters: the whole share replaces the split first, then the minimum of 1
      // applies, then the multipliers.
      if (c.game_flags & 0x8000) a = b = c.share;
      a = a == 0 ? 1 : a;
      b = b == 0 ? 1 : b;
      const u32 traits = c.member_flags >> 16;
      if (traits & 0x2000) a += a / 2, b += b / 2;
      if (traits & 0x1000) b += b / 2;
      u32 seed = c.seed;
      const u8 grown = model_grow(c.old, c.target, c.band_end, c.level, seed);
      ASSERT_EQ(o.pool_a, a) << "case " << k;
      ASSERT_EQ(o.pool_b, b) << "case " << k;
      ASSERT_EQ(o.to_count_a, a) << "case " << k;
      ASSERT_EQ(o.to_count_b, b) << "case " << k;
      ASSERT_EQ(o.grown, grown) << "case " << k << " " << +c.old << " " << +c.target << " "
                                << +c.band_end << " " << +c.level;
      // Equal seeds show that the growth drew exactly one roll, even where the stat could not
      // rise.
      ASSERT_EQ(o.seed, seed) << "case " << k;
      ++checked;
    }
  }
  // Guards against a batch size or loop change that would quietly check fewer cases: 25 batches
  // must make 100000.
  EXPECT_EQ(checked, 100000u);
}

}  // namespace
}  // namespace battle_results_test
