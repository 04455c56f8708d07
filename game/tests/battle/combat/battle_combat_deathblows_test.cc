// The combo pattern rule over every pattern and chain, and the deathblow commands' opening and
// sealing on foot and riding.
#include <vector>

#include "battle_combat_fixture.h"

namespace battle_combat_test {
namespace battle_combat_deathblows_test {
namespace {

using Deathblows = BattleCombat;

constexpr u8 k1 = 2, k2 = 3, k3 = 0,
             kNone = 255;  // the step codes of the 1-, 2- and 3-point buttons
constexpr u32 kChainSteps = 716, kChainLength = 726, kDeathblowPending = 740;

// Thirteen patterns in search order: the twelve by their costs, and a six-step one (a chain of
// seven must not match it).
std::vector<std::vector<u8>> kPatterns = {{k2},
                                          {k3},
                                          {k1, k1},
                                          {k1, k2},
                                          {k2, k1},
                                          {k2, k2},
                                          {k3, k1},
                                          {k1, k1, k1},
                                          {k1, k1, k2},
                                          {k1, k2, k1},
                                          {k2, k1, k1},
                                          {k1, k1, k1, k1},
                                          {k1, k1, k1, k1, k1, k1}};

// Writes the patterns into the module as 8-byte records filled up with 255, each reached through a
// pointer table whose order is the search order.
class Patterns : public BattleCombat {
 protected:
  void SetUp() override {
    BattleCombat::SetUp();
    for (u32 p = 0; p < kPatterns.size(); ++p) {
      const u32 at = kPatternBlock + 8 * p;
      // The filling makes length part of the comparison: a two-step pattern has 255 in its third
      // place and so differs from a longer chain with the same start.
      for (u32 i = 0; i < 8; ++i)
        memory[at + i] = i < kPatterns[p].size() ? kPatterns[p][i] : kNone;
      set(kComboPatterns + 4 * p, at);
    }
  }
  // The rule: the first pattern equal to the chain in all seven places, the newest step left
  // out while a deathblow is pending.
  static u8 expected(std::vector<u8> chain, bool pending) {
    // The newest step is dropped before the search, so six equal steps plus a pending seventh
    // match pattern 12. An empty chain has nothing to drop and matches no pattern.
    if (pending && !chain.empty()) chain.pop_back();
    for (u32 p = 0; p < kPatterns.size(); ++p) {
      if (kPatterns[p] == chain) return static_cast<u8>(p);
    }
    return 255;
  }
};

TEST_F(Patterns, EveryChainOfUpToSevenSteps) {
  std::vector<std::vector<u8>> chains = {{}};
  for (u32 length = 1; length <= 4; ++length) {
    std::vector<std::vector<u8>> longer;
    for (const auto& c : chains) {
      // Only chains of the previous length are extended, giving 1 + 3 + 9 + 27 + 81 = 121 in all.
      // The new ones gather in their own vector, because growing chains inside this loop would
      // invalidate its iterators.
      if (c.size() != length - 1) continue;
      for (const u8 s : {k1, k2, k3}) {
        auto d = c;
        d.push_back(s);
        longer.push_back(d);
      }
    }
    chains.insert(chains.end(), longer.begin(), longer.end());
  }
  // Around the six-step pattern: seven steps match it only while pending, six only while not
  // pending, and five match the four-step pattern while pending.
  chains.push_back({k1, k1, k1, k1, k1, k1, k1});
  chains.push_back({k1, k1, k1, k1, k1, k1});
  chains.push_back({k1, k1, k1, k1, k1});
  chains.push_back({k2, k3, k1, k2, k3, k1, k2});
  u32 matched = 0;
  for (const auto& chain : chains) {
    for (const bool pending : {false, true}) {
      SCOPED_TRACE(testing::PrintToString(chain) + (pending ? " pending" : ""));
      for (u32 i = 0; i < 7; ++i)
        memory[kTurnStateBlock + kChainSteps + i] = i < chain.size() ? chain[i] : kNone;
      memory[kTurnStateBlock + kChainLength] = static_cast<u8>(chain.size());
      memory[kTurnStateBlock + kDeathblowPending] = pending ? 1 : 0;
      const u8 want = expected(chain, pending);
      EXPECT_EQ(call(kMatchPattern), want);
      matched += want != 255;
      // The chain itself is left as it was.
      if (!chain.empty()) {
        // The newest step is the one a pending match leaves out, so this is the byte that would be
        // lost if the matcher cut the chain in place.
        EXPECT_EQ(memory[kTurnStateBlock + kChainSteps + chain.size() - 1], chain.back());
      }
    }
  }
  // By the rule above there are 48 matches, 13 without a pending step and 35 with one; the floor
  // keeps the loop from passing on 255 alone.
  EXPECT_GE(matched, 24u);
  // The first match wins: the last pattern made equal to the fourth.
  for (u32 i = 0; i < 8; ++i)
    memory[kPatternBlock + 8 * 12 + i] = memory[kPatternBlock + 8 * 3 + i];
  // Patterns 3 and 12 now both read 2, 3, so the answer 3 shows that the search runs upwards and
  // stops at its first match.
  memory[kTurnStateBlock + kChainSteps] = k1, memory[kTurnStateBlock + kChainSteps + 1] = k2;
  for (u32 i = 2; i < 7; ++i) memory[kTurnStateBlock + kChainSteps + i] = kNone;
  memory[kTurnStateBlock + kChainLength] = 2, memory[kTurnStateBlock + kDeathblowPending] = 0;
  EXPECT_EQ(call(kMatchPattern), 3u);
}

TEST_F(Deathblows, OpeningOnFootAndRiding) {
  struct Case {
    bool riding;
    bool status;
  };
  for (const Case c :
       {Case{false, true}, Case{true, true}, Case{false, false}, Case{true, false}}) {
    SCOPED_TRACE(c.riding * 2 + c.status);
    World w{};
    // All states start at 0x2000, the value sealing writes, so an opened command stands out as 1
    // and an untouched one keeps its 0x2000.
    for (auto& row : w.foot_states)
      for (auto& s : row) s = 0x2000;
    for (auto& row : w.gear_states)
      for (auto& s : row) s = 0x2000;
    auto& m = w.rec[1];
    m.battleFlags = c.riding ? 0x80 : 0;
    // The status lives in a different word and bit for each case: 0x0400 in the pilot's status
    // word 7 on foot, 0x2000 in the gear's status80 when riding.
    if (c.status)
      (c.riding ? m.gear.status80 : m.pilot.statusWords[7]) = c.riding ? 0x2000 : 0x0400;
    put(w);
    call(kEnableDeathblows, {1});
    for (u32 k = 0; k < 38; ++k) {
      // On foot command 22 and 24 to 32 open, ten in all; 23 lies between them and must stay as it
      // was.
      const bool open = c.status && !c.riding && (k == 22 || (k >= 24 && k <= 32));
      EXPECT_EQ(half(foot_command(1, k)), open ? 1 : 0x2000) << k;
    }
    for (u32 k = 0; k < 42; ++k) {
      // Riding, the set is 21 and 23 to 28, seven commands, with 22 left alone.
      const bool open = c.status && c.riding && (k == 21 || (k >= 23 && k <= 28));
      EXPECT_EQ(half(gear_command(1, k)), open ? 1 : 0x2000) << k;
    }
    // The neighbouring slot's commands must not change.
    EXPECT_EQ(half(foot_command(0, 22)), 0x2000);
  }
}

TEST_F(Deathblows, SealingClearsTheStatusOnceAndNeedsTheFlagWhenAsked) {
  struct Case {
    bool riding;
    u16 flags;
    u8 only_flagged;
    bool sealed;
  };
  // With only_flagged set, the seal needs bit 0x0100 in the command's flagsA; with it clear, the
  // seal goes ahead without the flag.
  const Case cases[] = {{false, 0x0000, 1, false}, {false, 0x0100, 1, true},
                        {false, 0x0000, 0, true},  {true, 0x0000, 1, false},
                        {true, 0x0100, 1, true},   {true, 0x0000, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.riding * 4 + c.flags / 0x100 * 2 + c.only_flagged);
    World w{};
    for (auto& row : w.foot_states)
      for (auto& s : row) s = 1;
    for (auto& row : w.gear_states)
      for (auto& s : row) s = 1;
    auto& m = w.rec[2];
    m.battleFlags = c.riding ? 0x80 : 0;
    // Both words carry their status bit and an extra bit 0. Sealing must clear the one status bit,
    // 0x0401 to 0x0001 on foot, and leave the other word whole.
    m.gear.status80 = 0x2001, m.pilot.statusWords[7] = 0x0401;
    w.cmd.flagsA = c.flags;
    put(w);
    call(kSealDeathblows, {2, c.only_flagged});
    const u32 gear_word = record(2) + kGearOffset + 128, foot_word = record(2) + 136;
    EXPECT_EQ(half(c.riding ? gear_word : foot_word),
              c.sealed ? 0x0001 : (c.riding ? 0x2001 : 0x0401));
    EXPECT_EQ(half(c.riding ? foot_word : gear_word), c.riding ? 0x0401 : 0x2001);
    for (u32 k = 0; k < 38; ++k) {
      const bool hit = c.sealed && !c.riding && (k == 22 || (k >= 24 && k <= 32));
      EXPECT_EQ(half(foot_command(2, k)), hit ? 0x2000 : 1) << k;
    }
    for (u32 k = 0; k < 42; ++k) {
      const bool hit = c.sealed && c.riding && (k == 21 || (k >= 23 && k <= 28));
      EXPECT_EQ(half(gear_command(2, k)), hit ? 0x2000 : 1) << k;
    }
    // An unsealed case still has its status, so the repeat below would be a first seal there.
    if (!c.sealed) continue;
    // A second seal finds no status and writes nothing.
    for (u32 k = 0; k < 38; ++k) set_half(foot_command(2, k), 7);
    for (u32 k = 0; k < 42; ++k) set_half(gear_command(2, k), 7);
    // Asked without the flag condition, so the cleared status is what stops this call.
    call(kSealDeathblows, {2, 0});
    EXPECT_EQ(half(foot_command(2, 22)), 7);
    EXPECT_EQ(half(gear_command(2, 21)), 7);
  }
}

TEST_F(Deathblows, AnEnemySlotTouchesNoPartyCommands) {
  World w{};
  w.rec[3].pilot.statusWords[7] = 0x0400;
  for (auto& row : w.gear_states)
    for (auto& s : row) s = 5;
  put(w);
  call(kEnableDeathblows, {3});
  call(kSealDeathblows, {3, 0});
  // Three slots of 38 foot commands take 4560 bytes, so foot commands worked out for slot 3 would
  // fall exactly on slot 0's gear commands. That is why the gear states are filled and read back
  // here.
  for (u32 k = 0; k < 42; ++k) EXPECT_EQ(half(gear_command(0, k)), 5) << k;
  // The enemy's status bit also survives the seal.
  EXPECT_EQ(half(record(3) + 136), 0x0400);
}

}  // namespace
}  // namespace battle_combat_deathblows_test
}  // namespace battle_combat_test
