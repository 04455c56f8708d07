// The gear shop's sell list played from the pad: the inventory's entries in slot order (a slot
// with no units left out, a part only fitted to a gear never listed), half the buying price a
// unit, the units marked at most the ones held, the marked units sold together after a yes
// with the gold capped and the slots sold out freed, the quit question's no keeping the marks,
// scrolling to the last entry and back, and the frames and marks of the members' gears.
#include "gear_shop_screen_fixture.h"

namespace gear_shop_screen_test {
namespace gear_shop_screen_sell_test {
namespace {

using menu_widgets_test::kRenders;
using menu_widgets_test::kTextTable;

constexpr u16 kRightPad = 0x2000, kDownPad = 0x4000, kLeftPad = 0x8000, kUpPad = 0x1000;
constexpr u16 kCirclePad = 0x20, kCrossPad = 0x40;
constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kGold = kGameData + 6436;
constexpr u32 kCharactersAt = kGameData + 620, kCharacterBytes = 164, kGearId = 160;
constexpr u32 kGearsAt = kGameData + 2424, kGearBytes = 164;
constexpr u32 kMasks32 = game_globals::gear_shop_bit_masks32;
// The inventory the test hands the list: 100 slots of ids, then their counts.
constexpr u32 kIds = 0x8004D000, kCounts = 0x8004D100, kSlots = 100;
constexpr u32 kAccessories = 3, kParts = 4;
constexpr u32 kSaleQuestion = 149, kQuitQuestion = 146;
constexpr u32 kRefused = 4;

class GearShopSell : public GearShopScreenTest {
 protected:
  void SetUp() override {
    GearShopScreenTest::SetUp();
    set_byte(state + gs::kScreenActive, 1);
    const u32 directory = word(state + ms::kTableDirectory);
    part_table = zeroed(28 * 256);
    weapon_table = zeroed(20 * 256);
    set(directory + 20, part_table);
    set(directory + 24, weapon_table);
    for (u32 n = 0; n < 256; ++n) set_byte(kNames + n, static_cast<u8>(n % 40));
    // Members 0 and 2 with gears 1 and 4.
    set_present({0, 2});
    set_byte(kCharactersAt + kGearId, 1);
    set_byte(kCharactersAt + 2 * kCharacterBytes + kGearId, 4);
    for (u32 g = 0; g < 32; ++g) set(kMasks32 + 4 * g, 1u << g);
    set(kGold, 1000);
    set(kFrameCap, 2000);
  }
  void TearDown() override { set(kFrameCap, 0); }
  // A gear part (kind 4) or accessory (kind 3) record: who may use it and its buying price.
  void record(u32 kind, u32 id, u32 mask, u16 price) {
    if (kind == kAccessories) {
      set(part_table + 28 * id, mask);
      set_half(part_table + 28 * id + 4, price);
    } else {
      set(weapon_table + 20 * id + 4, mask);
      set_half(weapon_table + 20 * id + 8, price);
    }
  }
  void slot(u32 i, u8 id, u8 count) { set_byte(kIds + i, id), set_byte(kCounts + i, count); }
  u32 count_in(u32 i) const { return byte(kCounts + i); }
  u32 id_in(u32 i) const { return byte(kIds + i); }
  // The list run over the inventory with the pad's script, after the frames it opens in.
  void run(u32 kind, std::initializer_list<std::pair<u16, u16>> script) {
    for (u32 k = 0; k < 12; ++k) empty_frame();
    for (const auto& [repeated, pressed] : script) queue(repeated, pressed);
    set(kFrameCap + 4, 0);
    call(kSellListRun, {kSlots, kIds, kCounts, kind});
  }
  // A question answered: its opening frames, left to yes (or not) and circle, and the frames
  // that close the notice and the markers.
  static std::vector<std::pair<u16, u16>> answer(bool yes) {
    std::vector<std::pair<u16, u16>> out(10, {0xFFFF, 0xFFFF});
    if (yes) out.push_back({kLeftPad, 0});
    out.push_back({0, kCirclePad});
    out.push_back({0xFFFF, 0xFFFF});
    out.push_back({0xFFFF, 0xFFFF});
    return out;
  }
  void run_script(u32 kind, const std::vector<std::pair<u16, u16>>& script) {
    for (u32 k = 0; k < 12; ++k) empty_frame();
    for (const auto& [repeated, pressed] : script) queue(repeated, pressed);
    set(kFrameCap + 4, 0);
    call(kSellListRun, {kSlots, kIds, kCounts, kind});
  }
  // The texts rendered in order for plane 0 at the rows' width.
  std::vector<u32> row_names() const {
    std::vector<u32> out;
    const u32 n = std::min<u32>(word(kRenders), menu_widgets_test::kRenderCapacity);
    for (u32 k = 0; k < n; ++k) {
      const u32 r = kRenders + 4 + 16 * k;
      if (word(r + 8) == 36 && word(r + 12) == 0) out.push_back(word(r) - kNames);
    }
    return out;
  }
  bool asked(u32 question) const {
    const u32 n = std::min<u32>(word(kRenders), menu_widgets_test::kRenderCapacity);
    for (u32 k = 0; k < n; ++k)
      if (word(kRenders + 4 + 16 * k) == kTextTable + question) return true;
    return false;
  }
  u32 part_table = 0, weapon_table = 0;
};

TEST_F(GearShopSell, TheEntriesComeInSlotOrderAndEmptySlotsAreLeftOut) {
  slot(0, 30, 2), slot(3, 12, 1), slot(5, 40, 0), slot(7, 21, 9);
  set(kRenders, 0);
  run(kParts, {{0, kCrossPad}});
  EXPECT_EQ(row_names(), (std::vector<u32>{30, 12, 21})) << "rows 0 to 2, nothing more";
  EXPECT_EQ(word(kGold), 1000u);
  EXPECT_EQ(count_in(0), 2u);
}

TEST_F(GearShopSell, MarkedUnitsSellTogetherAtHalfTheirPriceAfterAYes) {
  struct Case {
    const char* name;
    u16 price_a, price_b;
    u32 gold, gold_after;
  };
  const Case cases[] = {
      {"1,001 sells for 500, 501 for 250", 1001, 501, 1000, 1000 + 3 * 500 + 250},
      {"a price of 1 sells for 0", 1, 501, 1000, 1000 + 250},
      {"the gold is capped", 1001, 501, 9'999'000, 9'999'999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_log();
    set(kPadQueue, 0), set(kPadQueue + 4, 0);
    slot(0, 30, 5), slot(1, 31, 1), slot(2, 32, 4);
    record(kParts, 30, 0, c.price_a), record(kParts, 31, 0, c.price_b);
    set(kGold, c.gold);
    std::vector<std::pair<u16, u16>> script = {{kRightPad, 0}, {kRightPad, 0}, {kRightPad, 0},
                                               {kDownPad, 0},  {kRightPad, 0}, {0, kCirclePad}};
    for (const auto& s : answer(true)) script.push_back(s);
    run_script(kParts, script);
    EXPECT_EQ(word(kGold), c.gold_after);
    EXPECT_EQ(count_in(0), 2u);
    EXPECT_EQ(id_in(1), 0u) << "the slot sold out is freed";
    EXPECT_EQ(count_in(1), 0u);
    EXPECT_EQ(count_in(2), 4u) << "nothing marked, nothing sold";
    EXPECT_EQ(id_in(2), 32u);
    const std::vector<u32> sounds = logged(kTagSound);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 209u), 1);
  }
}

// The game's data can put a record's entry in the last bytes of RAM: its price reads on from
// RAM's start, as the console reads it, for both kinds.
TEST_F(GearShopSell, ARecordAcrossTheEndOfRamReadsOnFromTheStart) {
  constexpr u32 kRamEnd = 0x80200000, kId = 240;
  const u32 directory = word(state + ms::kTableDirectory);
  struct Kind {
    u32 kind, directory_word, bytes, price_at;
  };
  for (const Kind& k : {Kind{kAccessories, 20, 28, 4}, Kind{kParts, 24, 20, 8}}) {
    for (const u32 before_end : {k.bytes - 1, k.price_at + 1, 1u}) {
      SCOPED_TRACE(std::to_string(k.kind) + ", " + std::to_string(before_end));
      clear_log();
      set(kPadQueue, 0), set(kPadQueue + 4, 0);
      const u32 entry = kRamEnd - before_end;
      set(directory + k.directory_word, entry - k.bytes * kId);
      set_mirrored(entry, 0, k.bytes);
      set_mirrored(entry + k.price_at, 600, 2);
      slot(0, kId, 3);
      set(kGold, 1000);
      std::vector<std::pair<u16, u16>> script = {{kRightPad, 0}, {0, kCirclePad}};
      for (const auto& s : answer(true)) script.push_back(s);
      run_script(k.kind, script);
      EXPECT_EQ(word(kGold), 1000u + 300);
      EXPECT_EQ(count_in(0), 2u);
    }
  }
}

TEST_F(GearShopSell, NoMoreUnitsAreMarkedThanHeldAndLeftTakesThemBack) {
  slot(0, 30, 5);
  record(kParts, 30, 0, 200);
  std::vector<std::pair<u16, u16>> script(7, {kRightPad, 0});
  script.push_back({kLeftPad, 0});
  script.push_back({0, kCirclePad});
  for (const auto& s : answer(true)) script.push_back(s);
  run_script(kParts, script);
  EXPECT_EQ(word(kGold), 1000u + 4 * 100);
  EXPECT_EQ(count_in(0), 1u);
  EXPECT_EQ(id_in(0), 30u);
}

TEST_F(GearShopSell, NoToTheQuestionsKeepsTheMarksAndCrossWithNoneLeavesAtOnce) {
  slot(0, 20, 3);
  record(kAccessories, 20, 0, 100);
  set(kRenders, 0);
  std::vector<std::pair<u16, u16>> script = {{kRightPad, 0}, {0, kCrossPad}};
  for (const auto& s : answer(false)) script.push_back(s);  // the quit question: no
  script.push_back({0, kCirclePad});
  for (const auto& s : answer(false)) script.push_back(s);  // the sale question: no
  script.push_back({kRightPad, 0});
  script.push_back({0, kCirclePad});
  for (const auto& s : answer(true)) script.push_back(s);
  run_script(kAccessories, script);
  EXPECT_TRUE(asked(kQuitQuestion));
  EXPECT_TRUE(asked(kSaleQuestion));
  EXPECT_EQ(word(kGold), 1000u + 2 * 50) << "the first mark was kept through both noes";
  const std::vector<u32> sounds = logged(kTagSound);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), kRefused), 0)
      << "the marks' total stays to pay";
  EXPECT_EQ(count_in(0), 1u);
  // Cross with nothing marked: no question, nothing sold.
  clear_log();
  set(kRenders, 0);
  run(kAccessories, {{0, kCrossPad}});
  EXPECT_FALSE(asked(kQuitQuestion));
  EXPECT_EQ(count_in(0), 1u);
}

