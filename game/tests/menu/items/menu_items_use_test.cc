// An item used on a character: the edge cases as a table, the two special effects, and a random
// cross-check of 100,000 records and items against a host model of the rule (HP in 50s, EP in
// 10s, the clamp, statistic caps 200, 999 and 99 after 8- and 16-bit sums, field78 up and down,
// the special effects, the result), and an entry across the end of RAM.
#include <random>

#include "menu_items_fixture.h"

namespace menu_items_test {
namespace menu_items_use_test {
namespace {

constexpr u32 kItemTable = 0x8004C000;  // 256 records of 16 bytes, written by the tests

// GameData offsets the model reads and writes.
constexpr u32 kChar = 620, kHp = 76, kMaxHp = 78, kEp = 80, kMaxEp = 82;
constexpr u32 kAttack = 88, kDefense = 89, kEther = 91, kEtherDefense = 92, kField78 = 120;
// These two count from the start of GameData, while the stat offsets above count from the start of
// a character's 164-byte record.
constexpr u32 kSkills = 5824, kJoined = 7472;

using Image = std::vector<u8>;

u16 get16(const Image& g, u32 at) { return static_cast<u16>(g[at] | g[at + 1] << 8); }
// Stores the low 16 bits and drops the rest, and the model depends on that: a maximum HP of 65500
// raised by 100 is 65600, which is kept as 64.
void put16(Image& g, u32 at, u32 v) {
  g[at] = static_cast<u8>(v);
  g[at + 1] = static_cast<u8>(v >> 8);
}

// The rule, from its description, on a GameData image.
u32 model_use(Image& g, const Item& it, u32 c) {
  // Records are 164 bytes apart, so character 4 starts at 620 + 656 = 1276.
  const u32 r = kChar + 164 * c;
  const u32 a = it.amount, e = it.effects;
  // Both flags are settled before the clamp and the raises below, so they tell whether the figure
  // was full when the item was used, not whether it is full afterwards.
  bool hp_full = false, ep_full = false;
  if (e & 0x8000) {
    // Full means equal, not at least. HP 300 with a maximum of 250 is not full: it takes the sum,
    // is clamped to 250 below and answers 0.
    if (get16(g, r + kHp) == get16(g, r + kMaxHp))
      hp_full = true;
    else
      put16(g, r + kHp, get16(g, r + kHp) + 50 * a);
  }
  if (e & 0x4000) {
    if (get16(g, r + kEp) == get16(g, r + kMaxEp))
      ep_full = true;
    else
      put16(g, r + kEp, get16(g, r + kEp) + 10 * a);
  }
  // The clamp runs whatever the effect bits are, so an EP item also lowers HP 300 to a maximum of
  // 250. It has to come before the raises: a maximum raised or wrapped below must not touch the
  // current figure, as when maximum HP wraps to 64 and HP stays 100.
  if (get16(g, r + kHp) > get16(g, r + kMaxHp)) put16(g, r + kHp, get16(g, r + kMaxHp));
  if (get16(g, r + kEp) > get16(g, r + kMaxEp)) put16(g, r + kEp, get16(g, r + kMaxEp));
  if (e & 4) {
    // The order follows the bits from 0x8000 down, so stat bits 0x5000 pick defense and ether
    // defense.
    const u32 bytes[4] = {kAttack, kDefense, kEther, kEtherDefense};
    for (u32 k = 0; k < 4; ++k) {
      // The sum is cut to 8 bits before the cap is applied: ether 100 + 200 = 300 becomes 44, not
      // 200.
      if (it.stat_bits & (0x8000u >> k)) g[r + bytes[k]] = static_cast<u8>(g[r + bytes[k]] + a);
    }
    if (it.stat_bits & 0x0800) put16(g, r + kMaxHp, get16(g, r + kMaxHp) + a);
    if (it.stat_bits & 0x0400) put16(g, r + kMaxEp, get16(g, r + kMaxEp) + a);
    // With effect bit 4 set, the caps apply to all four stats and both maxima, raised or not. An
    // item that raises attack by 1 also brings a maximum HP of 1200 down to 999.
    for (u32 b : bytes) g[r + b] = std::min<u8>(g[r + b], 200);
    put16(g, r + kMaxHp, std::min<u16>(get16(g, r + kMaxHp), 999));
    put16(g, r + kMaxEp, std::min<u16>(get16(g, r + kMaxEp), 99));
  }
  if (e & 2) {
    // This effect reads the stat bits its own way and ignores the amount: the low byte is the
    // change and 0x8000 the direction, so 0x801E adds 30 and 0x001E takes 30 away. An item with
    // effect bits 4 and 2 uses the same stat bits for both.
    const u8 d = static_cast<u8>(it.stat_bits);
    u8& f = g[r + kField78];
    if (it.stat_bits & 0x8000)
      f = std::min<u8>(static_cast<u8>(f + d), 200);
    else
      f = d > f ? 0 : static_cast<u8>(f - d);
  }
  if (e & 1) {
    // Amount picks the special effect here; with any value but 1 or 2 the bit does nothing.
    if (a == 1) {
      // Each run gives the offsets of a count array and an id array, the first and last slot
      // filled, both included, and what is taken from the slot to get the id. With a shift of 2,
      // slot 3 holds id 1 and slot 77 holds id 75.
      const struct {
        u32 counts, ids, first, last, shift;
      } runs[5] = {{7480, 7580, 1, 71, 0},
                   {7680, 7880, 1, 149, 0},
                   {8080, 8230, 3, 77, 2},
                   {8380, 8480, 1, 71, 0},
                   {8580, 8730, 1, 104, 0}};
      for (const auto& run : runs) {
        for (u32 i = run.first; i <= run.last; ++i) {
          g[run.counts + i] = 10;
          g[run.ids + i] = static_cast<u8>(i - run.shift);
        }
      }
    } else if (a == 2) {
      // One row per member: the first four values go to the halfwords at the start of the member's
      // 32-byte skill block, the fifth to offset 26. Zeros are written like any other value.
      static const u16 rows[11][5] = {
          {0xFFF8, 0xFF00, 0xFFF0, 0xFE00, 0xE000}, {0xFFE0, 0xFFF0, 0xFFF0, 0xFFF0, 0xC000},
          {0xFFE0, 0xFFE0, 0xFFF0, 0xFF00, 0x8000}, {0xFFE0, 0xFFC0, 0xFFF0, 0xFF00, 0xF000},
          {0xFFC0, 0xFFC0, 0xFFF0, 0xFFC0, 0xE000}, {0xFFC0, 0xF000, 0xFFF0, 0xF000, 0x8000},
          {0xFFC0, 0xFF00, 0xFFF0, 0xFF00, 0x8000}, {0x0000, 0xFF00, 0x0000, 0xFF00, 0x0000},
          {0x0000, 0xF800, 0xFFF0, 0x0000, 0xE000}, {0xFFE0, 0xFFE0, 0xFFF0, 0xFFE0, 0x8000},
          {0xFFC0, 0xFF00, 0xFFF0, 0xFF00, 0x8000}};
      // 0x07FF has eleven bits set, as many as there are rows.
      put16(g, kJoined, 0x07FF);
      for (u32 k = 0; k < 11; ++k) {
        const u32 s = kSkills + 32 * k;
        for (u32 f = 0; f < 4; ++f) put16(g, s + 2 * f, rows[k][f]);
        g[s + 23] = 7;
        put16(g, s + 26, rows[k][4]);
      }
    }
  }
  const bool hp = e & 0x8000, ep = e & 0x4000;
  // An item that restores both answers 1 only if both were full, so full HP with EP restored gives
  // 0. Raises and special effects never change the answer: effects 0x8001 on full HP still give 1.
  if (hp && ep) return hp_full && ep_full;
  if (hp) return hp_full;
  if (ep) return ep_full;
  return 0;
}

class MenuItemsUse : public MenuItemsTest {
 protected:
  void SetUp() override {
    MenuItemsTest::SetUp();
    start();
    directory = table_directory();
    set(directory + 28, kItemTable);
    // 4096 bytes are all 256 records, so an id no test has written has no effect bits.
    std::memset(memory + kItemTable, 0, 4096);
  }
  void put(u8 id, const Item& it) { put_item(memory + kItemTable + 16 * id, it); }
  u32 use(u32 c, u8 id) { return call(kUseItem, {directory, c, id}); }

