// Inventory and gold: an item number's category arrays and the slot that holds it, giving,
// taking, testing and counting items, numbers that name no category, the gold commands' bounds
// and the gold test; and random sequences of gives, takes and gold changes on random
// inventories, checked against a small model of the party's holdings.
#include <random>

#include "field_party_fixture.h"

namespace field_party_test {
namespace {

using s64 = std::int64_t;

constexpr u32 kGold = 0x1924;
// Offsets into the game data of two parallel byte arrays, where the same index gives a slot's
// count and its id, and the number of slots in each. The high byte of an item number picks the
// category and the low byte is the id: 0x105 is id 5 in category 1.
struct Category {
  u32 counts;
  u32 ids;
  u32 slots;
};
// Items, weapons, accessories, gear parts, gear accessories.
constexpr std::array<Category, 5> kCategories = {{{0x1F90, 0x2026, 150},
                                                  {0x1D38, 0x1D9C, 100},
                                                  {0x1E00, 0x1EC8, 200},
                                                  {0x20BC, 0x2120, 100},
                                                  {0x2184, 0x221A, 150}}};
constexpr s32 kMostGold = 9999999;

class InventoryTest : public PartyTest {
 protected:
  u8& count(u32 number, u32 slot) {
    // The category index is not checked, so these accessors are for numbers below 0x500.
    return memory[kGameData + kCategories[number >> 8].counts + slot];
  }
  u8& id(u32 number, u32 slot) { return memory[kGameData + kCategories[number >> 8].ids + slot]; }
  // Writes the slot directly, past the give command's rules, so a test can build states such as
  // the same id in two slots.
  void hold(u32 number, u32 slot, u8 n) {
    id(number, slot) = static_cast<u8>(number & 0xFF);
    count(number, slot) = n;
  }
  u32 gold() const { return word(kGameData + kGold); }
  void set_gold(u32 g) { set(kGameData + kGold, g); }
  // Gives the slot or -1 when the item is not held. A number past the last category gives 0, which
  // looks like slot 0, so the number has to be checked before the result is used.
  s32 find(u32 number) { return static_cast<s32>(call(kInventoryFindSlot, {number})); }
  std::vector<u8> inventories() const {
    // The ten arrays lie end to end, from the weapon counts at 0x1D38 to the end of the last id
    // array at 0x221A + 150 = 0x22B0, so one copy covers every category.
    return std::vector<u8>(memory + kGameData + 0x1D38, memory + kGameData + 0x22B0);
  }
  Outcome give(s32 number) { return command("field_event_give_item", {O::immediate(number)}); }
  Outcome take(s32 number) { return command("field_event_take_item", {O::immediate(number)}); }
  // Store-item-count's answer for the number, from an immediate or (above 32,767) a variable.
  s32 stored_count(s32 number) {
    set_variable_at(60, number);
    // The answer goes to variable 10, at byte 20. Presetting it to -1 keeps a command that stores
    // nothing from passing as a count of 0.
    set_variable_at(20, -1);
    command("field_event_store_item_count", {O::variable(30), O::variable(10)});
    return variable_at(20);
  }
  // Whether branch-unless-item jumps for the number.
  bool branches(s32 number) {
    set_variable_at(60, number);
    auto a = ScriptAssembler(overlay());
    // Five bytes: the opcode, the number and the target. The return after it puts the label at
    // another address, so the final pc tells which way the script went.
    a.op("field_event_branch_unless_item", {O::variable(30), O::label("away")});
    a.op("field_event_return");
    a.label("away").op("field_event_return");
    load(a);
    const Outcome o = again();
    // Any third pc is an error; without this check it would be reported as not branching.
    EXPECT_TRUE(o.pc == a.pc_of("away").value() ||
                o.pc == after("field_event_branch_unless_item", 5));
    return o.pc == a.pc_of("away").value();
  }
};

TEST_F(InventoryTest, ANumbersCategoryGivesItsArraysAndNumbersPastTheLastGiveNone) {
  // Covers all five categories, with the lowest and highest ids among them, so a category boundary
  // off by one would be caught.
  for (const u32 number : {0x000u, 0x0FFu, 0x105u, 0x2C8u, 0x300u, 0x4FFu}) {
    const Category& c = kCategories[number >> 8];
    EXPECT_EQ(call(kInventoryCountArray, {number}), kGameData + c.counts) << number;
    EXPECT_EQ(call(kInventoryIdArray, {number}), kGameData + c.ids) << number;
  }
  for (const u32 number : {0x500u, 0xFFFFu, 0xFFFFFFFFu}) {
    EXPECT_EQ(call(kInventoryCountArray, {number}), 0u) << number;
    EXPECT_EQ(call(kInventoryIdArray, {number}), 0u) << number;
    // Here the answer is 0 and not the -1 of an item that is merely absent.
    EXPECT_EQ(find(number), 0) << number;
  }
}

TEST_F(InventoryTest, TheFirstSlotWithTheIdAndACountHoldsTheItem) {
  id(0x005, 3) = 5;  // no count: passed over
  hold(0x005, 8, 2);
  // A second slot with the same id: the search stops at slot 8, and the later give must leave both
  // of these alone.
  hold(0x005, 9, 4);
  EXPECT_EQ(find(0x005), 8);
  EXPECT_EQ(find(0x006), -1);
  // Weapon 5 is searched among the weapons only.
  EXPECT_EQ(find(0x105), -1);
  // Slot 99 is the last of the 100 weapon slots, so the search must include the end of the array.
  hold(0x105, 99, 3);
  EXPECT_EQ(find(0x105), 99);
  give(0x105);
  EXPECT_EQ(count(0x105, 99), 4);
  EXPECT_EQ(count(0x005, 8), 2);
  EXPECT_EQ(count(0x005, 9), 4);
}

TEST_F(InventoryTest, GivingFillsTheFirstFreeSlotThenCountsUpToNinetyNine) {
  // One number from each category.
  for (const u32 number : {0x012u, 0x134u, 0x2C8u, 0x3FEu, 0x401u}) {
    const Outcome o = give(static_cast<s32>(number));
    EXPECT_EQ(o.pc, after("field_event_give_item", 3));
    EXPECT_EQ(id(number, 0), number & 0xFF) << number;
    EXPECT_EQ(count(number, 0), 1) << number;
    give(static_cast<s32>(number));
    EXPECT_EQ(count(number, 0), 2) << number;
    EXPECT_EQ(count(number, 1), 0) << number << ": one slot, not two";
  }
  // Two have been given already, so these 98 make 100 gives in all, one more than the slot can
  // hold.
  for (u32 k = 2; k < 100; ++k) give(0x012);
  EXPECT_EQ(count(0x012, 0), 99);
  const auto held = inventories();
  give(0x012);
  EXPECT_EQ(inventories(), held) << "a slot of 99 stays as it is";
}

TEST_F(InventoryTest, TakingTheLastOneEmptiesTheSlot) {
  hold(0x107, 4, 2);
  const Outcome o = take(0x107);
  EXPECT_EQ(o.pc, after("field_event_take_item", 3));
  EXPECT_EQ(count(0x107, 4), 1);
  EXPECT_EQ(id(0x107, 4), 7);
  EXPECT_FALSE(branches(0x107));
  EXPECT_EQ(stored_count(0x107), 1);
  take(0x107);
  EXPECT_EQ(count(0x107, 4), 0);
  // An emptied slot gets id 0xFF as well as count 0.
  EXPECT_EQ(id(0x107, 4), 0xFF);
  EXPECT_TRUE(branches(0x107));
  EXPECT_EQ(stored_count(0x107), 0);
  const auto held = inventories();
  take(0x107);
  EXPECT_EQ(inventories(), held) << "taking what the party lacks changes nothing";
}

TEST_F(InventoryTest, AFreedSlotAndASlotWithIdZeroAreTakenByTheNextNewItem) {
  // Fills accessory slots 0 to 4 with ids 0x10 to 0x14. Taking 0x212 then opens a gap at slot 2,
  // which must be used before the untouched slot 5.
  for (u32 s = 0; s < 5; ++s) hold(0x210 + s, s, 1);
  take(0x212);
  give(0x220);
  EXPECT_EQ(id(0x220, 2), 0x20);
  EXPECT_EQ(count(0x220, 2), 1);
  EXPECT_EQ(count(0x220, 5), 0);
  // Slot 0 of the items holds id 0 with a count: free for another item, found for item 0.
  hold(0x000, 0, 5);
  // The search for a held item comes before the search for a free slot, so item 0 adds to its own
  // count here.
  give(0x000);
  EXPECT_EQ(count(0x000, 0), 6);
  // Item 9 is not held, so the first slot with count 0 or id 0 is used. That is slot 0, whose six
  // of item 0 are replaced by a single item 9.
  give(0x009);
  EXPECT_EQ(id(0x009, 0), 9);
  EXPECT_EQ(count(0x009, 0), 1);
}

TEST_F(InventoryTest, AFullCategoryTakesNoNewItem) {
  // The ids run from 1 to 100, leaving out 0, because a slot with id 0 would count as free and
  // take the new item.
  for (u32 s = 0; s < 100; ++s) hold(0x301 + s, s, 1);
  const auto held = inventories();
  give(0x3F0);
  EXPECT_EQ(inventories(), held);
}

TEST_F(InventoryTest, NumbersPastTheLastCategoryAreAbsent) {
  hold(0x000, 0, 3);  // where a number past the last would land were it taken as item 0
  const auto held = inventories();
  for (const s32 number : {0x500, 0x7FFF}) {
    // The pc still moves past the operand, so an unknown number does not stop the script.
    EXPECT_EQ(give(number).pc, after("field_event_give_item", 3));
    EXPECT_EQ(take(number).pc, after("field_event_take_item", 3));
    EXPECT_TRUE(branches(number)) << number;
    EXPECT_EQ(stored_count(number), 0) << number;
  }
  // A variable read as negative is a number past the last too.
  EXPECT_TRUE(branches(-1));
  EXPECT_EQ(stored_count(-1), 0);
  EXPECT_EQ(inventories(), held);
}

TEST_F(InventoryTest, GoldStaysWithinZeroAndTheCap) {
  struct Case {
    const char* routine;
    u32 start;
    s32 amount;
    bool from_variable;
    u32 result;
  } cases[] = {
      {"field_event_add_gold", 9999000, 5000, false, 9999999},
      {"field_event_add_gold", 9999998, 1, false, 9999999},
      {"field_event_add_gold", 9990000, 9999, false, 9999999},
      {"field_event_add_gold", 100, 32767, false, 32867},
      {"field_event_remove_gold", 3, 10, false, 0},
      {"field_event_remove_gold", 10, 10, false, 0},
      {"field_event_remove_gold", 5000, 1234, false, 3766},
      {"field_event_add_gold", 500, 300, true, 800},
      // Negative amounts from variables are held within the same bounds.
      {"field_event_add_gold", 3, -10, true, 0},
      {"field_event_remove_gold", 9999995, -10, true, 9999999},
      {"field_event_remove_gold", 50, -10, true, 60},
  };
  for (const Case& c : cases) {
    set_gold(c.start);
    set_variable_at(20, c.amount);
    // An immediate reaches 32767 at most, so the negative amounts are passed through variable 10.
    const O amount = c.from_variable ? O::variable(10) : O::immediate(c.amount);
    const Outcome o = command(c.routine, {amount});
    EXPECT_EQ(o.pc, after(c.routine, 3)) << c.routine;
    EXPECT_EQ(gold(), c.result) << c.routine << " " << c.start << " " << c.amount;
  }
}

TEST_F(InventoryTest, TheGoldTestBranchesOnlyWhenGoldIsBelowTheAmount) {
  struct Case {
    u32 gold;
    u32 amount;
    bool branches;
  } cases[] = {
      {0, 0, false},         {5000, 5000, false},  {4999, 5000, true},
      {70000, 65537, false}, {65536, 65537, true}, {5, 0x80000000, true},
  };
  for (const Case& c : cases) {
    set_gold(c.gold);
    auto a = ScriptAssembler(overlay());
    // The 32-bit amount is written as two halves, low one first: 65537 becomes 1 and 1. With the
    // opcode and the target that makes seven bytes.
    a.op("field_event_branch_unless_gold",
         {O::half(static_cast<s32>(c.amount & 0xFFFF)), O::half(static_cast<s32>(c.amount >> 16)),
          O::label("away")});
    a.op("field_event_return");
    a.label("away").op("field_event_return");
    load(a);
    const Outcome o = again();
    const u16 expected =
        c.branches ? a.pc_of("away").value() : after("field_event_branch_unless_gold", 7);
    EXPECT_EQ(o.pc, expected) << c.gold << " against " << c.amount;
  }
}

// The party's holdings as the commands should leave them: per category, the slots as pairs, and
// the gold.
struct Model {
  // The count comes first, so {1, id} is one item of that id.
  struct Slot {
    u8 count, id;
  };
  std::array<std::vector<Slot>, 5> slots;
  s64 gold = 0;

