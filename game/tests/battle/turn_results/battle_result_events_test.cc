// The result events: clearing, the running totals, the application to hit points, ether, fuel
// and knock-outs (with group leaves), the party's damage totals, the queue writer's bound, and a
// host model written from the rules against the module over 100,000 random event sequences.
#include <random>

#include "battle_turn_results_fixture.h"

namespace battle_turn_results_test {
namespace battle_result_events_test {
namespace {

// Fixture for the result routines. A test puts an amount and a code for a slot into the action's
// arrays, calls a module routine, then reads back the event entry, the slot's record, the running
// totals and the groups. Code 255 stands for no result. The running totals outlive a single call,
// so a test that needs a fresh start has to run SetUp again or reset them.
class ResultEvents : public BattleTurnResults {
 protected:
  // Loops over cases also call this directly, so that no case inherits hit points, knock-outs or
  // totals from the one before.
  void SetUp() override {
    BattleTurnResults::SetUp();
    // A fatal failure inside the base SetUp returns from that function alone, so without this
    // check the memsets would run after a failed setup.
    if (HasFatalFailure()) return;
    std::memset(memory + kWork, 0, kWorkBytes);
    std::memset(memory + kTurnStateBlock, 0, 760);
    std::memset(memory + kGroups, 0, 128);
    // Zeroed memory is not an empty total, because code 0 is plain damage. The reset gives amount
    // 0 with code 255.
    call(kResetRunning);
  }
  void result(u32 s, u32 amount, u8 code) {
    set(kDamage + 4 * s, amount);
    set_byte(kResultCodes + s, code);
  }
  // Covers all 12 entries of the action, one more than the 11 slots an event holds.
  void clear_results() {
    for (u32 s = 0; s < 12; ++s) result(s, 0, 255);
  }
  s16 running(u32 s) const { return static_cast<s16>(half(kRunningAmounts + 2 * s)); }
  u8 running_code(u32 s) const { return byte(kRunningCodes + s); }
};

TEST_F(ResultEvents, ClearingEmptiesTheActionAndTheCursorsEvent) {
  for (u32 s = 0; s < 12; ++s) result(s, 77, 3);
  call(kClearDamage);
  for (u32 s = 0; s < 12; ++s) {
    EXPECT_EQ(word(kDamage + 4 * s), 0u);
    EXPECT_EQ(byte(kResultCodes + s), 255);
  }
  // The entry is filled with 0x11 first, so a cleared field can be told from one left alone:
  // amounts turn 0 and codes 255, while target mask, actor, parameter and type keep the fill.
  set_byte(kTurnStateBlock + kEventCursor, 6);
  std::memset(memory + event(6), 0x11, kEventBytes);
  call(kClearEvent);
  for (u32 s = 0; s < 11; ++s) {
    EXPECT_EQ(half(event(6) + 2 * s), 0);
    EXPECT_EQ(byte(event(6) + kEventCodes + s), 255);
    EXPECT_EQ(half(event(6) + kEventAccumulated + 2 * s), 0);
    EXPECT_EQ(byte(event(6) + kEventAccumulatedCodes + s), 255);
  }
  EXPECT_EQ(half(event(6) + kEventTargetMask), 0x1111);
  EXPECT_EQ(byte(event(6) + kEventActor), 0x11);
  EXPECT_EQ(half(event(6) + kEventParameter), 0x1111);
  EXPECT_EQ(byte(event(6) + kEventType), 0x11);
  // Past the queue there is nothing to clear: the knock-outs and outcome after it stay.
  set_half(kKnockedOut, 0xABCD);
  // The queue has entries 0 to 31, so cursor 32 points just behind it.
  set_byte(kTurnStateBlock + kEventCursor, 32);
  call(kClearEvent);
  EXPECT_EQ(half(kKnockedOut), 0xABCD);
}

// Codes 0 and 5 count as one kind and 2 as the other. Like kinds add up and keep the first code;
// unlike kinds subtract, and the larger side gives the code. Damage 30 then recovery 50 leaves 50
// - 30 = 20 with code 2; on a tie the newer kind wins with 0.
TEST_F(ResultEvents, RunningTotalsAddOneKindAndTakeAwayTheOther) {
  struct Step {
    u16 amount;
    u8 code;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    s16 amount;
    u8 code;
  };
  const Case cases[] = {
      {"damage then a larger recovery", {{30, 0}, {50, 2}}, 20, 2},
      {"recovery then larger damage", {{30, 2}, {50, 0}}, 20, 0},
      {"recovery then smaller damage", {{50, 2}, {30, 0}}, 20, 2},
      {"equal amounts: the new kind", {{40, 0}, {40, 2}}, 0, 2},
      {"halved after plain damage", {{10, 0}, {5, 5}}, 15, 0},
      {"halved first", {{10, 5}, {5, 0}}, 15, 5},
      {"ether results leave it", {{10, 0}, {99, 1}, {99, 3}, {7, 9}}, 10, 0},
      {"a miss leaves it", {{12, 2}, {0, 4}}, 12, 2},
      {"a counter's mark leaves it", {{12, 0}, {0, 7}}, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // The 1000 hit points exceed the damage in any case here, so slot 4 is never knocked out
    // midway.
    set_half(record(4) + kHp, 1000), set_half(record(4) + kMaxHp, 1000);
    set_half(record(4) + kEp, 500), set_half(record(4) + kMaxEp, 1000);
    for (u32 e = 0; e < c.steps.size(); ++e) {
      clear_results();
      result(4, c.steps[e].amount, c.steps[e].code);
      // The argument is the event entry to write, so each step lands in its own entry while the
      // running total carries over from step to step.
      call(kAccumulate, {e});
    }
    const u32 last = event(static_cast<u32>(c.steps.size() - 1));
    EXPECT_EQ(running(4), c.amount);
    EXPECT_EQ(running_code(4), c.code);
    EXPECT_EQ(static_cast<s16>(half(last + kEventAccumulated + 8)), c.amount);
    EXPECT_EQ(byte(last + kEventAccumulatedCodes + 4), c.code);
    // The entry keeps the step's raw result beside the total. After damage 30 and recovery 50 it
    // holds 50 with code 2 here and 20 with code 2 in the accumulated fields. Offset 8 is slot 4
    // times two bytes.
    EXPECT_EQ(half(last + 8), c.steps.back().amount);
    EXPECT_EQ(byte(last + kEventCodes + 4), c.steps.back().code);
  }
}

// Each row applies one result to the same starting values. Hit points, gear hit points and fuel
// mark the slot as changed, ether does not. Recovery and ether meant for a slot in its gear reach
// the person only when they come from an item: recovery 20 by item gives hp 120, without one it
// would go to the gear.
TEST_F(ResultEvents, ApplyingChangesHitPointsEtherFuelAndKnocksOut) {
  struct Case {
    const char* name;
    u32 s;
    u8 code;
    u16 amount;
    bool gear, item;
    u16 hp, ep;
    u32 gear_hp;
    u16 fuel;
    u8 changed;
    bool out;
  };
  // Before: hp 100 of 200, ep 50 of 80, gear hp 1000 of 1500, fuel 40 of 60.
  const Case cases[] = {
      {"damage", 4, 0, 30, false, false, 70, 50, 1000, 40, 1, false},
      {"damage equal to the hit points", 4, 0, 100, false, false, 0, 50, 1000, 40, 1, true},
      {"damage over them", 1, 8, 300, false, false, 0, 50, 1000, 40, 1, true},
      {"a gear's damage", 4, 7, 999, true, false, 100, 50, 1, 40, 1, false},
      {"a gear's damage to the end", 4, 5, 1000, true, false, 100, 50, 0, 40, 1, true},
      {"recovery capped", 4, 2, 150, false, false, 200, 50, 1000, 40, 1, false},
      {"a gear's recovery", 4, 2, 700, true, false, 100, 50, 1500, 40, 1, false},
      {"an item's recovery in a gear", 4, 2, 20, true, true, 120, 50, 1000, 40, 1, false},
      {"ether drained", 4, 1, 20, false, false, 100, 30, 1000, 40, 0, false},
      {"ether drained out", 4, 9, 50, false, false, 100, 0, 1000, 40, 0, false},
      {"ether restored capped", 4, 3, 50, false, false, 100, 80, 1000, 40, 0, false},
      {"ether in a gear", 4, 3, 5, true, false, 100, 50, 1000, 40, 0, false},
      {"ether by an item in a gear", 4, 3, 5, true, true, 100, 55, 1000, 40, 0, false},
      {"fuel drained", 4, 10, 15, true, false, 100, 50, 1000, 25, 1, false},
      {"fuel drained out", 4, 10, 40, true, false, 100, 50, 1000, 0, 1, false},
      {"fuel restored capped", 4, 11, 30, true, false, 100, 50, 1000, 60, 1, false},
      {"a miss", 4, 4, 30, false, false, 100, 50, 1000, 40, 0, false},
      {"no effect", 4, 6, 30, false, false, 100, 50, 1000, 40, 0, false},
      {"an unknown code", 4, 200, 30, false, false, 100, 50, 1000, 40, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const u32 r = record(c.s);
    set_half(r + kHp, 100), set_half(r + kMaxHp, 200);
    set_half(r + kEp, 50), set_half(r + kMaxEp, 80);
    set(r + kGearHp, 1000), set(r + kGearMaxHp, 1500);
    set_half(r + kFuel, 40), set_half(r + kMaxFuel, 60);
    set_byte(slot(c.s) + kSlotGear, c.gear);
    set_byte(kFromItem, c.item);
    set_byte(slot(c.s) + kSlotGroup, 3);
    set_byte(slot(c.s) + kSlotMember, 1);
    // The bank stays 0 or 8 even in the gear rows, since the gear bank follows a flag byte
    // separate from kSlotGear. The slot holds place 1 of two members, so leaving turns 2 and
    // 0b0011 into 1 and 0b0001.
    set_byte(group((c.s < 3 ? 0 : 8) + 3), 2);
    set_byte(group((c.s < 3 ? 0 : 8) + 3) + 1, 0b0011);
    clear_results();
    result(c.s, c.amount, c.code);
    call(kAccumulate, {2});
    EXPECT_EQ(half(r + kHp), c.hp);
    EXPECT_EQ(half(r + kEp), c.ep);
    EXPECT_EQ(word(r + kGearHp), c.gear_hp);
    EXPECT_EQ(half(r + kFuel), c.fuel);
    EXPECT_EQ(byte(kTurnStateBlock + kChangedSlots + c.s), c.changed);
    EXPECT_EQ(half(kKnockedOut), c.out ? 1u << c.s : 0u);
    EXPECT_EQ(half(r + kStatus1), c.out ? 0x8000 : 0);
    // A knock-out in a gear sets the bit in both status words, one on foot only in the first.
    EXPECT_EQ(half(r + kGearStatus), c.out && c.gear ? 0x8000 : 0);
    // An enemy knocked out leaves its group; a party member does not.
    const bool left = c.out && c.s >= 3;
    EXPECT_EQ(byte(group((c.s < 3 ? 0 : 8) + 3)), left ? 1 : 2);
    EXPECT_EQ(byte(group((c.s < 3 ? 0 : 8) + 3) + 1), left ? 0b0001 : 0b0011);
  }
}

TEST_F(ResultEvents, AKnockedOutSlotOnlyGetsItsBit) {
  set_half(record(6) + kStatus1, 0x8000);
  set_half(record(6) + kHp, 0);
  set_byte(kTurnQueue + 7, 0);  // absent: nothing at all
  set_half(record(7) + kHp, 50);
  // The other slots need code 255 here: their hit points are 0, so even a damage result of 0 would
  // knock them out and add bits to the mask checked below.
  clear_results();
  result(6, 40, 2);
  result(7, 40, 0);
  call(kAccumulate, {0});
  EXPECT_EQ(half(record(6) + kHp), 0);
  EXPECT_EQ(half(record(7) + kHp), 50);
  EXPECT_EQ(half(kKnockedOut), 1u << 6);
  EXPECT_EQ(byte(kTurnStateBlock + kChangedSlots + 6), 0);
}

// Slot 1 has flag 0x80 in its record, so its 40 goes to the gear total instead of the character
// total. Slot 2's code 5 and the enemy in slot 3 add nothing. The second round shows that the
// totals add up, 30 to 60 and 40 to 80, rather than being overwritten.
TEST_F(ResultEvents, PartyDamageTotalsTakeEachMembersOwnPlainDamage) {
  set_byte(record(1) + kBattleFlags, 0x80);
  result(0, 30, 0), result(1, 40, 0), result(2, 50, 5);
  result(3, 60, 0);
  for (u32 round = 1; round <= 2; ++round) {
    call(kAddPartyDamage);
    EXPECT_EQ(static_cast<s32>(word(kCharacterDamage)), 30 * s32(round));
    EXPECT_EQ(static_cast<s32>(word(kGearDamage + 4)), 40 * s32(round));
    EXPECT_EQ(word(kCharacterDamage + 4), 0u);
    EXPECT_EQ(word(kCharacterDamage + 8), 0u);
    EXPECT_EQ(word(kGearDamage + 8), 0u);
  }
}

// Type 254 alone may use entry 31. At cursor 31 type 243 is refused with 255 and the cursor stays,
// while 254 is written and moves it to 32. With the cursor already at 32 or 200, 254 overwrites
// entry 31 and sets the cursor to 32.
TEST_F(ResultEvents, TheQueueKeepsItsLastEntryForTheEndEvent) {
  struct Case {
    u8 cursor, type;
    u32 written;  // the entry written, 255 none
    u8 after;
  };
  const Case cases[] = {
      {0, 243, 0, 1},    {30, 253, 30, 31},  {31, 243, 255, 31}, {31, 254, 31, 32},
      {32, 254, 31, 32}, {200, 254, 31, 32}, {200, 1, 255, 200},
  };
  for (const Case& c : cases) {
    // The casts make the bytes print as numbers; a u8 would be streamed as a character.
    SCOPED_TRACE(testing::Message() << int(c.cursor) << " " << int(c.type));
    SetUp();
    set_half(kKnockedOut, 0x5555);
    set_byte(kTurnStateBlock + kEventCursor, c.cursor);
    EXPECT_EQ(call(kQueueEvent, {c.type, 9, 0x0210}), c.written);
    EXPECT_EQ(byte(kTurnStateBlock + kEventCursor), c.after);
    if (c.written != 255) {
      EXPECT_EQ(byte(event(c.written) + kEventType), c.type);
      EXPECT_EQ(byte(event(c.written) + kEventActor), 9);
      EXPECT_EQ(half(event(c.written) + kEventTargetMask), 0x0210);
    }
    EXPECT_EQ(half(kKnockedOut), 0x5555);
  }
}

// The host model: the slots' values, the running totals, the knock-outs and the groups.
struct Slot {
  // gear decides whether hit points or gear hit points take a result, in_gear_bank which group
  // bank the slot leaves. The two are independent.
  bool present = true, gear = false, knocked = false, enemy = false, in_gear_bank = false;
  u16 hp = 0, max_hp = 0, ep = 0, max_ep = 0, fuel = 0, max_fuel = 0, gear_status = 0;
  u32 gear_hp = 0, gear_max = 0;
  u8 group = 0, member = 0;
  s16 running = 0;
  // 255 matches neither kind, so the first damage or recovery sets the total outright.
  u8 running_code = 255;
  bool changed = false;
};
struct World {
  Slot slots[11];
  u16 knocked_out = 0;
  // Four banks of eight groups, each a member count and a bit per place: 0 party, 8 enemies, plus
  // 16 for the gear banks.
  u8 groups[32][2]{};
  bool from_item = false;
};

// An enemy in the gear bank with group 3 uses entry 8 + 16 + 3 = 27. The count is a byte, so 0
// becomes 255, and clearing a bit that is not set changes nothing.
void leave_group(World& w, u32 s) {
  const Slot& v = w.slots[s];
  u8* g = w.groups[(v.enemy ? 8 : 0) + (v.in_gear_bank ? 16 : 0) + v.group];
  g[0] = static_cast<u8>(g[0] - 1);
  g[1] = static_cast<u8>(g[1] & ~(1u << v.member));
}

// Works in two passes. The totals take in every slot, even absent or knocked-out ones; only the
// second pass, which changes the slots, skips those.
void model_event(World& w, const u32* damage, const u8* codes) {
  for (u32 s = 0; s < 11; ++s) {
    Slot& v = w.slots[s];
    // Only the low halfword of the damage word counts, read as signed for the totals.
    const s16 d = static_cast<s16>(damage[s]);
    const u8 c = codes[s];
    const auto harm = [](u8 k) { return k == 0 || k == 5; };
    if (harm(c) || c == 2) {
      const bool same = harm(c) ? harm(v.running_code) : v.running_code == 2;
      const bool opposite = harm(c) ? v.running_code == 2 : harm(v.running_code);
      if (same) {
        v.running = static_cast<s16>(v.running + d);
      } else if (opposite) {
        if (d < v.running) {
          v.running = static_cast<s16>(v.running - d);
        } else {
          v.running = static_cast<s16>(d - v.running);
          // A total that changes sides gets the plain code, even from a halved result: recovery 30
          // then code 5 with 50 gives 20 with code 0. A first result, below, keeps its own code.
          v.running_code = harm(c) ? 0 : 2;
        }
      } else {
        v.running = d;
        v.running_code = c;
      }
    }
  }
  for (u32 s = 0; s < 11; ++s) {
    Slot& v = w.slots[s];
    if (!v.present) continue;
    if (v.knocked) {
      w.knocked_out |= 1u << s;
      continue;
    }
    const u16 a = static_cast<u16>(damage[s]);
    // Used for recovery and ether only; the damage codes look at gear alone, so an item's damage
    // still hits the gear.
    const bool to_gear = v.gear && !w.from_item;
    const auto out = [&] {
      w.knocked_out |= 1u << s;
      // Later events of the sequence then see the slot as knocked out, so it cannot leave its
      // group twice.
      v.knocked = true;
      if (v.enemy) leave_group(w, s);
    };
    switch (codes[s]) {
      case 1:
      case 9:
        // Ether and hit points compare as signed halfwords, fuel as unsigned. The casts must stay
        // as they are for the model to agree on amounts from 32768 up.
        v.ep = s16(a) < s16(v.ep) ? u16(v.ep - a) : 0;
        break;
      case 2:
        if (to_gear)
          v.gear_hp = std::min(v.gear_hp + a, v.gear_max);
        else
          v.hp = std::min<u16>(u16(v.hp + a), v.max_hp);
        v.changed = true;
        break;
      case 3:
        if (!to_gear) v.ep = std::min<u16>(u16(v.ep + a), v.max_ep);
        break;
      case 10:
        v.fuel = a < v.fuel ? u16(v.fuel - a) : 0;
        v.changed = true;
        break;
      case 11:
        v.fuel = std::min<u16>(u16(v.fuel + a), v.max_fuel);
        v.changed = true;
        break;
      // Codes 7 and 8 hurt like 0 and 5 but were passed over in the totals above. Codes without a
      // case, such as 4, 6, 12 and 255, change nothing.
      case 0:
      case 5:
      case 7:
      case 8:
        v.changed = true;
        if (v.gear) {
          // Taken as signed, so damage beyond the gear's hit points comes out negative and ends in
          // the knock-out branch, as exactly 0 does.
          const s32 left = static_cast<s32>(v.gear_hp - a);
          if (left > 0) {
            v.gear_hp = u32(left);
          } else {
            v.gear_hp = 0;
            v.gear_status |= 0x8000;
            out();
          }
        } else if (s16(a) < s16(v.hp)) {
          v.hp = u16(v.hp - a);
        } else {
          v.hp = 0;
          out();
        }
        break;
    }
  }
}

TEST_F(ResultEvents, TheModuleAgreesWithTheModelOverRandomSequences) {
  // With a fixed seed and plain modulo the sequences repeat on every run, so the sequence number
  // in a failure message is enough to find it again.
  std::mt19937 rng(1807);
  const auto pick = [&](u32 n) { return static_cast<u32>(rng() % n); };
  // 0, 2 and 5 are repeated so that totals add and cancel often; 12 and 255 are codes without an
  // effect.
  const u8 code_pool[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 255, 2, 0, 0, 5};
  for (u32 sequence = 0; sequence < 100000; ++sequence) {
    std::memset(memory + kWork, 0, 11 * kCombatantBytes);
    std::memset(memory + kGroups, 0, 128);
    std::memset(memory + kTurnStateBlock + kChangedSlots, 0, 11);
    call(kResetRunning);
    World w;
    w.from_item = pick(4) == 0;
    set_byte(kFromItem, w.from_item);
    set_half(kKnockedOut, 0);
    for (u32 s = 0; s < 11; ++s) {
      Slot& v = w.slots[s];
      v.present = pick(8) != 0;
      v.gear = pick(3) == 0;
      v.in_gear_bank = pick(3) == 0;
      v.enemy = s >= 3;
      v.knocked = pick(10) == 0;
      // A quarter of the slots draw from the whole 16-bit range, to reach values past the signed
      // limit; the rest stay small enough for knock-outs to be common.
      v.max_hp = u16(1 + pick(pick(4) == 0 ? 65535 : 300));
      // The sum is wider than 16 bits, so a maximum of 65535 gives 65536 and not a modulo by 0.
      v.hp = u16(pick(v.max_hp + 1u));
      v.max_ep = u16(pick(200)), v.ep = u16(pick(v.max_ep + 1u));
      v.max_fuel = u16(pick(500)), v.fuel = u16(pick(v.max_fuel + 1u));
      v.gear_max = pick(100000), v.gear_hp = pick(v.gear_max + 1);
      v.group = u8(pick(8)), v.member = u8(pick(4));
      const u32 r = record(s);
      set_byte(kTurnQueue + s, v.present);
      set_byte(slot(s) + kSlotGear, v.gear);
      set_byte(kSlotFlags + 8 * s + 1, v.in_gear_bank);
      set_byte(slot(s) + kSlotGroup, v.group), set_byte(slot(s) + kSlotMember, v.member);
      set_half(r + kStatus1, v.knocked ? 0x8000 : 0);
      set_half(r + kHp, v.hp), set_half(r + kMaxHp, v.max_hp);
      set_half(r + kEp, v.ep), set_half(r + kMaxEp, v.max_ep);
      set_half(r + kFuel, v.fuel), set_half(r + kMaxFuel, v.max_fuel);
      set(r + kGearHp, v.gear_hp), set(r + kGearMaxHp, v.gear_max);
    }
    // Counts and bits are drawn without regard to who stands where, so a leave must do the same
    // plain arithmetic on both sides, odd counts included.
    for (u32 g = 0; g < 32; ++g) {
      w.groups[g][0] = u8(pick(5)), w.groups[g][1] = u8(pick(16));
      set_byte(group(g), w.groups[g][0]), set_byte(group(g) + 1, w.groups[g][1]);
    }
    const u32 events = 1 + pick(3);
    for (u32 e = 0; e < events; ++e) {
      u32 damage[12];
      u8 codes[12];
      for (u32 s = 0; s < 12; ++s) {
        // One in three is a full 32-bit value, which tests the cut to a halfword.
        damage[s] = pick(3) == 0 ? rng() : pick(400);
        codes[s] = code_pool[pick(sizeof code_pool)];
        set(kDamage + 4 * s, damage[s]);
        set_byte(kResultCodes + s, codes[s]);
      }
      call(kAccumulate, {e});
      model_event(w, damage, codes);
      // Entries are compared after each event, the slots' own values once after the last.
      for (u32 s = 0; s < 11; ++s) {
        ASSERT_EQ(half(event(e) + 2 * s), u16(damage[s])) << sequence;
        ASSERT_EQ(byte(event(e) + kEventCodes + s), codes[s]) << sequence;
        ASSERT_EQ(s16(half(event(e) + kEventAccumulated + 2 * s)), w.slots[s].running)
            << sequence << " slot " << s;
        ASSERT_EQ(byte(event(e) + kEventAccumulatedCodes + s), w.slots[s].running_code)
            << sequence << " slot " << s;
      }
    }
    for (u32 s = 0; s < 11; ++s) {
      const Slot& v = w.slots[s];
      const u32 r = record(s);
      ASSERT_EQ(half(r + kHp), v.hp) << sequence << " slot " << s;
      ASSERT_EQ(half(r + kEp), v.ep) << sequence << " slot " << s;
      ASSERT_EQ(half(r + kFuel), v.fuel) << sequence << " slot " << s;
      ASSERT_EQ(word(r + kGearHp), v.gear_hp) << sequence << " slot " << s;
      ASSERT_EQ(half(r + kStatus1), v.knocked ? 0x8000 : 0) << sequence << " slot " << s;
      ASSERT_EQ(half(r + kGearStatus), v.gear_status) << sequence << " slot " << s;
      ASSERT_EQ(byte(kTurnStateBlock + kChangedSlots + s), v.changed) << sequence << " slot " << s;
      ASSERT_EQ(s16(half(kRunningAmounts + 2 * s)), v.running) << sequence;
    }
    ASSERT_EQ(half(kKnockedOut), w.knocked_out) << sequence;
    // All 32 groups are compared, so a leave in the wrong bank shows up too.
    for (u32 g = 0; g < 32; ++g) {
      ASSERT_EQ(byte(group(g)), w.groups[g][0]) << sequence << " group " << g;
      ASSERT_EQ(byte(group(g) + 1), w.groups[g][1]) << sequence << " group " << g;
    }
  }
}

}  // namespace
}  // namespace battle_result_events_test
}  // namespace battle_turn_results_test