  u32 directory = 0;
};

// A character's fields the cases set and check.
struct Fields {
  // The cases fill this by position, so the order of the members matters: {100, 250, 5, 20, ...}
  // is HP 100 of 250 and EP 5 of 20.
  u16 hp, max_hp, ep, max_ep;
  u8 attack, defense, ether, ether_defense, field78;
};
void write_fields(Image& g, u32 c, const Fields& f) {
  const u32 r = kChar + 164 * c;
  put16(g, r + kHp, f.hp), put16(g, r + kMaxHp, f.max_hp);
  put16(g, r + kEp, f.ep), put16(g, r + kMaxEp, f.max_ep);
  g[r + kAttack] = f.attack, g[r + kDefense] = f.defense, g[r + kEther] = f.ether;
  g[r + kEtherDefense] = f.ether_defense, g[r + kField78] = f.field78;
}

struct Case {
  const char* name;
  Fields before;
  Item item;
  Fields after;
  u32 result;
};

TEST_F(MenuItemsUse, EdgeCasesChangeTheRecordAndAnswerAsTheRuleSays) {
  const Fields base = {100, 250, 5, 20, 50, 60, 70, 80, 90};
  // Takes the fields by value, so base stays as it is and each case names only what differs from
  // it.
  auto with = [](Fields f, auto change) {
    change(f);
    return f;
  };
  // In the item's braces the third value is the amount, the fourth the effect bits and the fifth
  // the stat bits.
  const Case cases[] = {
      {"HP 100 + 4 x 50 clamped to 250",
       base,
       {0, 0x80, 4, 0x8000, 0},
       with(base, [](Fields& f) { f.hp = 250; }),
       0},
      {"HP full changes nothing",
       with(base, [](Fields& f) { f.hp = 250; }),
       {0, 0x80, 4, 0x8000, 0},
       with(base, [](Fields& f) { f.hp = 250; }),
       1},
      {"HP full, EP restored",
       with(base, [](Fields& f) { f.hp = 250; }),
       {0, 0x80, 1, 0xC000, 0},
       with(base, [](Fields& f) { f.hp = 250, f.ep = 15; }),
       0},
      {"HP and EP both full",
       with(base, [](Fields& f) { f.hp = 250, f.ep = 20; }),
       {0, 0x80, 1, 0xC000, 0},
       with(base, [](Fields& f) { f.hp = 250, f.ep = 20; }),
       1},
      {"EP full",
       with(base, [](Fields& f) { f.ep = 20; }),
       {0, 0x80, 1, 0x4000, 0},
       with(base, [](Fields& f) { f.ep = 20; }),
       1},
      {"HP above max lowered by an EP item",
       with(base, [](Fields& f) { f.hp = 300; }),
       {0, 0x80, 1, 0x4000, 0},
       with(base, [](Fields& f) { f.hp = 250, f.ep = 15; }),
       0},
      {"HP from 0",
       with(base, [](Fields& f) { f.hp = 0; }),
       {0, 0x80, 1, 0x8000, 0},
       with(base, [](Fields& f) { f.hp = 50; }),
       0},
      {"HP sum kept to 16 bits",
       with(base, [](Fields& f) { f.hp = 65500, f.max_hp = 65535; }),
       {0, 0x80, 2, 0x8000, 0},
       with(base, [](Fields& f) { f.hp = 64, f.max_hp = 65535; }),
       0},
      {"attack 198 + 5 capped at 200",
       with(base, [](Fields& f) { f.attack = 198; }),
       {0, 0x80, 5, 0x0004, 0x8000},
       with(base, [](Fields& f) { f.attack = 200; }),
       0},
      {"ether 100 + 200 summed in 8 bits",
       with(base, [](Fields& f) { f.ether = 100; }),
       {0, 0x80, 200, 0x0004, 0x2000},
       with(base, [](Fields& f) { f.ether = 44; }),
       0},
      {"defense and ether defense together",
       base,
       {0, 0x80, 150, 0x0004, 0x5000},
       with(base, [](Fields& f) { f.defense = 200, f.ether_defense = 200; }),
       0},
      {"max EP 97 + 5 capped at 99",
       with(base, [](Fields& f) { f.max_ep = 97; }),
       {0, 0x80, 5, 0x0004, 0x0400},
       with(base, [](Fields& f) { f.max_ep = 99; }),
       0},
      {"max HP 995 + 10 capped at 999, HP not clamped again",
       with(base, [](Fields& f) { f.max_hp = 995, f.hp = 995; }),
       {0, 0x80, 10, 0x0004, 0x0800},
       with(base, [](Fields& f) { f.max_hp = 999, f.hp = 995; }),
       0},
      {"caps reach fields not raised",
       with(base, [](Fields& f) { f.max_hp = 1200, f.max_ep = 150; }),
       {0, 0x80, 1, 0x0004, 0x8000},
       with(base, [](Fields& f) { f.max_hp = 999, f.max_ep = 99, f.attack = 51; }),
       0},
      {"max HP summed in 16 bits",
       with(base, [](Fields& f) { f.max_hp = 65500; }),
       {0, 0x80, 100, 0x0004, 0x0800},
       with(base, [](Fields& f) { f.max_hp = 64; }),
       0},
      {"field78 20 - 30 gives 0",
       with(base, [](Fields& f) { f.field78 = 20; }),
       {0, 0x80, 0, 0x0002, 0x001E},
       with(base, [](Fields& f) { f.field78 = 0; }),
       0},
      {"field78 190 + 30 gives 200",
       with(base, [](Fields& f) { f.field78 = 190; }),
       {0, 0x80, 0, 0x0002, 0x801E},
       with(base, [](Fields& f) { f.field78 = 200; }),
       0},
      {"field78 250 + 10 summed in 8 bits",
       with(base, [](Fields& f) { f.field78 = 250; }),
       {0, 0x80, 0, 0x0002, 0x800A},
       with(base, [](Fields& f) { f.field78 = 4; }),
       0},
      {"special 3 with HP full: nothing, answered by HP",
       with(base, [](Fields& f) { f.hp = 250; }),
       {0, 0x80, 3, 0x8001, 0},
       with(base, [](Fields& f) { f.hp = 250; }),
       1},
      {"no restoring bits answers 0", base, {0, 0x80, 3, 0x0000, 0xFFFF}, base, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A character other than 0 makes the result depend on the record stride as well.
    const u32 c = 4;
    Image g = game_data_image();
    write_fields(g, c, k.before);
    std::memcpy(memory + kGameData, g.data(), g.size());
    put(9, k.item);
    // Expected starts as a copy of the whole image, so the comparison below also fails on a write
    // outside the character's listed fields.
    Image expected = g;
    write_fields(expected, c, k.after);
    EXPECT_EQ(use(c, 9), k.result);
    EXPECT_EQ(game_data_image(), expected);
  }
}

// The game's data can put an item's entry in the last bytes of RAM: its fields read on from
// RAM's start, as the console reads them.
TEST_F(MenuItemsUse, AnEntryAcrossTheEndOfRamReadsOnFromTheStart) {
  constexpr u32 kRamEnd = 0x80200000, kId = 250;
  const Fields base = {100, 250, 5, 20, 50, 60, 70, 80, 90};
  // The number of record bytes left before the end of RAM: 15 puts just the last byte at RAM's
  // start, 10 puts six there and 1 puts fifteen.
  for (const u32 before_end : {15u, 10u, 1u}) {
    SCOPED_TRACE(before_end);
    // The table's address is set 16 * 250 = 4000 bytes before the entry, so that id 250 lands
    // exactly on it.
    const u32 entry = kRamEnd - before_end, c = 4;
    set(directory + 28, entry - 16 * kId);
    u8 record[16];
    put_item(record, {0, 0x80, 150, 0x8004, 0x5000});
    for (u32 k = 0; k < 16; ++k) set_mirrored(entry + k, record[k], 1);
    Image g = game_data_image();
    write_fields(g, c, base);
    std::memcpy(memory + kGameData, g.data(), g.size());
    Image expected = g;
    // HP 100 + 150 * 50 is clamped to 250; defense 60 + 150 = 210 and ether defense 80 + 150 = 230
    // are both capped at 200.
    write_fields(expected, c, {250, 250, 5, 20, 50, 200, 70, 200, 90});
    EXPECT_EQ(use(c, kId), 0u);
    EXPECT_EQ(game_data_image(), expected);
  }
}

TEST_F(MenuItemsUse, TheInventoryFillSkipsItemSlotsZeroToTwoAndPastSeventySeven) {
  Image g = game_data_image();
  // The fill writes count 10 and ids 1 to 75 here, so 99 and 200 mark the slots it left alone.
  for (u32 i = 0; i < 150; ++i) g[8080 + i] = 99, g[8230 + i] = 200;
  std::memcpy(memory + kGameData, g.data(), g.size());
  put(12, {0, 0x80, 1, 0x0001, 0});
  EXPECT_EQ(use(0, 12), 0u);
  for (u32 s : {0u, 1u, 2u, 78u, 149u}) {
    EXPECT_EQ(id_at(s), 200u) << s;
    EXPECT_EQ(count_at(s), 99u) << s;
  }
  EXPECT_EQ(id_at(3), 1u);
  EXPECT_EQ(count_at(3), 10u);
  EXPECT_EQ(id_at(77), 75u);
  const u32 weapons = kGameData + 7580, accessories = kGameData + 7880;
  const u32 gear_parts = kGameData + 8480, gear_accessories = kGameData + 8730;
  EXPECT_EQ(byte(weapons + 71), 71u);
  EXPECT_EQ(byte(weapons + 72), g[7580 + 72]);
  EXPECT_EQ(byte(accessories + 149), 149u);
  EXPECT_EQ(byte(gear_parts + 1), 1u);
  EXPECT_EQ(byte(gear_accessories + 104), 104u);
  EXPECT_EQ(byte(gear_accessories + 105), g[8730 + 105]);
  // The call changes console memory, not g, so g still holds the data from before the use.
  Image expected = g;
  model_use(expected, {0, 0x80, 1, 0x0001, 0}, 0);
  EXPECT_EQ(game_data_image(), expected);
}

TEST_F(MenuItemsUse, AllMembersJoinWithTheirSkillTablesAndTierSeven) {
  put(13, {0, 0x80, 2, 0x0001, 0});
  // Taken before the use, as the starting point for the model and for the bytes that must stay.
  Image g = game_data_image();
  EXPECT_EQ(use(2, 13), 0u);
  EXPECT_EQ(half(kGameData + kJoined), 0x07FFu);
  const u32 s0 = kGameData + kSkills, s7 = s0 + 32 * 7;
  EXPECT_EQ(half(s0), 0xFFF8u);
  EXPECT_EQ(half(s0 + 6), 0xFE00u);
  EXPECT_EQ(half(s7 + 26), 0x0000u);
  EXPECT_EQ(half(s7 + 2), 0xFF00u);
  EXPECT_EQ(byte(s7 + 23), 7u);
  // Byte 22 is compared with the image from before the use, which catches a tier written as a
  // halfword.
  EXPECT_EQ(byte(s7 + 22), g[kSkills + 32 * 7 + 22]);  // bytes beside the tier stay
  Image expected = g;
  model_use(expected, {0, 0x80, 2, 0x0001, 0}, 2);
  EXPECT_EQ(game_data_image(), expected);
}

// Records drawn so that the edges come up often: full HP and EP, amounts 1 and 2, sums near
// the caps and past 8 and 16 bits.
struct Draw {
  // The fixed seed makes each run draw the same records, so a failing batch and record number can
  // be found again.
  std::mt19937 rng{117};
  u32 below(u32 n) { return static_cast<u32>(rng() % n); }
  u16 figure() {
    // A quarter of the figures are below 1000, near the caps, and a quarter lie between 65400 and
    // 65535, where a small raise passes 16 bits: 65400 + 3 * 50 becomes 14.
    switch (below(4)) {
      case 0:
        return static_cast<u16>(below(1000));
      case 1:
        return static_cast<u16>(65400 + below(136));
      default:
        return static_cast<u16>(below(65536));
    }
  }
  Item item() {
    Item it;
    const u16 named[5] = {0x8000, 0x4000, 4, 2, 1};
    // The mask leaves out the five bits that have a meaning, which are drawn one by one below. The
    // others stay random, so an effect hung on one of them would differ from the model.
    u16 e = static_cast<u16>(rng() & 0x3FF8);
    for (u16 b : named) {
      if (below(2)) e |= b;
    }
    // The special effects fill whole inventories: rarer, so the other fields still vary.
    if (below(4) != 0) e &= ~1u;
    it.effects = e;
    const u32 pick = below(4);
    it.amount = static_cast<u8>(pick == 0 ? 1 : pick == 1 ? 2 : below(256));
    it.stat_bits = static_cast<u16>(rng());
    // The model reads neither the targets nor the menu flags; random values show that the result
    // does not depend on them.
    it.targets = static_cast<u16>(rng());
    it.menu_flags = static_cast<u8>(rng());
    return it;
  }
  void member(Image& g, u32 c) {
    const u32 r = kChar + 164 * c;
    const u16 max_hp = figure(), max_ep = figure();
    put16(g, r + kMaxHp, max_hp), put16(g, r + kMaxEp, max_ep);
    // One record in three gets HP equal to its maximum, since two independent draws would rarely
    // meet.
    put16(g, r + kHp, below(3) == 0 ? max_hp : figure());
    put16(g, r + kEp, below(3) == 0 ? max_ep : figure());
    for (u32 b : {kAttack, kDefense, kEther, kEtherDefense, kField78}) {
      // Half the draws lie between 150 and 255, where small raises cross the cap of 200 or pass 8
      // bits.
      g[r + b] = static_cast<u8>(below(2) ? 150 + below(106) : below(256));
    }
  }
};

TEST_F(MenuItemsUse, AgreesWithAHostModelOnAHundredThousandRandomRecordsAndItems) {
  Draw draw;
  constexpr u32 kBatches = 1000, kPerBatch = 100;
  u32 mismatched = 0;
  for (u32 batch = 0; batch < kBatches && mismatched < 5; ++batch) {
    // Read back from memory for each batch, so a difference already reported is not counted again
    // in the next one.
    Image g = game_data_image();
    for (u32 c = 0; c < 11; ++c) draw.member(g, c);
    std::memcpy(memory + kGameData, g.data(), g.size());
    std::map<u8, Item> table;
    for (u32 id = 0; id < 256; ++id) {
      table[static_cast<u8>(id)] = draw.item();
      put(static_cast<u8>(id), table[static_cast<u8>(id)]);
    }
    // The model runs the batch's uses one after another on the same image, so each expected result
    // depends on the uses before it and the records must be handled in order.
    std::vector<u32> expected_results;
    for (u32 k = 0; k < kPerBatch; ++k) {
      // Each 12-byte record holds the character, the item id and the result. The id has bits set
      // above its low byte, and the result starts as 0xDEAD, which the model never answers, so a
      // result left unwritten is caught.
      const u32 c = draw.below(11), id = draw.below(256);
      set(kRecords + 12 * k, c | (draw.below(2) ? 0xFFFFFF00u : 0));  // only the low byte counts
      set(kRecords + 12 * k + 4, id | 0x1200);
      set(kRecords + 12 * k + 8, 0xDEAD);
      expected_results.push_back(model_use(g, table[static_cast<u8>(id)], c));
    }
    call(kUseItemRecords, {kPerBatch});
    for (u32 k = 0; k < kPerBatch; ++k) {
      if (word(kRecords + 12 * k + 8) != expected_results[k]) {
        ADD_FAILURE() << "batch " << batch << " record " << k;
        ++mismatched;
      }
    }
    // By now g holds the model's data after all 100 uses, so one comparison covers the whole
    // batch.
    if (game_data_image() != g) {
      ADD_FAILURE() << "batch " << batch << ": the game data differ";
      ++mismatched;
    }
  }
}

}  // namespace
}  // namespace menu_items_use_test
}  // namespace menu_items_test