  // Must be checked before of(), which indexes the five categories without a test of its own.
  static bool names(s32 n) { return n >= 0 && n < 0x500; }
  std::vector<Slot>& of(s32 n) { return slots[static_cast<u32>(n) >> 8]; }
  // Finds the first slot with the id and a count. The pointer leads into the model's own slots, so
  // give and take change them through it.
  Slot* held(s32 n) {
    for (Slot& s : of(n)) {
      if (s.id == (n & 0xFF) && s.count != 0) return &s;
    }
    return nullptr;
  }
  void give(s32 n) {
    if (!names(n)) return;
    if (Slot* s = held(n)) {
      s->count = static_cast<u8>(std::min(s->count + 1, 99));
      return;
    }
    for (Slot& s : of(n)) {
      // The same rule for a free slot as in the tests above, id 0 included. If none is free the
      // loop ends and the item is dropped.
      if (s.count == 0 || s.id == 0) {
        s = {1, static_cast<u8>(n & 0xFF)};
        return;
      }
    }
  }
  void take(s32 n) {
    Slot* s = names(n) ? held(n) : nullptr;
    if (s == nullptr) return;
    if (--s->count == 0) s->id = 0xFF;
  }
  s32 count(s32 n) {
    const Slot* s = names(n) ? held(n) : nullptr;
    return s == nullptr ? 0 : s->count;
  }
  // A signed 64-bit sum can go below zero or above the cap before it is clamped, with no wrap.
  void change_gold(s64 by) { gold = std::clamp<s64>(gold + by, 0, kMostGold); }
};

TEST_F(InventoryTest, RandomGivesTakesAndGoldChangesKeepEveryCountAndTheGoldInBounds) {
  // The seed is fixed, so a failing sequence comes up again on the next run.
  std::mt19937 random(87);
  const auto pick = [&](u32 n) { return static_cast<u32>(random() % n); };
  // Numbers drawn from few ids per category, so that slots meet and fill; some past the last.
  const auto number = [&]() -> s32 {
    // One draw in twenty is past the last category, between 0x500 and 0x7FFE, which still reads as
    // positive from a 16-bit variable.
    if (pick(20) == 0) return 0x500 + static_cast<s32>(pick(0x7AFF));
    // Includes the awkward ids: 0, which makes a slot count as free, and 0xFF, which also marks an
    // emptied slot.
    const u8 ids[] = {0, 1, 2, 3, 7, 0xFE, 0xFF};
    return static_cast<s32>(pick(5) << 8 | ids[pick(7)]);
  };
  for (u32 round = 0; round < 24; ++round) {
    // A random inventory: a random share of each category's slots filled with distinct ids.
    Model m;
    const u32 fill = pick(4);  // 0 empty to 3 nearly full
    for (u32 c = 0; c < 5; ++c) {
      const Category& k = kCategories[c];
      m.slots[c].assign(k.slots, {0, 0});
      // A shuffled list of all 256 ids is longer than the largest category, 200 slots, so each
      // filled slot gets an id of its own. The duplicate check further down depends on this.
      std::vector<u8> unused(256);
      for (u32 i = 0; i < 256; ++i) unused[i] = static_cast<u8>(i);
      std::shuffle(unused.begin(), unused.end(), random);
      for (u32 s = 0; s < k.slots; ++s) {
        Model::Slot& slot = m.slots[c][s];
        // With fill 0 no slot passes, and with 3 about three in four do.
        if (pick(4) < fill) {
          // A third of the held items stand at the most a slot holds or just below.
          const u32 n = pick(3) == 0 ? 97 + pick(3) : 1 + pick(99);
          slot = {static_cast<u8>(n), unused[s]};
        } else {
          // Half of the empty slots keep some leftover id, which the search must pass over because
          // the count is 0.
          slot = {0, static_cast<u8>(pick(2) ? 0xFF : pick(256))};
        }
        memory[kGameData + k.counts + s] = slot.count;
        memory[kGameData + k.ids + s] = slot.id;
      }
    }
    // Gold near either bound as often as anywhere between.
    const u32 near = pick(3);
    // A single change is at most 32768, so a start within 40000 of a bound reaches it after few
    // steps.
    m.gold = near == 0 ? pick(40000) : near == 1 ? kMostGold - pick(40000) : pick(kMostGold + 1);
    set_gold(static_cast<u32>(m.gold));

    for (u32 step = 0; step < 40; ++step) {
      const u32 kind = pick(4);
      std::string what;
      if (kind < 2) {
        const s32 n = number();
        // Set anew at each step, because stored_count uses the same variable for its answer.
        set_variable_at(20, n);
        command(kind == 0 ? "field_event_give_item" : "field_event_take_item", {O::variable(10)});
        // The model makes the same change as the command; from here on the two must agree.
        kind == 0 ? m.give(n) : m.take(n);
        what = (kind == 0 ? "give " : "take ") + std::to_string(n);
        EXPECT_EQ(stored_count(n), m.count(n)) << what;
      } else {
        const bool immediate = pick(2) == 0;
        // Immediates are drawn from 0 to 32767, variables from the whole signed range, -32768 to
        // 32767.
        const s32 amount =
            immediate ? static_cast<s32>(pick(32768)) : static_cast<s32>(pick(65536)) - 32768;
        set_variable_at(20, amount);
        command(kind == 2 ? "field_event_add_gold" : "field_event_remove_gold",
                {immediate ? O::immediate(amount) : O::variable(10)});
        m.change_gold(kind == 2 ? amount : -amount);
        what = (kind == 2 ? "add " : "remove ") + std::to_string(amount);
      }
      // These checks stop the test at the first difference, as later steps would start from states
      // that no longer match.
      ASSERT_EQ(gold(), static_cast<u32>(m.gold)) << what;
      ASSERT_LE(gold(), static_cast<u32>(kMostGold)) << what;
      for (u32 c = 0; c < 5; ++c) {
        const Category& k = kCategories[c];
        std::array<bool, 256> seen{};
        // All 700 slots are compared after each step, so a write to the wrong slot or category is
        // found at the step that made it.
        for (u32 s = 0; s < k.slots; ++s) {
          const u8 n = memory[kGameData + k.counts + s];
          const u8 i = memory[kGameData + k.ids + s];
          ASSERT_LE(n, 99) << what;
          ASSERT_EQ(n, m.slots[c][s].count) << what << ": category " << c << " slot " << s;
          ASSERT_EQ(i, m.slots[c][s].id) << what << ": category " << c << " slot " << s;
          // Empty slots are left out of the duplicate check, since several of them may share 0xFF
          // or the same leftover id.
          if (n == 0) continue;
          ASSERT_FALSE(seen[i]) << what << ": id " << int(i) << " held twice in " << c;
          seen[i] = true;
        }
      }
    }
  }
}

}  // namespace
}  // namespace field_party_test