TEST_F(GearShopSell, ThePageScrollsToTheLastEntryAndBackButNotPast) {
  for (u32 i = 0; i < 20; ++i) slot(i, static_cast<u8>(30 + i), 2), record(kParts, 30 + i, 0, 20);
  std::vector<std::pair<u16, u16>> script(30, {kDownPad, 0});
  script.push_back({kRightPad, 0});  // entry 19: top 12, row 7
  for (u32 k = 0; k < 30; ++k) script.push_back({kUpPad, 0});
  script.push_back({kRightPad, 0});  // entry 0
  script.push_back({0, kCirclePad});
  for (const auto& s : answer(true)) script.push_back(s);
  run_script(kParts, script);
  for (u32 i = 0; i < 20; ++i) {
    EXPECT_EQ(count_in(i), i == 0 || i == 19 ? 1u : 2u) << "slot " << i;
  }
  EXPECT_EQ(word(kGold), 1000u + 2 * 10);
}

TEST_F(GearShopSell, AShortListNeverScrollsAndItsEmptyRowsCannotBeMarked) {
  slot(0, 30, 2), slot(1, 31, 2);
  record(kParts, 30, 0, 20), record(kParts, 31, 0, 20);
  std::vector<std::pair<u16, u16>> script(10, {kDownPad, 0});
  script.push_back({kRightPad, 0});   // row 7: nothing there
  script.push_back({0, kCirclePad});  // nothing marked: refused
  for (u32 k = 0; k < 7; ++k) script.push_back({kUpPad, 0});
  script.push_back({kRightPad, 0});  // back on entry 0
  script.push_back({0, kCirclePad});
  for (const auto& s : answer(true)) script.push_back(s);
  run_script(kParts, script);
  const std::vector<u32> sounds = logged(kTagSound);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), kRefused), 1);
  EXPECT_EQ(count_in(0), 1u);
  EXPECT_EQ(count_in(1), 2u);
}

