// The turn timers and the turn queue: the timer a slot starts from, the mark rule, the restart,
// one tick's countdown, the next-turn search and the alive mask with the outcome, as tables of
// cases; the 48 attribute numbers through the kit's records; and a host model written from the
// rules against the translated module over ten thousand random battles of 500 ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>

#include "battle_turn_model.h"
#include "battle_turns_fixture.h"

namespace battle_frame_test {
namespace battle_turn_timers_test {
namespace {

using battle_turn_model::status7A;
using battle_turn_model::status7C;
using battle_turn_model::status80;
using battle_turn_model::status84_high;
using battle_turn_model::status84_low;

// ---- The timer a slot starts from ----

TEST_F(BattleTurns, TheStartingTimerComesFromSpeedWeightAndOneDraw) {
  // Each row gives one slot's speeds and weight. `slot` decides the rule: 0 to 2 are members,
  // whose margin is speed less weight; 3 to 10 are enemies, whose margin is the pilot's speed
  // alone.
  struct Case {
    const char* name;
    u32 slot;
    u8 pilot_speed, gear_speed;
    bool in_gear;
    s8 weight;
    s32 before_draw;  // the value the draw's low three bits come off
  };
  // The value before the draw is 169 - 9 x margin, kept as a byte: a member in its gear with speed
  // 25 and weight 20 has margin 5, so 169 - 45 = 124. Margin 18 gives 7, the lowest start, which
  // the draw can bring down to 0 but not below. From margin 19 on it is 9. A member whose weight
  // is not below its speed gets 160 however large the gap is.
  const Case cases[] = {
      {"enemy, speed 0", 5, 0, 99, false, 0, 169},
      {"enemy, speed 1", 4, 1, 0, false, 0, 160},
      {"enemy, speed 18", 3, 18, 0, false, 0, 7},
      {"enemy, speed 19: the cap, a step back up", 10, 19, 0, false, 0, 9},
      {"enemy, speed 255", 6, 255, 0, false, 0, 9},
      {"enemy in a gear still counts its pilot's speed", 7, 2, 200, true, 0, 151},
      {"member on foot, margin 10", 0, 30, 1, false, 20, 79},
      {"member in its gear counts the gear's speed", 1, 2, 25, true, 20, 124},
      {"member, weight equal to speed", 2, 40, 0, false, 40, 160},
      {"member, weight above speed", 0, 10, 0, false, 120, 160},
      {"member, negative weight", 1, 0, 0, false, -5, 124},
      {"member, margin 19", 2, 19, 0, false, 0, 9},
  };
  // An index other than 0, so that the command address checked below also proves the index was
  // applied.
  constexpr u32 kIndex = 7;
  set_byte(kit::kCommandIndex, kIndex);
  u32 seed = 0x2468ACE0;
  for (const Case& c : cases) {
    kit::Combatant rec{};
    rec.pilot.speed = c.pilot_speed;
    rec.gear.speed = c.gear_speed;
    // Bit 0x80 alone selects the gear. Members on foot carry 0x01 to show that another set flag
    // does not.
    rec.battleFlags = c.in_gear ? 0x80 : 0x01;
    put_combatant(c.slot, rec);
    // For an enemy slot this is only an index the address helpers accept; the enemy's timer reads
    // no weight.
    const u32 member = c.slot % 3;
    // The weight byte, at offset 39, is zeroed in both of the member's lists before the chosen one
    // is filled. A weight taken from the wrong list then reads 0 and gives another timer wherever
    // the case's weight matters.
    for (const u32 command :
         {kit::party_command_address(member, kIndex), kit::gear_command_address(member, kIndex)}) {
      set_byte(command + 39, 0);
    }
    const u32 chosen = c.in_gear ? kit::gear_command_address(member, kIndex)
                                 : kit::party_command_address(member, kIndex);
    // The weight is signed but stored as a byte: -5 goes in as 0xFB and must be read back as -5,
    // which makes the margin 0 - (-5) = 5.
    set_byte(chosen + 39, static_cast<u8>(c.weight));
    set(kit::kCurrentCommand, 0);
    set(kRandSeed, seed);
    // `seed` itself stays as it was here, since the check of the stored seed below still needs the
    // value from before the call.
    const u32 r = draw_after(seed);
    EXPECT_EQ(call(kComputeTurnTimer, {c.slot}), static_cast<u8>(c.before_draw - s32(r % 8)))
        << c.name;
    // The generator's word must be exactly one step on. A second draw would shift every later
    // timer of the battle.
    EXPECT_EQ(word(kRandSeed), seed * 1103515245u + 12345u) << c.name << ": one draw";
    EXPECT_EQ(word(kit::kAttackerRecord), kit::combatant_address(c.slot)) << c.name;
    // The gear part lies 164 bytes into the combatant's record, and its address is stored for
    // slots on foot as well.
    EXPECT_EQ(word(kit::kAttackerGear), kit::combatant_address(c.slot) + 164) << c.name;
    // An enemy's timer leaves the current command at the 0 written before the call; a member's
    // sets it to the entry its weight came from.
    EXPECT_EQ(word(kit::kCurrentCommand), c.slot < 3 ? chosen : 0u) << c.name;
    seed = seed * 7 + 3;
  }
}

// Every timer of speed d from 0 to 30 lies in the band the rules give.
TEST_F(BattleTurns, EnemyTimersFallInTheirBandsForEveryDraw) {
  // The range runs well past speed 18, so both the falling part of the rule and the flat part
  // behind it are covered.
  for (u32 speed = 0; speed <= 30; ++speed) {
    kit::Combatant rec{};
    rec.pilot.speed = static_cast<u8>(speed);
    put_combatant(8, rec);
    // Speed 18 gives 169 - 162 = 7 and a band of 0 to 7; speed 19 and above give 9 and a band of 2
    // to 9.
    const u32 top = speed <= 18 ? 169 - 9 * speed : 9;
    for (u32 seed = 0; seed < 8; ++seed) {
      set(kRandSeed, seed * 0x01000193u);
      const u32 t = call(kComputeTurnTimer, {8});
      EXPECT_LE(t, top) << speed;
      EXPECT_GE(t + 7, top) << speed;
    }
  }
}

// With exactly one member down and exactly two marked, the marks go and the saved seals come
// back; the rule runs whichever slot's timer is computed.
TEST_F(BattleTurns, TheMarkRuleWantsOneDownAndTwoMarked) {
  // `before` and `after` are the status7C words of members 0 to 2. A word above 0x3FFF counts as
  // down, and bit 0x0002 is the mark.
  struct Case {
    const char* name;
    u16 before[3];
    u16 after[3];
  };
  // Down and marked are counted separately, so one member can count for both: with 0x4002, 0x0002,
  // 0x0000 there is one down and two marked, and the rule applies. It clears bit 0x0002 only, so
  // 0x0102 becomes 0x0100 and the down bits stay.
  const Case cases[] = {
      {"one down, two others marked", {0x4000, 0x0002, 0x0102}, {0x4000, 0x0000, 0x0100}},
      {"the downed member one of the two", {0x4002, 0x0002, 0x0000}, {0x4000, 0x0000, 0x0000}},
      {"down by bit 15", {0x0002, 0x8000, 0x0002}, {0x0000, 0x8000, 0x0000}},
      {"none down", {0x0000, 0x0002, 0x0002}, {0x0000, 0x0002, 0x0002}},
      {"two down", {0x4000, 0x0002, 0x4002}, {0x4000, 0x0002, 0x4002}},
      {"one marked", {0x4000, 0x0002, 0x0000}, {0x4000, 0x0002, 0x0000}},
      {"three marked", {0x4002, 0x0002, 0x0002}, {0x4002, 0x0002, 0x0002}},
      {"3FFF is not down", {0x3FFF, 0x0002, 0x0002}, {0x3FFF, 0x0002, 0x0002}},
  };
  // Each member has its own value, so a seal restored from another member's entry would show.
  const u16 seals[3] = {0x1111, 0x2222, 0x3333};
  for (u32 m = 0; m < 3; ++m) set_half(kit::kSavedCommandSeals + 2 * m, seals[m]);
  for (const Case& c : cases) {
    for (u32 m = 0; m < 3; ++m) {
      kit::Combatant rec{};
      status7C(rec) = c.before[m];
      // 0xAAAA differs from each of the saved seals, so a member whose seals were not restored is
      // told apart from one whose were.
      status7A(rec) = 0xAAAA;
      put_combatant(m, rec);
    }
    call(kComputeTurnTimer, {6});
    for (u32 m = 0; m < 3; ++m) {
      kit::Combatant rec = combatant(m);
      EXPECT_EQ(status7C(rec), c.after[m]) << c.name << " member " << m;
      // The expected words differ only where a mark was cleared, and those are just the members
      // whose seals come back. A downed member without a mark keeps 0xAAAA.
      const bool cleared = c.before[m] != c.after[m];
      EXPECT_EQ(status7A(rec), cleared ? seals[m] : 0xAAAA) << c.name << " member " << m;
    }
  }
}

// Present slots draw in slot order; absent ones keep 255 and are never due.
TEST_F(BattleTurns, ARestartDrawsForPresentSlotsInOrderAndKeepsAbsentOnesAt255) {
  kit::TurnQueue q{};
  for (u32 s = 0; s < 11; ++s) {
    // Slots 1, 4, 7 and 10 are absent, so absent slots lie between present ones and seven draws
    // are expected in all.
    q.present[s] = s % 3 != 1;
    // Ready and the phase start at 1 in every slot, absent ones included, so the zeros checked
    // afterwards must come from the restart.
    q.ready[s] = 1;
    q.timers[2][s] = 1;
    kit::Combatant rec{};
    rec.pilot.speed = static_cast<u8>(2 * s);
    put_combatant(s, rec);
  }
  put_queue(q);
  // The restart also clears an array of flags, one byte for each of the eleven slots. A twelfth
  // byte behind it is filled too and must keep 0x5A, which catches a loop running one too far.
  for (u32 k = 0; k < 11; ++k) set_byte(kFlagArray + k, 0x5A);
  set_byte(kFlagArray + 11, 0x5A);
  // This host copy of the seed is advanced by `draw` in the loop below, once for each present
  // slot. The expected timers therefore hold only if the module draws in the same order and takes
  // no draw for an absent slot.
  u32 seed = 99;
  set(kRandSeed, seed);
  call(kResetTurnTimers, {kFlagArray});
  const kit::TurnQueue after = queue();
  for (u32 s = 0; s < 11; ++s) {
    s16 want = 255;
    if (q.present[s]) {
      // Slot 0's speed 0 does not pass its command's weight 0.
      const s32 top = s == 0 ? 160 : (2 * s <= 18 ? 169 - 18 * s : 9);
      // Slot s has speed 2s, so its base is 169 - 9 x 2s: slot 2 starts from 169 - 36 = 133, less
      // the draw's low three bits.
      want = static_cast<s16>(static_cast<u8>(top - s32(battle_turn_model::draw(seed) % 8)));
    }
    EXPECT_EQ(after.timers[0][s], want) << s;
    EXPECT_EQ(after.timers[1][s], want) << s;
    EXPECT_EQ(after.timers[2][s], 0) << s;
    EXPECT_EQ(after.ready[s], 0u) << s;
    EXPECT_EQ(byte(kFlagArray + s), 0u) << s;
  }
  EXPECT_EQ(word(kRandSeed), seed) << "one draw a present slot";
  EXPECT_EQ(byte(kFlagArray + 11), 0x5Au) << "eleven flags";
  // Absent slots never count down to their turn.
  for (u32 t = 0; t < 300; ++t) call(kTick, {1});
  // The 300 ticks are more than the 255 an absent slot holds, so a slot counted by mistake would
  // have come due by now.
  for (u32 s = 0; s < 11; ++s) {
    if (!q.present[s]) {
      EXPECT_EQ(queue().ready[s], 0u) << s;
      EXPECT_EQ(queue().timers[1][s], 255) << s;
    }
  }
}

// ---- One tick's countdown ----

struct CountCase {
  const char* name;
  // These words go into the record as they are. The two halves of status84 are given apart because
  // bit 0x8000 in either one doubles the step.
  u16 status7C, status80, low84, high84;
  // `timer` is the count itself, kept in timers[1]; `phase` is the 0 or 1 in timers[2] that lets a
  // slowed slot count on every second tick.
  s16 timer, phase;
  // `timed_left` goes into the record's first status timer. `ready` is 0 while waiting, 1 when due
  // and 255 when out; a slot with anything but 0 is passed over.
  u8 timed_left, ready;
  u32 ticks;
  s16 timer_after, phase_after;
  u8 timed_after, ready_after;
  u16 status7C_after;
};

// Runs one row of the table on one slot: it writes a fresh queue and record, ticks the module,
// then reads both back. Nothing carries over from the row before except the two switches for turns
// and timers, which `run` leaves as the test set them.
class Countdown : public BattleTurns {
 protected:
  // Only `slot` can be present, as the queue starts out zeroed. With `present` 0 the same row
  // shows that an absent slot is left alone.
  void run(const CountCase& c, u32 slot, u8 present = 1) {
    kit::TurnQueue q{};
    q.present[slot] = present;
    q.ready[slot] = c.ready;
    q.timers[1][slot] = c.timer;
    q.timers[2][slot] = c.phase;
    put_queue(q);
    kit::Combatant rec{};
    status7C(rec) = c.status7C;
    status80(rec) = c.status80;
    status84_low(rec) = c.low84;
    status84_high(rec) = c.high84;
    rec.statusTimers[0] = c.timed_left;
    put_combatant(slot, rec);
    // The tick's argument alternates between 0 and 1, while a row's expected values depend only on
    // the number of ticks.
    for (u32 t = 0; t < c.ticks; ++t) call(kTick, {t % 2});
    const kit::TurnQueue after = queue();
    kit::Combatant got = combatant(slot);
    EXPECT_EQ(after.timers[1][slot], c.timer_after) << c.name;
    EXPECT_EQ(after.timers[2][slot], c.phase_after) << c.name;
    EXPECT_EQ(after.ready[slot], c.ready_after) << c.name;
    EXPECT_EQ(got.statusTimers[0], c.timed_after) << c.name;
    EXPECT_EQ(status7C(got), c.status7C_after) << c.name;
  }
};

TEST_F(Countdown, EachTickCountsTheStatusesRules) {
  // The order of the rules decides the mixed rows. The slow phase comes first: from phase 0 the
  // first tick only flips it to 1 and the second counts, so six ticks take three off and 10
  // becomes 7. A timed status comes next and uses up the tick, so the timer stands; it ends only
  // when what is left equals the step. The stops come last, which is why 0x2080 still runs its
  // status down from 4 to 2 in two ticks. A timer going below 0 is set to 0: 3, 1, then 0 and due.
  const CountCase cases[] = {
      {"one a tick", 0, 0, 0, 0, 10, 0, 0, 0, 3, 7, 0, 0, 0, 0},
      {"due at 0", 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0},
      {"due once due: it counts no further", 0, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 1, 0},
      {"doubled by the active half", 0, 0, 0x8000, 0, 10, 0, 0, 0, 3, 4, 0, 0, 0, 0},
      {"doubled by the permanent half", 0, 0, 0, 0x8001, 10, 0, 0, 0, 2, 6, 0, 0, 0, 0},
      {"doubled past 0 is due at 0", 0, 0, 0, 0x8000, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0},
      {"slowed: every second tick", 0x1000, 0, 0, 0, 10, 0, 0, 0, 6, 7, 0, 0, 0, 0x1000},
      {"slowed from phase 1 counts first", 0x1000, 0, 0, 0, 10, 1, 0, 0, 1, 9, 0, 0, 0, 0x1000},
      {"slowed and doubled", 0x1000, 0, 0x8000, 0, 10, 0, 0, 0, 4, 6, 0, 0, 0, 0x1000},
      {"stopped by 0x0080", 0x0080, 0, 0x8000, 0, 10, 0, 0, 0, 5, 10, 0, 0, 0, 0x0080},
      {"stopped by status80 0x1000", 0, 0x1000, 0, 0, 10, 0, 0, 0, 5, 10, 0, 0, 0, 0},
      {"status80 0x0800 does not stop it", 0, 0x0800, 0, 0, 10, 0, 0, 0, 2, 8, 0, 0, 0, 0},
      {"a timed status counts instead", 0x2000, 0, 0, 0, 10, 0, 5, 0, 3, 10, 0, 2, 0, 0x2000},
      {"a timed status ends at its last tick", 0x2001, 0, 0, 0, 10, 0, 1, 0, 1, 10, 0, 0, 0,
       0x0001},
      {"then the timer counts", 0x2000, 0, 0, 0, 10, 0, 1, 0, 3, 8, 0, 0, 0, 0},
      {"1 left, step 2: wraps to 255 and goes on", 0x2000, 0, 0x8000, 0, 10, 0, 1, 0, 1, 10, 0, 255,
       0, 0x2000},
      {"2 left, step 2 ends it", 0x2000, 0, 0x8000, 0, 10, 0, 2, 0, 1, 10, 0, 0, 0, 0},
      {"a timed status while stopped still counts", 0x2080, 0, 0, 0, 10, 0, 4, 0, 2, 10, 0, 2, 0,
       0x2080},
      {"slowed and timed: the status on the counting ticks", 0x3000, 0, 0, 0, 10, 0, 4, 0, 4, 10, 0,
       2, 0, 0x3000},
      {"a due slot is left", 0, 0, 0, 0, 0, 0, 0, 1, 3, 0, 0, 0, 1, 0},
      {"an out slot is left", 0x1000, 0, 0, 0, 40, 0, 0, 255, 3, 40, 0, 0, 255, 0x1000},
  };
  for (const CountCase& c : cases) run(c, 4);
}

// The timed status is what tells here: counting for three ticks would take it from 5 to 2, while
// the turn timer stands still in any case as long as bit 0x2000 is set.
TEST_F(Countdown, NothingCountsWhenAbsentOrWhileTurnsOrTheTimersAreOff) {
  const CountCase standing = {
      "standing still", 0x2000, 0, 0, 0, 10, 0, 5, 0, 3, 10, 0, 5, 0, 0x2000};
  run(standing, 9, 0);
  set_byte(kit::kAtbEnabled, 0);
  run(standing, 9);
  // The first switch goes back on, so that the last run is stopped by the other switch alone.
  set_byte(kit::kAtbEnabled, 1);
  set_byte(kit::kTurnsActive, 0);
  run(standing, 9);
}

// ---- The next turn ----

TEST_F(BattleTurns, TheNextTurnIsTheLowestTimerInTurnOrder) {
  // `timers` is indexed by slot, not by place in the order. A `skip` of 11 matches no slot and so
  // leaves none out.
  struct Case {
    const char* name;
    u8 cursor;
    u8 skip;
    std::array<s16, 11> timers;
    u8 want;
  };
  // `want` holds for the identity order only. With the cursor at 5 the walk goes 5, 6, 7 and so
  // on, meeting slot 7's timer 10 before slot 2's equal one; only a strictly lower timer replaces
  // the best, so 7 stays. The search starts from slot 0 at 255, so when no other timer is below
  // 255 the answer is slot 0, even though that slot is not due.
  const Case cases[] = {
      {"the smallest", 0, 11, {90, 80, 70, 60, 50, 40, 30, 20, 25, 35, 45}, 7},
      {"a tie goes to the first from the cursor",
       5,
       11,
       {90, 80, 10, 60, 50, 40, 30, 10, 25, 35, 45},
       7},
      {"a tie before the cursor's wrap", 1, 11, {10, 80, 10, 60, 50, 40, 30, 10, 25, 35, 45}, 2},
      {"a due slot beats every waiting one", 3, 11, {90, 80, 70, 60, 50, 40, 30, 20, 0, 35, 45}, 8},
      {"the skipped slot is never given, due or not",
       3,
       8,
       {90, 80, 70, 60, 50, 40, 30, 20, 0, 35, 45},
       7},
      {"none below 255 gives slot 0",
       6,
       11,
       {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 300},
       0},
      {"only the skipped slot below 255 gives slot 0",
       2,
       4,
       {255, 255, 255, 255, 9, 255, 255, 255, 255, 255, 255},
       0},
      {"254 qualifies", 10, 11, {255, 255, 255, 255, 255, 255, 255, 255, 255, 254, 255}, 9},
  };
  // The order reversed, so that walk order and slot order differ.
  for (const Case& c : cases) {
    kit::TurnQueue q{};
    // In this order the ties fall to other slots than `want`: from cursor 5 the walk goes 5, 4, 3,
    // 2 and meets slot 2's timer 10 before slot 7's. The expected value is therefore taken from
    // the model.
    for (u32 k = 0; k < 11; ++k) q.order[k] = static_cast<u8>(10 - k);
    q.cursor = c.cursor;
    for (u32 s = 0; s < 11; ++s) q.timers[1][s] = c.timers[s];
    put_queue(q);
    // The walk in slot terms: cursor c visits slot 10 - c first.
    battle_turn_model::Battle model;
    // The search reads nothing but the queue, so the rest of the model can stay at its defaults.
    model.queue = q;
    EXPECT_EQ(call(kFindNextTurnSlot, {c.skip}), model.next_turn(c.skip)) << c.name;
  }
  // The same with the identity order, where walk positions are slots.
  for (const Case& c : cases) {
    kit::TurnQueue q{};
    for (u32 k = 0; k < 11; ++k) q.order[k] = static_cast<u8>(k);
    q.cursor = c.cursor;
    for (u32 s = 0; s < 11; ++s) q.timers[1][s] = c.timers[s];
    put_queue(q);
    EXPECT_EQ(call(kFindNextTurnSlot, {c.skip}), c.want) << c.name;
  }
}

// A cursor past the order still walks eleven entries: the one it names and the first ten.
TEST_F(BattleTurns, ACursorPastTheOrderStillEndsAfterElevenEntries) {
  kit::TurnQueue q{};
  for (u32 k = 0; k < 11; ++k) q.order[k] = static_cast<u8>(k);
  // Timers fall by 5 a slot, from 100 in slot 0 to 50 in slot 10, so the last slot reached is the
  // one given.
  for (u32 s = 0; s < 11; ++s) q.timers[1][s] = static_cast<s16>(100 - 5 * s);
  q.cursor = 200;
  put_queue(q);
  // Puts slot 3 in the byte that entry 200 of the order would take. The walk is then slot 3
  // followed by slots 0 to 9, and the lowest timer met is slot 9's 55. Slot 10, with 50, is not
  // reached; an answer of 10 would mean the cursor had been wrapped before the first read.
  set_byte(kit::kTurnQueue + 12 + 200, 3);
  EXPECT_EQ(call(kFindNextTurnSlot, {11}), 9u);
}

TEST_F(BattleTurns, TheFirstSlotInAMaskIsItsLowestOr11) {
  // Bits 11 to 15 name no slot: 0xF800 gives 11, the same answer as an empty mask.
  const std::pair<u32, u32> cases[] = {{0x0000, 11}, {0x0001, 0},  {0x0006, 1}, {0x0400, 10},
                                       {0x0F00, 8},  {0xF800, 11}, {0xFFFF, 0}};
  for (const auto& [mask, slot] : cases) {
    EXPECT_EQ(call(kFindFirstSlotInMask, {mask}), slot) << std::hex << mask;
  }
}

// ---- The alive mask and the outcome ----

struct SlotSetUp {
  // The defaults describe a pilot who is present, standing and visible, so a case names only what
  // differs.
  u8 present = 1;
  u16 status7C = 0;
  u16 status80 = 0;
  u8 gear = 0;
  // Read in place of the pilot's word when an enemy is in its gear, both for standing or down and
  // for whose HP is cleared.
  u16 gear_status7C = 0;
  u8 hidden = 0;
  u8 no_reward = 0;
};

TEST_F(BattleTurns, TheAliveMaskKeepsTheStandingAndDecidesTheOutcome) {
  struct Case {
    const char* name;
    std::vector<std::pair<u32, SlotSetUp>> slots;  // the others stand, present
    // One bit for each slot: 0x0020 is slot 5. An enemy that is down but has its bit set stays in
    // the alive mask and keeps its HP and its ready value.
    u16 counting_while_down;
    u8 outcome_before;
    // Bit n stands for slot n: 0x0007 covers the members, 0x07F8 the enemies and 0x07FF all
    // eleven.
    u16 mask;
    u8 outcome;
    std::vector<u32> out;      // ready 255
    std::vector<u32> no_hp;    // the pilot's HP 0
    std::vector<u32> no_gear;  // the gear's HP 0
  };
  // A status word of 0x4000 or more is down. A downed slot gets ready 255, but a member loses its
  // HP only by bit 15, an enemy by either bit. Being hidden takes a slot's bit out of the mask and
  // nothing else, yet it still counts for the outcome: with members 0 and 2 down and 1 hidden, the
  // low three bits are empty and the battle is lost. The absent row gives 0x07FF - 0x0002 - 0x0200
  // = 0x05FD.
  const Case cases[] = {
      {"everyone stands", {}, 0, 0, 0x07FF, 0, {}, {}, {}},
      {"absent slots are left out",
       {{1, {.present = 0, .status7C = 0x8000}}, {9, {.present = 0}}},
       0,
       0,
       0x05FD,
       0,
       {},
       {},
       {}},
      {"a member down keeps its HP", {{1, {.status7C = 0x4000}}}, 0, 0, 0x07FD, 0, {1}, {}, {}},
      {"a member down by bit 15 loses it",
       {{2, {.status7C = 0xC000}}},
       0,
       0,
       0x07FB,
       0,
       {2},
       {2},
       {}},
      {"a hidden member is out of the mask only",
       {{0, {.hidden = 1}}},
       0,
       0,
       0x07FE,
       0,
       {},
       {},
       {}},
      {"an enemy down loses its HP", {{5, {.status7C = 0x4000}}}, 0, 0, 0x07DF, 0, {5}, {5}, {}},
      {"an enemy down counts while the mask says so",
       {{5, {.status7C = 0x4000}}},
       0x0020,
       0,
       0x07FF,
       0,
       {},
       {},
       {}},
      {"an enemy in its gear goes by the gear",
       {{6, {.gear = 1, .gear_status7C = 0x4000}}},
       0,
       0,
       0x07BF,
       0,
       {6},
       {},
       {6}},
      {"its pilot's word does not count then",
       {{6, {.status7C = 0x8000, .gear = 1}}},
       0,
       0,
       0x07FF,
       0,
       {},
       {},
       {}},
      {"no reward, hidden: out of the mask only",
       {{3, {.no_reward = 1}}, {4, {.hidden = 1}}},
       0,
       0,
       0x07E7,
       0,
       {},
       {},
       {}},
      {"every enemy down wins",
       {{3, {.status7C = 0x4000}},
        {4, {.status7C = 0x4000}},
        {5, {.status7C = 0x4000}},
        {6, {.status7C = 0x4000}},
        {7, {.status7C = 0x4000}},
        {8, {.status7C = 0x4000}},
        {9, {.status7C = 0x4000}},
        {10, {.status7C = 0x4000}}},
       0,
       0,
       0x0007,
       1,
       {3, 4, 5, 6, 7, 8, 9, 10},
       {3, 4, 5, 6, 7, 8, 9, 10},
       {}},
      {"every member down loses",
       {{0, {.status7C = 0x4000}}, {1, {.hidden = 1}}, {2, {.status7C = 0x4000}}},
       0,
       0,
       0x07F8,
       0x81,
       {0, 2},
       {},
       {}},
      {"both sides down: the loss wins over 1",
       {{0, {.status7C = 0x4000}},
        {1, {.status7C = 0x4000}},
        {2, {.status7C = 0x4000}},
        {3, {.status7C = 0x4000}},
        {4, {.status7C = 0x4000}},
        {5, {.present = 0}},
        {6, {.status7C = 0x4000}},
        {7, {.status7C = 0x4000}},
        {8, {.status7C = 0x4000}},
        {9, {.status7C = 0x4000}},
        {10, {.hidden = 1}}},
       0,
       0,
       0x0000,
       0x81,
       {0, 1, 2, 3, 4, 6, 7, 8, 9},
       {3, 4, 6, 7, 8, 9},
       {}},
      {"an outcome already set stays", {}, 0, 2, 0x07FF, 2, {}, {}, {}},
  };
  for (const Case& c : cases) {
    kit::TurnQueue q{};
    for (u32 s = 0; s < 11; ++s) q.present[s] = 1;
    for (u32 s = 0; s < 11; ++s) {
      // Starts from the defaults for each slot, so that a slot the case does not name stands and
      // nothing is kept from the slot before.
      SlotSetUp set_up;
      for (const auto& [slot, given] : c.slots) {
        if (slot == s) set_up = given;
      }
      q.present[s] = set_up.present;
      kit::Combatant rec{};
      status7C(rec) = set_up.status7C;
      rec.pilot.hp = 500;
      rec.gear.status7C = set_up.gear_status7C;
      // 70000 does not fit in 16 bits, so clearing only the lower half would leave 65536 and fail
      // the check.
      rec.gear.hp = 70000;
      put_combatant(s, rec);
      kit::BattleSlot slot{};
      slot.hidden = set_up.hidden;
      slot.gear = set_up.gear;
      put_slot(s, slot);
      // The no-reward byte is the last of a four-byte entry, and the entries start at slot 3, as
      // only enemies have one.
      if (s >= 3) set_byte(kit::kEnemyReactions + 4 * (s - 3) + 3, set_up.no_reward);
    }
    put_queue(q);
    set_half(kit::kSlotsCountingWhileDown, c.counting_while_down);
    set_byte(kit::kOutcome, c.outcome_before);
    call(kUpdateAliveMask);
    EXPECT_EQ(half(kit::kAliveMask), c.mask) << c.name;
    EXPECT_EQ(byte(kit::kOutcome), c.outcome) << c.name;
    const kit::TurnQueue after = queue();
    for (u32 s = 0; s < 11; ++s) {
      // A slot in none of the case's lists must keep its ready 0 and both HP values, so side
      // effects on the other slots are caught too.
      const auto in = [s](const std::vector<u32>& v) {
        return std::find(v.begin(), v.end(), s) != v.end();
      };
      const kit::Combatant rec = combatant(s);
      EXPECT_EQ(after.ready[s], in(c.out) ? 255u : 0u) << c.name << " slot " << s;
      EXPECT_EQ(rec.pilot.hp, in(c.no_hp) ? 0u : 500u) << c.name << " slot " << s;
      EXPECT_EQ(rec.gear.hp, in(c.no_gear) ? 0u : 70000u) << c.name << " slot " << s;
    }
  }
}

// When every living slot is unable to act, the lowest one may again; not while one can, nor
// once the battle is decided.
TEST_F(BattleTurns, OneLivingSlotMayActAgainWhenNoneCan) {
  struct Case {
    const char* name;
    u16 unable;  // slots with status80 0x1000
    u8 outcome_before;
    u16 unable_after;
  };
  // Slot 0 is absent in these cases, so the living slots are 1 to 10, or 0x07FE. In the first row
  // slot 1 is freed, which leaves 0x07FC. In the second, slot 2 has no 0x1000 bit and can act, so
  // nobody is freed.
  const Case cases[] = {
      {"all unable: the lowest living slot is freed", 0x07FE, 0, 0x07FC},
      {"one able: nothing changes", 0x07FA, 0, 0x07FA},
      {"a decided battle: nothing changes", 0x07FE, 1, 0x07FE},
  };
  for (const Case& c : cases) {
    kit::TurnQueue q{};
    // Starting at 1 keeps slot 0 out of the battle. Its record has no 0x1000 bit, yet being absent
    // it neither counts as able to act nor gets picked as the lowest living slot.
    for (u32 s = 1; s < 11; ++s) q.present[s] = 1;
    put_queue(q);
    for (u32 s = 0; s < 11; ++s) {
      kit::Combatant rec{};
      // Bit 0x0004 is set in every record and must survive, since freeing a slot clears 0x1000 and
      // no other bit of the word.
      status80(rec) = (c.unable >> s) & 1 ? 0x1000 | 0x0004 : 0x0004;
      put_combatant(s, rec);
      put_slot(s, kit::BattleSlot{});
      if (s >= 3) set_byte(kit::kEnemyReactions + 4 * (s - 3) + 3, 0);
    }
    set_half(kit::kSlotsCountingWhileDown, 0);
    set_byte(kit::kOutcome, c.outcome_before);
    call(kUpdateAliveMask);
    for (u32 s = 0; s < 11; ++s) {
      kit::Combatant rec = combatant(s);
      EXPECT_EQ((status80(rec) & 0x1000) != 0, ((c.unable_after >> s) & 1) != 0)
          << c.name << " slot " << s;
      EXPECT_EQ(status80(rec) & 0x0004, 0x0004) << c.name;
    }
  }
}

// ---- Attributes by number ----

struct Attribute {
  // A row fills one of the two accessors, by the width of its table, and leaves the other empty;
  // calling the empty one would throw. The accessors return references, so one row serves both to
  // read the field and to change it.
  u32 number;
  std::function<u16&(kit::Combatant&)> field16;
  std::function<u8&(kit::Combatant&)> field8;
};

kit::Combatant patterned() {
  // Neighbouring bytes differ by 7, and as 7 is odd no value repeats within 256 bytes. A read from
  // a nearby wrong offset therefore gives a wrong value.
  kit::Combatant c{};
  auto* bytes = reinterpret_cast<u8*>(&c);
  for (u32 k = 0; k < sizeof(c); ++k) bytes[k] = static_cast<u8>(k * 7 + 3);
  return c;
}

using C = kit::Combatant;
// The numbers of the halfword set, tied to named fields and not to offsets, so the check does not
// lean on the offset tables of the host model. Status words 1 to 10 are numbers 2 to 11; word 0
// has no number here.
const std::vector<Attribute>& attributes16() {
  static const std::vector<Attribute> table = {
      {0, [](C& c) -> u16& { return c.pilot.maxHp; }, {}},
      {1, [](C& c) -> u16& { return c.pilot.hp; }, {}},
      {2, [](C& c) -> u16& { return c.pilot.statusWords[1]; }, {}},
      {3, [](C& c) -> u16& { return c.pilot.statusWords[2]; }, {}},
      {4, [](C& c) -> u16& { return c.pilot.statusWords[3]; }, {}},
      {5, [](C& c) -> u16& { return c.pilot.statusWords[4]; }, {}},
      {6, [](C& c) -> u16& { return c.pilot.statusWords[5]; }, {}},
      {7, [](C& c) -> u16& { return c.pilot.statusWords[6]; }, {}},
      {8, [](C& c) -> u16& { return c.pilot.statusWords[7]; }, {}},
      {9, [](C& c) -> u16& { return c.pilot.statusWords[8]; }, {}},
      {10, [](C& c) -> u16& { return c.pilot.statusWords[9]; }, {}},
      {11, [](C& c) -> u16& { return c.pilot.statusWords[10]; }, {}},
      {12, [](C& c) -> u16& { return c.gear.field6C; }, {}},
      {13, [](C& c) -> u16& { return c.gear.bodyDefense; }, {}},
      {14, [](C& c) -> u16& { return c.gear.armor; }, {}},
      {15, [](C& c) -> u16& { return c.gear.status7C; }, {}},
      {16, [](C& c) -> u16& { return c.gear.field7E; }, {}},
      {17, [](C& c) -> u16& { return c.gear.status80; }, {}},
      {18, [](C& c) -> u16& { return c.gear.status82; }, {}},
      {19, [](C& c) -> u16& { return c.gear.status84.half.active; }, {}},
      {20, [](C& c) -> u16& { return c.gear.status84.half.permanent; }, {}},
      {21, [](C& c) -> u16& { return c.pilot.protectionFlags; }, {}},
      {22, [](C& c) -> u16& { return c.pilot.flags36; }, {}},
      {23, [](C& c) -> u16& { return c.pilot.weakness; }, {}},
  };
  return table;
}
// The byte set has numbers of its own: 6 is the pilot's speed here, while 6 in the halfword set is
// a status word. The numbers do not follow the order of the fields in the record.
const std::vector<Attribute>& attributes8() {
  static const std::vector<Attribute> table = {
      {0, {}, [](C& c) -> u8& { return c.pilot.entries[0].value4; }},
      {1, {}, [](C& c) -> u8& { return c.pilot.characterId; }},
      {2, {}, [](C& c) -> u8& { return c.gear.attack; }},
      {3, {}, [](C& c) -> u8& { return c.gear.attackScale; }},
      {4, {}, [](C& c) -> u8& { return c.pilot.attack; }},
      {5, {}, [](C& c) -> u8& { return c.pilot.defense; }},
      {6, {}, [](C& c) -> u8& { return c.pilot.speed; }},
      {7, {}, [](C& c) -> u8& { return c.pilot.bodyDefense; }},
      {8, {}, [](C& c) -> u8& { return c.pilot.unk5D; }},
      {9, {}, [](C& c) -> u8& { return c.pilot.ether; }},
      {10, {}, [](C& c) -> u8& { return c.pilot.etherDefense; }},
      {11, {}, [](C& c) -> u8& { return c.pilot.hitRate; }},
      {12, {}, [](C& c) -> u8& { return c.pilot.evasionRate; }},
      {13, {}, [](C& c) -> u8& { return c.pilot.effectRate; }},
      {14, {}, [](C& c) -> u8& { return c.pilot.field61; }},
      {15, {}, [](C& c) -> u8& { return c.pilot.field64[0]; }},
      {16, {}, [](C& c) -> u8& { return c.pilot.field64[1]; }},
      {17, {}, [](C& c) -> u8& { return c.pilot.field64[2]; }},
      {18, {}, [](C& c) -> u8& { return c.pilot.field64[3]; }},
      {19, {}, [](C& c) -> u8& { return c.gear.speed; }},
      {20, {}, [](C& c) -> u8& { return c.gear.entries[0].valueE; }},
      {21, {}, [](C& c) -> u8& { return c.gear.guard; }},
      {22, {}, [](C& c) -> u8& { return c.gear.field9D; }},
      {23, {}, [](C& c) -> u8& { return c.gear.frameFactor; }},
  };
  return table;
}

// Each number reads its field of the kit's record, and a write changes that field alone.
TEST_F(BattleTurns, EveryAttributeNumberReadsAndWritesItsOwnField) {
  constexpr u32 kSlot = 4;
  for (const bool wide : {true, false}) {
    for (const Attribute& a : wide ? attributes16() : attributes8()) {
      kit::Combatant c = patterned();
      put_combatant(kSlot, c);
      // The next record holds the same pattern, so a write that runs past the slot or lands in its
      // neighbour is seen.
      put_combatant(kSlot + 1, patterned());
      const u32 entry = wide ? kAttribute16 : kAttribute8;
      // The last argument chooses the direction: 1 reads and 0 writes. A read must return the
      // field and not the 0xEEEE passed along as the value.
      const u32 read = call(entry, {kSlot, a.number, 0xEEEE, 1});
      EXPECT_EQ(read, wide ? a.field16(c) : a.field8(c)) << (wide ? "16 " : "8 ") << a.number;
      const u32 value = wide ? 0xBEEF : 0xA5;
      // Bits above the field's width are passed in on purpose and must be dropped: 0xFBEEF is
      // stored as 0xBEEF, and 0xF00A5 as 0xA5. A write returns 0.
      EXPECT_EQ(call(entry, {kSlot, a.number, value | 0xF0000, 0}), 0u) << a.number;
      if (wide) {
        // The same change is made to the host's copy, and then the whole records are compared.
        // This proves at once that the field was written and that no other byte moved.
        a.field16(c) = static_cast<u16>(value);
      } else {
        a.field8(c) = static_cast<u8>(value);
      }
      const kit::Combatant got = combatant(kSlot);
      EXPECT_EQ(std::memcmp(&got, &c, sizeof(c)), 0) << (wide ? "16 " : "8 ") << a.number;
      const kit::Combatant next = combatant(kSlot + 1);
      const kit::Combatant untouched = patterned();
      EXPECT_EQ(std::memcmp(&next, &untouched, sizeof(c)), 0) << a.number;
    }
  }
}

// Writing the upper half of status84 leaves the lower one; numbers past 23 read 0 and write
// nothing.
TEST_F(BattleTurns, TheHalvesOfStatus84AndNumbersPastTheTables) {
  kit::Combatant c{};
  status84_low(c) = 0x1234;
  status84_high(c) = 0x5678;
  put_combatant(2, c);
  EXPECT_EQ(call(kAttribute16, {2, 6, 0, 1}), 0x1234u);
  EXPECT_EQ(call(kAttribute16, {2, 7, 0, 1}), 0x5678u);
  call(kAttribute16, {2, 7, 0x9ABC, 0});
  // Both halves share the word at offset 132, the lower half first in memory, so writing 0x9ABC to
  // number 7 must give 0x9ABC in the top half above the old 0x1234.
  EXPECT_EQ(word(kit::combatant_address(2) + 132), 0x9ABC1234u);
  const kit::Combatant before = patterned();
  put_combatant(2, before);
  // 24 is the first number past both tables. 0x118 has 24 as its low byte, so it is out of range
  // whether or not the number is cut to a byte.
  for (const u32 number : {24u, 25u, 100u, 255u, 0x118u}) {
    for (const u32 entry : {kAttribute16, kAttribute8}) {
      EXPECT_EQ(call(entry, {2, number, 0, 1}), 0u) << number;
      call(entry, {2, number, 0xFFFF, 0});
    }
  }
  const kit::Combatant after = combatant(2);
  EXPECT_EQ(std::memcmp(&after, &before, sizeof(before)), 0);
}

// The speed written by number is the one the next timer is computed from.
TEST_F(BattleTurns, AWrittenSpeedMakesTheNextTimer) {
  kit::Combatant c{};
  c.pilot.speed = 30;
  put_combatant(4, c);
  // Speed goes from 30 to 0 through byte attribute 6. The base is then 169; with the old speed it
  // would have been 9, so the two results cannot be confused.
  call(kAttribute8, {4, 6, 0, 0});
  set(kRandSeed, 5);
  EXPECT_EQ(call(kComputeTurnTimer, {4}), 169u - draw_after(5) % 8);
}

// ---- Random battles against the host model ----

// The battle's imports as lean as the runtime answers them, nothing recorded: the GPU ready for
// everything, a yield answered at once.
struct QuietImports final : qel_core::module::ImportHandler {
  // The memory argument is left alone, so an import changes nothing in the records or the queue
  // that are compared afterwards.
  qel_core::module::ImportResult import(const qel_core::module::ImportCall& call,
                                        qel_core::memory::GameMemory&) override {
    if (call.name == "gpu_status") return qel_core::module::ImportResult::done(0x1C000000);
    return qel_core::module::ImportResult::done();
  }
};

struct RandomBattle {
  // Holds the state the battle starts from. Running the model changes it in place into the
  // expected end state, so it has to be copied to the module first.
  battle_turn_model::Battle model;
  // The hidden and gear flags of each slot in the form the module reads. They repeat the model's
  // own arrays and must agree with them.
  std::vector<kit::BattleSlot> slots;
  std::vector<BattleFrameStep> steps;
  // Counts every tick, catch-up ticks included, so a battle can have fewer frames than this.
  u32 ticks = 500;
};

// Builds the start state and the frames of one battle. The generator is passed by reference and
// runs on from battle to battle, so a change in the number of draws here changes every battle that
// follows.
RandomBattle random_battle(std::minstd_rand& rng) {
  const auto chance = [&rng](u32 percent) { return rng() % 100 < percent; };
  const auto pick = [&rng](u32 n) { return static_cast<u32>(rng() % n); };
  RandomBattle b;
  auto& m = b.model;
  m.seed = static_cast<u32>(rng() ^ (rng() << 16));
  m.turns_active = chance(95);
  m.atb = chance(95);
  // Below 38, the length of the shorter list, so the index is good for a member on foot and in its
  // gear alike.
  m.command_index = static_cast<u8>(pick(38));
  // Three draws combined with AND leave each bit set about one time in eight, and the mask keeps
  // the enemies' bits only.
  m.counting_while_down = static_cast<u16>(rng() & rng() & rng() & 0x07F8);
  for (auto& s : m.saved_seals) s = static_cast<u16>(rng());
  for (auto& r : m.no_reward) r = chance(8) ? 1 : 0;
  for (auto& member : m.party_weights) {
    // Weights run from -15 to 44 against speeds mostly from 0 to 31, so margins come out on both
    // sides of 0.
    for (auto& w : member) w = static_cast<s8>(pick(60) - 15);
  }
  for (auto& member : m.gear_weights) {
    for (auto& w : member) w = static_cast<s8>(pick(60) - 15);
  }
  // Statuses from the bits the rules read, knocked out now and then.
  const auto status = [&]() {
    // The mask 0x0F7D leaves out 0x0002, 0x0080 and the top four bits, which the rules test. Those
    // are then added at chosen rates, so that battles are not over before they start.
    u16 st = static_cast<u16>(rng() & 0x0F7D);
    if (chance(25)) st |= 0x1000;
    if (chance(25)) st |= 0x2000;
    if (chance(15)) st |= 0x0080;
    if (chance(30)) st |= 0x0002;
    if (chance(6)) st |= 0x4000;
    if (chance(4)) st |= 0x8000;
    return st;
  };
  for (u32 s = 0; s < 11; ++s) {
    kit::Combatant& c = m.records[s];
    // Mostly below 32, to fall on both sides of the change between 18 and 19; one in ten may be
    // any byte.
    c.pilot.speed = static_cast<u8>(chance(10) ? rng() : pick(32));
    c.gear.speed = static_cast<u8>(pick(32));
    c.battleFlags = static_cast<u8>(chance(30) ? 0x80 : 0);
    c.pilot.hp = static_cast<u16>(rng());
    c.gear.hp = static_cast<u32>(rng() ^ (rng() << 16));
    status7A(c) = static_cast<u16>(rng());
    status7C(c) = status();
    // Bit 0x1000 is cleared and then set at its own rate, often enough for all living slots to be
    // unable to act in some battles.
    status80(c) = static_cast<u16>((rng() & 0xEFFF) | (chance(35) ? 0x1000 : 0));
    status84_low(c) = static_cast<u16>(rng() & (chance(20) ? 0xFFFF : 0x7FFF));
    status84_high(c) = static_cast<u16>(rng() & (chance(20) ? 0xFFFF : 0x7FFF));
    c.gear.status7C = status();
    c.statusTimers[0] = static_cast<u8>(pick(8));
    m.hidden[s] = chance(8);
    // For enemies only. A member's gear is chosen by the 0x80 flag in its record, and the alive
    // mask reads a member's pilot word in any case.
    m.in_gear[s] = s >= 3 && chance(30);
    kit::BattleSlot slot{};
    slot.hidden = m.hidden[s];
    slot.gear = m.in_gear[s];
    b.slots.push_back(slot);
    m.queue.present[s] = chance(85);
    // One entry in five is drawn freely, so a slot can stand in the order twice and another not at
    // all. Both sides must walk such an order alike.
    m.queue.order[s] = static_cast<u8>(chance(80) ? s : pick(11));
    m.queue.ready[s] = static_cast<u8>(rng());  // the restart clears them
  }
  std::shuffle(std::begin(m.queue.order), std::end(m.queue.order), rng);
  m.queue.cursor = static_cast<u8>(pick(11));
  // The frames: mostly no catch-up, up to four; now and then an attribute written.
  for (u32 done = 0; done < b.ticks;) {
    BattleFrameStep step{};
    step.catch_up = static_cast<u8>(chance(75) ? 0 : pick(5));
    step.skip = static_cast<u8>(chance(70) ? 11 : pick(11));
    step.command = static_cast<u8>(pick(38));
    if (chance(15)) {
      step.kind = static_cast<u8>(1 + pick(2));
      step.slot = static_cast<u8>(pick(11));
      // Up to 25, two past the end of the tables, so that writes which must change nothing occur
      // as well.
      step.attribute = static_cast<u8>(pick(26));
      // Half the values are built like status words, so a write that lands on one can slow, stop
      // or down a slot in mid-battle.
      step.value = static_cast<u16>(chance(50) ? status() : rng());
    }
    b.steps.push_back(step);
    // The last frame may overshoot the total. The model cuts its catch-up to fit: with 498 ticks
    // done and a catch-up of 4, it runs 2 ticks and ends at 500.
    done += 1 + step.catch_up;
  }
  return b;
}

// Returns an empty string when the two ranges are equal. Comparing the result with "" makes a
// failure print the offset and both values of the first byte that differs.
std::string first_difference(const u8* got, const u8* want, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    if (got[k] == want[k]) continue;
    std::ostringstream o;
    o << "byte " << k << ": " << int{got[k]} << " against " << int{want[k]};
    return o.str();
  }
  return "";
}

TEST_F(BattleTurns, TenThousandRandomBattlesAgreeWithTheHostModel) {
  QuietImports quiet;
  module.set_handler(&quiet);
  // A fixed seed keeps the series of battles the same from run to run, so the battle number in a
  // failure message is enough to find it again.
  std::minstd_rand rng(0x7107);
  auto ram = module.memory();
  for (u32 n = 0; n < 10000; ++n) {
    RandomBattle b = random_battle(rng);
    auto& m = b.model;
    // The module and its memory are kept for all the battles, so whatever the last one may have
    // changed is written anew here before the next starts.
    for (u32 s = 0; s < 11; ++s) {
      ASSERT_TRUE(kit::put_combatant(ram, s, m.records[s]));
      ASSERT_TRUE(kit::put_slot(ram, s, b.slots[s]));
    }
    for (u32 member = 0; member < 3; ++member) {
      for (u32 i = 0; i < 38; ++i) {
        set_byte(kit::party_command_address(member, i) + 39,
                 static_cast<u8>(m.party_weights[member][i]));
      }
      for (u32 i = 0; i < 42; ++i) {
        set_byte(kit::gear_command_address(member, i) + 39,
                 static_cast<u8>(m.gear_weights[member][i]));
      }
      set_half(kit::kSavedCommandSeals + 2 * member, m.saved_seals[member]);
    }
    for (u32 e = 0; e < 8; ++e) set_byte(kit::kEnemyReactions + 4 * e + 3, m.no_reward[e]);
    put_queue(m.queue);
    set_half(kit::kSlotsCountingWhileDown, m.counting_while_down);
    set_byte(kit::kCommandIndex, m.command_index);
    set_byte(kit::kTurnsActive, m.turns_active);
    set_byte(kit::kAtbEnabled, m.atb);
    // Matches the model's starting outcome. A value left by the battle before would stay, as an
    // outcome already set is kept.
    set_byte(kit::kOutcome, 0);
    set(kRandSeed, m.seed);
    set(kBattleScript, b.ticks);
    // The steps are copied byte for byte, so the host's layout of a step must be the one the
    // module reads.
    ASSERT_TRUE(ram.write(kBattleSteps, {reinterpret_cast<const u8*>(b.steps.data()),
                                         sizeof(BattleFrameStep) * b.steps.size()}));
    ASSERT_TRUE(qel_testkit::call_test(module, kRunBattle)) << n;

    // Comes after the copies into the module, because `run` overwrites the model's records, queue
    // and seed.
    const auto turns = m.run(b.ticks, b.steps);
    const std::string where = "battle " + std::to_string(n);
    ASSERT_EQ(word(kTurnLog), turns.size()) << where;
    for (u32 t = 0; t < turns.size(); ++t) {
      // The log is a word with the number of turns, then four bytes a turn: the frame as a
      // halfword, the slot and the new timer. Turn 2 lies at offset 12.
      const u32 entry = kTurnLog + 4 + 4 * t;
      const battle_turn_model::Battle::Turn got{half(entry), byte(entry + 2), byte(entry + 3)};
      ASSERT_EQ(got, turns[t]) << where << " turn " << t;
    }
    const kit::TurnQueue q = queue();
    // The whole queue is compared, timers, phases and ready values together, so a slot that never
    // took its turn is checked too.
    ASSERT_EQ(first_difference(reinterpret_cast<const u8*>(&q),
                               reinterpret_cast<const u8*>(&m.queue), sizeof(q)),
              "")
        << where << ": the turn queue";
    for (u32 s = 0; s < 11; ++s) {
      const kit::Combatant c = combatant(s);
      ASSERT_EQ(first_difference(reinterpret_cast<const u8*>(&c),
                                 reinterpret_cast<const u8*>(&m.records[s]), sizeof(c)),
                "")
          << where << ": slot " << s;
    }
    ASSERT_EQ(half(kit::kAliveMask), m.alive) << where;
    ASSERT_EQ(byte(kit::kOutcome), m.outcome) << where;
    // Equal seeds at the end mean both sides drew equally often, which the timers alone would not
    // show for a draw after the last turn.
    ASSERT_EQ(word(kRandSeed), m.seed) << where;
    ASSERT_EQ(word(kit::kAttackerRecord), kit::combatant_address(m.attacker)) << where;
  }
}

}  // namespace
}  // namespace battle_turn_timers_test
}  // namespace battle_frame_test
