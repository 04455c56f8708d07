// Target choice: the slot tests, the first selected slot, the default attack order, the
// direction search against a host model of its windows and distances over random layouts, and
// the interactive choice's refusals and flags with scripted keys (its passes in the running
// frame are the frame suite's).
#include <random>

#include "battle_turn_results_fixture.h"
#include "tests/battle/shared/host/battle_target_model.h"

namespace battle_turn_results_test {
namespace battle_target_choice_test {
namespace {

// Offset of the reach table in the formation block. With 64 bytes for each attacking group and 8
// for each target group, 8 by 8 groups end at 320 + 512 = 832, the size that SetUp clears.
constexpr u32 kReach = 320;

using battle_target_model::Layout;
using battle_target_model::nearest;

// SetUp clears the reach table, so no pair of groups is blocked, and empties the key script. A
// test then lays out the slots, scripts its keys and calls the choice.
class TargetChoice : public BattleTurnResults {
 protected:
  void SetUp() override {
    BattleTurnResults::SetUp();
    if (HasFatalFailure()) return;
    std::memset(memory + kFormationBlock, 0, 832);
    set(kKeyScript, 0);
    set(kKeyScript + 4, 0);
  }
  void keys(std::initializer_list<u8> script) {
    u32 k = 0;
    for (const u8 key : script) set_byte(kKeyScriptKeys + k++, key);
    set(kKeyScript, k);
    set(kKeyScript + 4, 0);
  }
  // Positions go to both the slots and their sprites, so code reading either sees the same layout.
  void lay_out(const Layout& l) {
    for (u32 s = 0; s < 11; ++s) {
      place(s, l.x[s], l.z[s]);
      put_sprite(s, l.x[s], l.z[s]);
    }
  }
  // A nonzero byte blocks the pair in this direction only. From group 2 to group 5 it lies at 320
  // + 128 + 40 = 488.
  void block_reach(u8 from, u8 to) { set_byte(kFormationBlock + kReach + 64 * from + 8 * to, 1); }
  // The list has 12 bytes for at most 11 slots, and its unused entries hold 255.
  std::vector<u8> candidate_list() const {
    return std::vector<u8>(memory + kCandidates, memory + kCandidates + 12);
  }
};

// Slot 4 is the one examined in each row. The four routines read different status words:
// kIsTargetable looks at the pilot even in a gear, while kCanAttack and kCanTarget switch to the
// gear's word there.
TEST_F(TargetChoice, SlotTestsAskTheFieldTheStatusWordsAndTheReachTable) {
  struct Case {
    const char* name;
    // For kCanAttack, a is the attacker and b the target. For kIsTargetable and kCanTarget, a is
    // the slot and a nonzero b relaxes the test: it admits an untouchable slot in the first and a
    // knocked-out one in the second, but never a hidden or absent one in these rows.
    u32 routine, a, b;
    u8 present, hidden, in_gear;
    u16 pilot, gear;
    u8 group5;
    bool blocked;
    u32 expect;
  };
  const Case cases[] = {
      {"targetable", kIsTargetable, 4, 0, 1, 0, 0, 0x0001, 0, 0, false, 1},
      {"targetable: out of action", kIsTargetable, 4, 1, 1, 0, 0, 0x0002, 0, 0, false, 0},
      {"targetable: untouchable", kIsTargetable, 4, 0, 1, 0, 0, 0, 0, 0x20, false, 0},
      {"targetable: untouchable, any", kIsTargetable, 4, 1, 1, 0, 0, 0, 0, 0x20, false, 1},
      {"targetable: hidden", kIsTargetable, 4, 1, 1, 1, 0, 0, 0, 0, false, 0},
      {"targetable: absent", kIsTargetable, 4, 1, 0, 0, 0, 0, 0, 0, false, 0},
      {"targetable: pilot down in a gear", kIsTargetable, 4, 1, 1, 0, 1, 0x4000, 0, 0, false, 0},
      {"alive", kIsVisibleAndAlive, 4, 0, 1, 0, 0, 0x3FFF, 0, 0, false, 1},
      {"alive: down", kIsVisibleAndAlive, 4, 0, 1, 0, 0, 0x4000, 0, 0, false, 0},
      {"attack", kCanAttack, 0, 4, 1, 0, 0, 0x0002, 0, 0, false, 1},
      {"attack: incapacitated", kCanAttack, 0, 4, 1, 0, 0, 0x0001, 0, 0, false, 0},
      {"attack: reach blocked", kCanAttack, 0, 4, 1, 0, 0, 0, 0, 0, true, 0},
      {"attack: a gear ignores the reach", kCanAttack, 0, 4, 1, 0, 1, 0x8000, 0, 0, true, 1},
      {"attack: a destroyed gear", kCanAttack, 0, 4, 1, 0, 1, 0, 0x8000, 0, false, 0},
      {"attack: hidden", kCanAttack, 0, 4, 1, 1, 0, 0, 0, 0, false, 0},
      {"target", kCanTarget, 4, 0, 1, 0, 0, 0x0002, 0, 0, false, 1},
      {"target: knocked out", kCanTarget, 4, 0, 1, 0, 0, 0x8000, 0, 0, false, 0},
      {"target: knocked out, any", kCanTarget, 4, 1, 1, 0, 0, 0x8000, 0, 0, false, 1},
      {"target: its gear's word", kCanTarget, 4, 0, 1, 0, 1, 0x8000, 0x0001, 0, false, 0},
      {"target: its gear's word fine", kCanTarget, 4, 0, 1, 0, 1, 0x8000, 0, 0, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    set_byte(slot(0) + kSlotGroup, 2);
    set_byte(slot(4) + kSlotGroup, 5);
    // The table is looked up by group and not by slot, so the groups 2 and 5 set above are what
    // links this entry to slots 0 and 4.
    if (c.blocked) block_reach(2, 5);
    set_byte(kTurnQueue + 4, c.present);
    set_byte(slot(4) + kSlotHidden, c.hidden);
    set_byte(kSlotFlags + 8 * 4 + 1, c.in_gear);
    set_half(record(4) + kStatus1, c.pilot);
    set_half(record(4) + kGearStatus, c.gear);
    set_byte(record(4) + kStatus5, c.group5);
    EXPECT_EQ(call(c.routine, {c.a, c.b}), c.expect);
  }
}

// The answer is 1 when the second slot passed has the strictly smaller x: 100 against 99 gives 1
// and equal values give 0. With signed values 0x8000 would be the lowest coordinate, and the last
// two cases would swap.
TEST_F(TargetChoice, LowerXComparesUnsignedGroundCoordinates) {
  struct Case {
    u16 a, b;
    u32 lower;
  };
  for (const Case c :
       {Case{100, 99, 1}, Case{100, 100, 0}, Case{0x8000, 0x7FFF, 1}, Case{0x7FFF, 0x8000, 0}}) {
    place(2, c.a, 0);
    place(6, c.b, 0);
    EXPECT_EQ(call(kIsAtLowerX, {2, 6}), c.lower) << c.a << " " << c.b;
  }
}

// The result 13 means that no slot is selected. Bits 13 to 15 are ignored, so 0xE000 also gives
// 13, and 0x0120 with bits 5 and 8 gives 5.
TEST_F(TargetChoice, FirstSelectedSlotIsTheLowestOfBitsZeroToTwelve) {
  struct Case {
    u16 mask;
    u32 first;
  };
  for (const Case c :
       {Case{0, 13}, Case{0xE000, 13}, Case{0x1000, 12}, Case{0x0120, 5}, Case{0xFFFF, 0}}) {
    set_half(kSelectedMask, c.mask);
    EXPECT_EQ(call(kFirstSelected), c.first) << c.mask;
  }
}

// The list is not sorted throughout; what counts is its first entry, the default target. In the
// first case slot 4 leads with 30 hit points, slot 5 ties and stays behind, and the rest follow as
// 50, 30, 80. In the second, slot 6 has just 5 but stands in another group, so slot 5 with 70
// leads.
TEST_F(TargetChoice, DefaultOrderPutsTheOwnGroupFirstThenTheWeakestInFront) {
  struct Foe {
    u32 slot;
    u8 group;
    u16 hp;
  };
  struct Case {
    const char* name;
    u32 attacker;
    u8 group;
    std::vector<Foe> foes;
    std::vector<u8> order;
  };
  const Case cases[] = {
      {"ties keep the first met",
       0,
       0,
       {{3, 1, 50}, {4, 1, 30}, {5, 1, 30}, {6, 1, 80}},
       {4, 3, 5, 6}},
      {"a same-group candidate stays ahead of a weaker other",
       1,
       2,
       {{3, 1, 10}, {4, 2, 90}, {5, 2, 70}, {6, 3, 5}},
       {5, 4, 3, 6}},
      {"an enemy attacks the party", 5, 1, {{0, 1, 40}, {1, 0, 10}}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Presence is cleared for all slots first, so the candidates are exactly the foes of the case.
    for (u32 s = 0; s < 11; ++s) set_byte(kTurnQueue + s, 0);
    set_byte(kTurnQueue + c.attacker, 1);
    set_byte(slot(c.attacker) + kSlotGroup, c.group);
    for (const Foe& f : c.foes) {
      set_byte(kTurnQueue + f.slot, 1);
      set_byte(slot(f.slot) + kSlotGroup, f.group);
      set_half(record(f.slot) + kHp, f.hp);
    }
    // A marker value: ordering must leave the candidate mask alone, as the check at the end of the
    // loop confirms.
    set_half(kCandidateMask, 0x1234);
    EXPECT_EQ(call(kOrderCandidates, {c.attacker}), c.order[0]);
    std::vector<u8> expect = c.order;
    expect.resize(12, 255);
    EXPECT_EQ(candidate_list(), expect);
    EXPECT_EQ(byte(kCandidateCount), c.order.size());
    EXPECT_EQ(half(kCandidateMask), 0x1234);
  }
}

TEST_F(TargetChoice, BlockedReachLeavesNoCandidateAndNoChoice) {
  set_byte(slot(0) + kSlotGroup, 0);
  // Odd slots go to group 1 and even ones to group 2, and both are blocked from group 0, so no
  // enemy remains within reach.
  for (u32 s = 3; s < 11; ++s) set_byte(slot(s) + kSlotGroup, s % 2 ? 1 : 2);
  block_reach(0, 1);
  block_reach(0, 2);
  EXPECT_EQ(call(kOrderCandidates, {0}), 255u);
  EXPECT_EQ(byte(kCandidateCount), 0);
  // The confirming key is ready, so the 0 below comes from the empty list. The choice ends before
  // it waits for a single frame.
  keys({4});
  EXPECT_EQ(call(kChooseTarget, {0x1000, 0, 1}), 0u);
  EXPECT_TRUE(logged({kTagWaitFrame}).empty());
}

// The fixed seed makes a failing case repeatable by its number. The game's search runs in batches
// in the emulated memory, and each result is compared with the host model on the same input.
TEST_F(TargetChoice, DirectionSearchMatchesItsModelOverRandomLayouts) {
  std::mt19937 rng(180);
  const u32 cases = 20000;
  for (u32 done = 0; done < cases;) {
    const u32 batch = std::min<u32>(kDirectionBatch, cases - done);
    std::vector<Layout> layouts(batch);
    std::vector<DirectionCase> in(batch);
    for (u32 k = 0; k < batch; ++k) {
      Layout& l = layouts[k];
      // Small fields give equal distances; a wide one overflows the squares.
      const u32 span = rng() % 8 == 0 ? 65536 : rng() % 2 ? 64 : 2000;
      // At the wide span a difference can reach 65535. Its square, 4294836225, still fits in 32
      // bits, but the sum of two such squares does not.
      for (u32 s = 0; s < 11; ++s) {
        l.x[s] = static_cast<u16>(rng() % span);
        l.z[s] = static_cast<u16>(rng() % span);
      }
      for (u32 e = 0; e < 11; ++e)
        l.candidates[e] = rng() % 4 == 0 ? 255 : static_cast<u8>(rng() % 11);
      // The list may hold duplicates, gaps of 255 between entries and the current slot itself, so
      // the search cannot stop at the first 255 or assume distinct slots.
      DirectionCase& c = in[k];
      c.current = static_cast<u8>(rng() % 11);
      c.direction = static_cast<u8>(rng() % 5);
      std::memcpy(c.x, l.x, sizeof c.x);
      std::memcpy(c.z, l.z, sizeof c.z);
      std::memcpy(c.candidates, l.candidates, 11);
    }
    std::memcpy(memory + kDirectionCases, in.data(), sizeof(DirectionCase) * batch);
    call(kDirectionRuns, {batch});
    for (u32 k = 0; k < batch; ++k) {
      DirectionCase out;
      std::memcpy(&out, memory + kDirectionCases + sizeof(DirectionCase) * k, sizeof out);
      // The model reads the host's own layouts and inputs, not the block read back, so a routine
      // that overwrote its input could not hide a wrong result.
      ASSERT_EQ(out.result, nearest(layouts[k], in[k].current, in[k].direction))
          << "case " << done + k << " from " << int(in[k].current) << " direction "
          << int(in[k].direction);
    }
    done += batch;
  }
}

// Slots 5 and 6 mirror each other across the axis, so list order alone decides: {5, 6} gives 5 and
// {6, 5} gives 6. A later candidate must be strictly nearer to win.
TEST_F(TargetChoice, AnEqualDistanceLaterInTheListDoesNotWin) {
  Layout l;
  l.x[4] = 1000, l.z[4] = 1000;
  l.x[5] = 1100, l.z[5] = 1000 + 30;  // both 30 off the axis, 100 along it
  l.x[6] = 1100, l.z[6] = 1000 - 30;
  lay_out(l);
  for (const auto& [list, expect] : {std::pair{std::vector<u8>{5, 6}, 5}, {{6, 5}, 6}}) {
    for (u32 e = 0; e < 12; ++e) set_byte(kCandidates + e, e < list.size() ? list[e] : 255);
    EXPECT_EQ(call(kFindInDirection, {4, 0}), u32(expect));
    // When nothing is found the search returns the slot it started from, which callers can use
    // without a check. An unknown direction such as 7 ends the same way.
    EXPECT_EQ(call(kFindInDirection, {4, 2}), 4u);  // nothing to the left
    EXPECT_EQ(call(kFindInDirection, {4, 7}), 4u);
  }
}

TEST_F(TargetChoice, MovesOutsideTheMaskAreRefused) {
  // A plain attack aimed at the party side: enemies listed, none in the mask.
  Layout l;
  // The enemies stand in a row, 100 apart. Slot 4 lies to the right of slot 3, so the two moves
  // have a target and it is the mask that refuses them.
  for (u32 s = 3; s < 11; ++s) l.x[s] = static_cast<u16>(100 * s), l.z[s] = 500;
  lay_out(l);
  keys({0, 0, 5});
  EXPECT_EQ(call(kChooseTarget, {0x0000, 0, 1}), 0u);
  EXPECT_EQ(byte(kCursor), 3);
  EXPECT_EQ(half(kCandidateMask), 0);
  // One wait for each scripted key: two refused moves, then key 5, which ends the choice with 0.
  EXPECT_EQ(logged({kTagWaitFrame}).size(), 3u);
}

// The keys are one move to the right and a confirmation, hence two frames wherever a choice opens.
// With 0x3000 the cursor starts on enemy 3 and moves to 4; with 0x2000 it starts on slot 0 and
// moves to 3, because slots 1 and 2 are out of action and skipped.
TEST_F(TargetChoice, FlagsNarrowTheChoice) {
  struct Case {
    const char* name;
    u16 flags;
    u32 actor;
    u32 result;
    u8 cursor;
    u16 mask;
    u32 frames;
  };
  const Case cases[] = {
      // Slot 1 is only down (0x4000) and slot 2 knocked out.
      {"knocked-out members only", 0x8000, 0, 1, 2, 0x0004, 2},
      {"knocked out, none on the enemy side", 0x9000, 0, 0, 255, 0, 0},
      {"the actor itself", 0x4000, 1, 1, 1, 0x0002, 2},
      {"the cursor's group", 0x1002, 0, 1, 4, 0x0018, 2},
      {"every candidate", 0x1001, 0, 1, 4, 0x00F8, 2},
      {"both sides, enemies first", 0x3000, 0, 1, 4, 0x00F9, 2},
      {"both sides, party first", 0x2000, 0, 1, 3, 0x00F9, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    clear_log();
    Layout l;
    for (u32 s = 0; s < 8; ++s) l.x[s] = static_cast<u16>(100 * s), l.z[s] = 500;
    lay_out(l);
    // Slots 8 to 10 are absent, so the full enemy mask is slots 3 to 7, 0x00F8. Adding slot 0 for
    // both sides makes 0x00F9.
    for (u32 s = 8; s < 11; ++s) set_byte(kTurnQueue + s, 0);
    set_half(record(1) + kStatus1, 0x4000);
    set_half(record(2) + kStatus1, 0x8000);
    // Slots 3 and 4 form group 1, so choosing the cursor's group gives 0x0018 and not the whole
    // side.
    for (u32 s = 3; s < 8; ++s) set_byte(slot(s) + kSlotGroup, s < 5 ? 1 : 2);
    keys({0, 4});
    EXPECT_EQ(call(kChooseTarget, {c.flags, c.actor, 0}), c.result);
    EXPECT_EQ(byte(kCursor), c.cursor);
    // The mask is compared when a target was chosen; for a refused choice the cursor and the frame
    // count are what is checked.
    if (c.result) {
      EXPECT_EQ(half(kCandidateMask), c.mask);
    }
    EXPECT_EQ(logged({kTagWaitFrame}).size(), c.frames);
  }
}

// A revival keeps only the knocked-out members in the list, the rest of it cleared: a stale
// entry of the first scan would light an arrow toward a member that cannot be chosen.
TEST_F(TargetChoice, ARevivalListHoldsOnlyTheKnockedOut) {
  Layout l;
  for (u32 s = 0; s < 8; ++s) l.x[s] = static_cast<u16>(100 * s), l.z[s] = 500;
  lay_out(l);
  set_half(record(2) + kStatus1, 0x8000);
  keys({0, 4});
  // Slot 2 is the sole candidate, so the move to the right finds nothing and the confirmation
  // takes slot 2.
  EXPECT_EQ(call(kChooseTarget, {0x8000, 0, 0}), 1u);
  EXPECT_EQ(byte(kCursor), 2);
  std::vector<u8> want(12, 255);
  want[0] = 2;
  EXPECT_EQ(candidate_list(), want);
}

}  // namespace
}  // namespace battle_target_choice_test
}  // namespace battle_turn_results_test