TEST_F(GearShopSell, APartOnlyGearsCarryIsNotListedAndTheirRecordsStayWhenItsUnitsSell) {
  // Gear 1 carries accessories 20 and 21; only 20 is in the inventory.
  set_byte(kGearsAt + kGearBytes * 1 + 9, 20), set_byte(kGearsAt + kGearBytes * 1 + 10, 21);
  slot(4, 20, 2);
  record(kAccessories, 20, 1u << 1, 100);  // fits gear 1 only
  std::vector<u8> before(kGearBytes);
  for (u32 i = 0; i < kGearBytes; ++i) before[i] = static_cast<u8>(byte(kGearsAt + kGearBytes + i));
  set(kRenders, 0);
  std::vector<std::pair<u16, u16>> script = {{kRightPad, 0}, {kRightPad, 0}, {0, kCirclePad}};
  for (const auto& s : answer(true)) script.push_back(s);
  run_script(kAccessories, script);
  const std::vector<u32> names = row_names();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(std::count(names.begin(), names.end(), 21u), 0) << "21 has no slot";
  EXPECT_EQ(id_in(4), 0u);
  for (u32 i = 0; i < kGearBytes; ++i) EXPECT_EQ(byte(kGearsAt + kGearBytes + i), before[i]) << i;
  // The details: gear 1's member framed and marked as a holder, gear 4's neither.
  EXPECT_EQ(byte(details() + 18076), 1u);
  EXPECT_EQ(byte(details() + 18077), 0u);
  EXPECT_GT(byte(details() + 18089), 0u) << "a holder mark";
}

}  // namespace
}  // namespace gear_shop_screen_sell_test
}  // namespace gear_shop_screen_test

namespace gear_shop_screen_test {
namespace gear_shop_screen_sell_test {
namespace {

TEST_F(GearShopSell, TenMembersFrameAndMarkOnlyTheNinePortraitSlots) {
  std::initializer_list<u32> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  set_present(ten);
  for (const u32 c : ten) {
    set_byte(kCharactersAt + kCharacterBytes * c + kGearId, static_cast<u8>(c));
    set_byte(kGearsAt + kGearBytes * c + 9, 20);  // every gear carries the accessory
  }
  slot(0, 20, 1);
  record(kAccessories, 20, 0xFFFFFFFF, 100);                        // fits every gear
  run(kAccessories, {{kDownPad, 0}, {kUpPad, 0}, {0, kCrossPad}});  // the details again
  for (u32 k = 0; k < 9; ++k) EXPECT_EQ(byte(details() + 18076 + k), 1u) << "portrait " << k;
  EXPECT_EQ(byte(details() + 18085), 9u) << "the portrait count after the nine frames stays";
  EXPECT_EQ(byte(details() + 18089), 9u) << "one holder mark under each of the nine";
}

}  // namespace
}  // namespace gear_shop_screen_sell_test
}  // namespace gear_shop_screen_test
