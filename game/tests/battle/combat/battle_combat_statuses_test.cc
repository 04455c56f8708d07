// The status rolls on foot and in a gear, the durations and the messages, case by case.
#include "battle_combat_fixture.h"

namespace battle_combat_test {
namespace battle_combat_statuses_test {
namespace {

using Statuses = BattleCombat;

// Checks how status rolls change a target's status words, timers and message, on foot and in a
// gear. Each roll test fills a World, writes it out with put, runs one routine through call, and
// reads the results back from memory by offset from record(slot). The fighters are attacker slot 3
// and target slot 0, and the seed fixes the percentage draw. The message byte starts at 200, so a
// 200 afterwards means that no message was shown. Changes made to a World after put have no effect
// until it is put again.
World on_foot(u32 draw) {
  World w{};
  w.attacker = 3, w.target = 0;
  w.seed = seed_for_draw(draw);
  w.message = 200;
  return w;
}

// A roll takes when the draw is at most the chance: 99 against 99 takes, 99 against 98 does not,
// and 0 against 0 does. In a gear the chance acts as a signed byte, so 128 and 255 are negative
// and fail even on a draw of 0, while 127 still takes.
TEST_F(Statuses, TheChanceOnFootAndInAGear) {
  struct Case {
    bool gear;
    u8 chance;
    u32 draw;
    u32 taken;
  };
  const Case cases[] = {
      {false, 100, 99, 1}, {false, 98, 99, 0}, {false, 99, 99, 1}, {false, 0, 0, 1},
      {true, 128, 0, 0},   {true, 255, 0, 0},  {true, 127, 99, 1}, {true, 50, 51, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<u32>(c.chance));
    World w = on_foot(c.draw);
    // Kind 2 on foot and gear kind 1 both set bit 0 of the word at +128.
    w.cmd.chance = c.chance, w.cmd.statusGroup = c.gear ? 1 : 2, w.cmd.statusBits = 0x0001;
    if (c.gear) w.rec[0].battleFlags = 0x80;
    put(w);
    // The gear roll reads chance, kind and bits from the command, so its argument 0 only selects
    // that source; the roll on foot gets all three as arguments.
    const u32 r = c.gear ? call(kGearStatusRoll, {0}) : call(kStatusRoll, {c.chance, 2, 0x0001});
    EXPECT_EQ(r, c.taken);
    const u16 word = c.gear ? half(record(0) + kGearOffset + 128) : half(record(0) + 128);
    EXPECT_EQ(word, c.taken ? 0x0001 : 0);
  }
}

// Flag 0x80 in battleFlags means the target fights in its gear. Each roll returns 0 for a target
// fighting the other way, and the unchanged seed shows that it left before drawing, so later
// random results are not shifted.
TEST_F(Statuses, AnyRollRefusesTheOtherWayOfFightingWithoutADraw) {
  World w = on_foot(0);
  w.rec[0].battleFlags = 0x80;
  put(w);
  EXPECT_EQ(call(kStatusRoll, {100, 2, 1}), 0u);
  EXPECT_EQ(word(kRandSeed), w.seed);
  w.rec[0].battleFlags = 0;
  put(w);
  EXPECT_EQ(call(kGearStatusRoll, {0}), 0u);
  EXPECT_EQ(word(kRandSeed), w.seed);
}

// The status is set only in a party of two or three where another member still stands. With two
// members, 0x8000 on slot 1 leaves nobody, so message 50 appears and nothing is set. With three,
// slot 2 is still standing whatever slot 1 holds.
TEST_F(Statuses, PuttingOutOfAction) {
  struct Case {
    u8 members;
    u16 others;  // status word 1 of slots 1 and 2
    u8 message;
    bool set;
  };
  const Case cases[] = {
      {2, 0x0000, 49, true}, {2, 0x8000, 50, false}, {3, 0x4000, 49, true},
      {3, 0x0002, 49, true}, {1, 0x0000, 50, false}, {4, 0x0000, 50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    World w = on_foot(0);
    w.party_count = c.members;
    w.rec[1].pilot.statusWords[1] = c.others;
    if (c.members == 3) w.rec[2].pilot.statusWords[1] = 0;
    put(w);
    // The roll returns 1 even where the status is held back, so only the message and the words
    // tell the two outcomes apart.
    EXPECT_EQ(call(kStatusRoll, {100, 0, 0x0002}), 1u);
    EXPECT_EQ(memory[kMessage], c.message);
    EXPECT_EQ(half(record(0) + 124), c.set ? 0x0002 : 0);
    // Success also sets every bit but 0x0010 in status word 0, the word just before the one
    // checked above.
    EXPECT_EQ(half(record(0) + 122), c.set ? 0xFFEF : 0);
  }
}

TEST_F(Statuses, KindsOnFoot) {
  struct Case {
    const char* name;
    u8 kind;
    u16 bits;
    // A plain function pointer, so the lambdas in the table can't capture anything and may touch
    // only the World they are given.
    void (*shape)(World&);
    u32 taken;
    u8 message;
    u16 word;  // the status group that must read `expected` afterwards
    u16 expected;
  };
  // The checked word is often not the one the kind writes: the row for kind 0 bit 0x1000 looks at
  // word 5, where 0x8001 must become 0x0001. An element replaces only its own group of four bits:
  // 0x2000 turns 0x4321 into 0x2321, and 0x0400 turns 0x1301 into 0x1401. A cancelled kind 7
  // status counts as taken but sets no bit of its own and shows no message.
  const Case cases[] = {
      {"kind 0 immunity", 0, 0x2000, [](World& w) { w.rec[0].pilot.statusWords[2] = 0x2000; }, 0,
       200, 1, 0},
      {"kind 0 bit 0x1000 lifts kind 5's 0x8000", 0, 0x1000,
       [](World& w) { w.rec[0].pilot.statusWords[5] = 0x8001; }, 1, 2, 5, 0x0001},
      {"kind 2 immunity", 2, 0x0400, [](World& w) { w.rec[0].pilot.statusWords[4] = 0x0400; }, 0,
       200, 3, 0},
      {"kind 2 bit 0x0800 seals command 4", 2, 0x0800, [](World&) {}, 1, 11, 0, 0x0020},
      {"kind 5 refused by status 2 bit 0", 5, 0x2000,
       [](World& w) { w.rec[0].pilot.statusWords[2] = 0x0001; }, 0, 200, 5, 0},
      {"kind 5 bit 0x8000 lifts kind 0's 0x1000", 5, 0x8000,
       [](World& w) { w.rec[0].pilot.statusWords[1] = 0x1004; }, 1, 14, 1, 0x0004},
      {"kind 7 bit 2 cancels a held 1", 7, 0x0002,
       [](World& w) { w.rec[0].pilot.statusWords[7] = 0x0001; }, 1, 200, 7, 0x0000},
      {"kind 7 bit 4 cancels a held 8", 7, 0x0004,
       [](World& w) { w.rec[0].pilot.statusWords[7] = 0x0018; }, 1, 200, 7, 0x0010},
      {"kind 7 bit 2 on nothing opposed", 7, 0x0002, [](World&) {}, 1, 25, 7, 0x0002},
      {"kind 7 refused by status 4 bit 0", 7, 0x4000,
       [](World& w) { w.rec[0].pilot.statusWords[4] = 0x0001; }, 0, 200, 7, 0},
      {"kind 7 runs the element rules first", 7, 0x8000,
       [](World& w) { w.rec[0].pilot.statusWords[10] = 0x1000; }, 0, 57, 7, 0},
      {"kind 9 on a permanent element", 9, 0x2000,
       [](World& w) { w.rec[0].pilot.statusWords[10] = 0x4000; }, 0, 57, 9, 0},
      {"kind 9 replaces the active element", 9, 0x2000,
       [](World& w) { w.rec[0].pilot.statusWords[9] = 0x4321; }, 1, 29, 9, 0x2321},
      {"kind 9 low group on a permanent low element", 9, 0x0200,
       [](World& w) { w.rec[0].pilot.statusWords[10] = 0x0100; }, 0, 57, 9, 0},
      {"kind 9 low group replaced", 9, 0x0400,
       [](World& w) { w.rec[0].pilot.statusWords[9] = 0x1301; }, 1, 31, 9, 0x1401},
      {"another kind changes nothing and takes", 4, 0xFFFF, [](World&) {}, 1, 200, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = on_foot(0);
    c.shape(w);
    put(w);
    // A chance of 100 against a draw of 0 passes, so a result of 0 here comes from an immunity or
    // element rule.
    EXPECT_EQ(call(kStatusRoll, {100, c.kind, c.bits}), c.taken);
    EXPECT_EQ(memory[kMessage], c.message);
    // Status words are 16 bits wide and start at offset 122, so word 5 lies at 132.
    EXPECT_EQ(half(record(0) + 122 + 2 * c.word), c.expected);
  }
}

TEST_F(Statuses, DurationsOnFoot) {
  struct Case {
    u8 kind;
    u16 bits;
    u8 duration;
    u16 attacker8, target7, traits;
    u32 timer;
    u8 expected;
  };
  // Each step works on a byte. In the first row 5 is doubled to 10 by the attacker, halved to 5 by
  // the target's status and doubled to 10 by the trait. In the third, 200 doubled is 400, which is
  // kept as 144 and then halved to 72.
  const Case cases[] = {
      {5, 0x4000, 5, 0x2000, 0x0008, 0x0040, 5, 10},     // doubled, halved, doubled
      {0, 0x2000, 3, 0x2000, 0x0001, 0x0040, 0, 6},      // kind 0: only the attacker's doubling
      {7, 0x1000, 200, 0x0000, 0x0003, 0x0000, 11, 72},  // 400 taken as a byte, halved
      {9, 0x4000, 7, 0x0000, 0x0000, 0x0000, 12, 7},
      {9, 0x0800, 7, 0x0000, 0x0000, 0x0040, 13, 14},
      {2, 0x0800, 4, 0x0000, 0x0000, 0x0000, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timer);
    World w = on_foot(0);
    w.rec[3].pilot.statusWords[8] = c.attacker8;
    w.rec[0].pilot.statusWords[7] = c.target7;
    w.rec[0].pilot.traitFlags = c.traits;
    put(w);
    call(kSetDuration, {0, c.kind, c.bits, c.duration});
    // All sixteen timers are compared, so a write to a neighbouring one fails as well.
    for (u32 i = 0; i < 16; ++i) {
      EXPECT_EQ(memory[record(0) + 348 + i], i == c.timer ? c.expected : 0) << i;
    }
  }
  // A pair outside the table writes no timer.
  World w = on_foot(0);
  put(w);
  call(kSetDuration, {0, 5, 0x0800, 9});
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(memory[record(0) + 348 + i], 0) << i;
}

// The timer set may be another slot's than the target's: the opposed statuses are the target's,
// the doubling trait and the timer the slot's own.
TEST_F(Statuses, ADurationForASlotOtherThanTheTarget) {
  struct Case {
    const char* name;
    u16 target7, target_traits, slot7, slot_traits;
    u8 expected;
  };
  // The first row also fixes the order: 7 halved is 3 with the remainder dropped, and doubled is
  // 6, whereas doubling first would end at 7.
  const Case cases[] = {
      {"halved by the target, doubled by the slot", 0x0002, 0x0000, 0x0001, 0x0040, 6},
      {"the target's trait doubles nothing", 0x0000, 0x0040, 0x0000, 0x0000, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = on_foot(0);
    w.rec[0].pilot.statusWords[7] = c.target7;
    w.rec[0].pilot.traitFlags = c.target_traits;
    w.rec[1].pilot.statusWords[7] = c.slot7;
    w.rec[1].pilot.traitFlags = c.slot_traits;
    put(w);
    call(kSetDuration, {1, 9, 0x0800, 7});
    for (u32 i = 0; i < 16; ++i) {
      EXPECT_EQ(memory[record(1) + 348 + i], i == 13 ? c.expected : 0) << i;
      EXPECT_EQ(memory[record(0) + 348 + i], 0) << i;
    }
  }
}

TEST_F(Statuses, MessagesOnFootNeedTheExactBits) {
  struct Case {
    u8 kind;
    u16 bits;
    u8 message;
  };
  // The match is on the whole value, not on single bits: 0x0003 shows nothing although 0x0001 has
  // a message, while the pair 0x1800 has one of its own.
  const Case cases[] = {{0, 0x0001, 8},   {0, 0x0003, 200}, {2, 0x0020, 7},  {5, 0x1800, 19},
                        {5, 0x0100, 200}, {7, 0x0008, 25},  {7, 0x0004, 26}, {9, 0x8000, 27},
                        {9, 0x0200, 34},  {3, 0x0001, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    // No World is put here, so the byte must be reset by hand or the previous row's message would
    // remain.
    memory[kMessage] = 200;
    call(kShowMessage, {c.kind, c.bits});
    EXPECT_EQ(memory[kMessage], c.message);
  }
}

TEST_F(Statuses, GearKinds) {
  constexpr u32 g = kGearOffset;
  struct Case {
    const char* name;
    u8 kind;
    u16 bits;
    u8 power;
    void (*shape)(World&);
    u32 taken;
    u8 message;
    // One row checks one place, so a roll with two effects takes two rows, as the first two do for
    // the pilot's word and the timer.
    u32 at;  // within slot 0's combatant
    u32 width;
    u32 expected;
  };
  // Kind 11 adds as a byte before the limit of 99 applies: 80 + 30 = 110 stops at 99, but 80 + 200
  // = 280 wraps to 24 and stays there. Kind 10 clears the given bits, so 0x0FFF without 0x00F0
  // leaves 0x0F0F. An opposed status is removed without the new one being set.
  const Case cases[] = {
      {"kind 0 bit 0x0400: timer 0, the pilot's 0x2000", 0, 0x0400, 4, [](World&) {}, 1, 36, 124, 2,
       0x2000},
      {"kind 0 bit 0x0400 timer", 0, 0x0400, 4, [](World&) {}, 1, 36, 348, 1, 4},
      {"kind 0 bit 0x0020 lifts a gear's 0x8000 and stops", 0, 0x0020, 4,
       [](World& w) { w.rec[0].gear.status80 = 0x8001, w.rec[0].pilot.statusWords[5] = 0x8000; }, 1,
       200, g + 124, 2, 0},
      {"kind 0 immunity", 0, 0x0010, 4, [](World& w) { w.rec[0].gear.field7E = 0x0010; }, 0, 200,
       g + 124, 2, 0},
      {"kind 0 bit 0x0004 without a timer", 0, 0x0004, 4, [](World&) {}, 1, 43, g + 124, 2, 4},
      {"kind 1 opposed", 1, 0x0008, 4, [](World& w) { w.rec[0].gear.status80 = 0x0005; }, 1, 200,
       g + 128, 2, 0},
      {"kind 1 bit 0x1000 timer 10", 1, 0x1000, 6, [](World&) {}, 1, 45, 348 + 10, 1, 6},
      {"kind 3 high group", 3, 0x2000, 6,
       [](World& w) { w.rec[0].gear.status84.half.active = 0x4321; }, 1, 29, g + 132, 2, 0x2321},
      {"kind 3 held", 3, 0x0100, 6,
       [](World& w) { w.rec[0].gear.status84.half.permanent = 0x0200; }, 0, 200, g + 132, 2, 0},
      {"kind 10 lifts bits", 10, 0x00F0, 6,
       [](World& w) { w.rec[0].gear.status84.half.active = 0x0FFF; }, 1, 200, g + 132, 2, 0x0F0F},
      {"kind 11: 80 + 30 stops at 99", 11, 30, 6, [](World& w) { w.rec[0].gear.defense = 80; }, 1,
       40, g + 153, 1, 99},
      {"kind 11 wraps as a byte", 11, 200, 6, [](World& w) { w.rec[0].gear.defense = 80; }, 1, 40,
       g + 153, 1, 24},
      {"kind 11 refused", 11, 5, 6,
       [](World& w) { w.rec[0].gear.defense = 80, w.rec[0].gear.field7E = 0x0040; }, 1, 200,
       g + 153, 1, 80},
      {"kind 14 with 1 clears the permanent half", 14, 1, 6,
       [](World& w) {
         w.rec[0].gear.status84.half = {0x1111, 0x2222}, w.rec[0].gear.status82 = 3;
       },
       1, 200, g + 132, 4, 0},
      {"kind 14 with 2 keeps it", 14, 2, 6,
       [](World& w) {
         // Read as one 32-bit word, the active half is the low part and the permanent half the
         // high part, so clearing only the active one leaves 0x22220000.
         w.rec[0].gear.status84.half = {0x1111, 0x2222};
       },
       1, 200, g + 132, 4, 0x22220000},
      {"kind 16 marks gear and pilot", 16, 0, 6, [](World&) {}, 1, 200, 124, 2, 0x0080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = on_foot(0);
    w.rec[0].battleFlags = 0x80;
    // The command's power becomes the length of a timed status, which is why the timer rows expect
    // 4 and 6.
    w.cmd.chance = 100, w.cmd.statusGroup = c.kind, w.cmd.statusBits = c.bits,
    w.cmd.power = c.power;
    c.shape(w);
    put(w);
    EXPECT_EQ(call(kGearStatusRoll, {0}), c.taken);
    EXPECT_EQ(memory[kMessage], c.message);
    const u32 a = record(0) + c.at;
    const u32 v = c.width == 1 ? memory[a] : c.width == 2 ? half(a) : word(a);
    EXPECT_EQ(v, c.expected);
  }
}

TEST_F(Statuses, GearDamageKindsAndTheGearEntrysStatus) {
  struct Case {
    u8 kind;
    u16 bits;
    u32 damage;
  };
  // Kind 12 divides the gear's 1000 hit points by the bits, so 4 gives 250, and a divisor of 0
  // gives all ones instead of trapping. Kind 13 deals all but one point, 999.
  const Case cases[] = {{12, 4, 250}, {12, 0, 0xFFFFFFFF}, {13, 0, 999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    World w = on_foot(0);
    w.rec[0].battleFlags = 0x80, w.rec[0].gear.hp = 1000;
    w.cmd.chance = 100, w.cmd.statusGroup = c.kind, w.cmd.statusBits = c.bits;
    // Preset to a value other than 0, so that the 0 expected below proves a write.
    w.result[0] = 255;
    put(w);
    EXPECT_EQ(call(kGearStatusRoll, {0}), 1u);
    EXPECT_EQ(memory[kResultCodes], 0);
    EXPECT_EQ(word(kDamage), c.damage);
  }
  // From the attacker gear's first entry: its bits, chance and kind, for 5 turns.
  World w = on_foot(0);
  w.rec[0].battleFlags = 0x80;
  w.rec[3].gear.entries[0].field0 = 0x0200, w.rec[3].gear.entries[0].value10 = 0;
  w.rec[3].gear.entries[0].value11 = 0;
  // These command values are decoys: kind 1 would write the word at +128 rather than +124, and a
  // power of 9 would show in the timer in place of 5.
  w.cmd.chance = 0, w.cmd.statusGroup = 1, w.cmd.power = 9;
  put(w);
  EXPECT_EQ(call(kGearStatusRoll, {1}), 1u);
  EXPECT_EQ(half(record(0) + kGearOffset + 124), 0x0200);
  EXPECT_EQ(memory[record(0) + 348 + 1], 5);
  EXPECT_EQ(memory[kMessage], 37);
}

}  // namespace
}  // namespace battle_combat_statuses_test
}  // namespace battle_combat_test
