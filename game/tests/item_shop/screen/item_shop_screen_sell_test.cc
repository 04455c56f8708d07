// The sell list on each source: a host model of its rules (the sellable entries in source
// order, quantities chosen by right and left up to what is owned, eight rows that scroll but
// never wrap, half prices, the gold capped at 9,999,999, sold-out positions emptied) against
// scripted sessions on several seeds; and its edge cases one by one.
#include <filesystem>
#include <random>

#include "item_shop_screen_fixture.h"
#include "qel_toolkit_testkit/golden.h"

namespace item_shop_screen_test {
namespace {

constexpr u32 kOpeningFrames = 13;  // the zoom's two frames and the portraits' eleven
// The member list is called with a fifth argument of 0 where the inventories pass 1, and its
// script needs only two idle frames before the first action.
constexpr u32 kMemberOpeningFrames = 2;
// The number of entries in the weapon, accessory and item arrays, indexed by category; ids and
// counts are separate arrays of this length.
constexpr u32 kCapacity[3] = {100, 200, 150};

// The question's frames: the notice's opening, the answer, the notice's closing and the
// markers' closing.
std::vector<u8> answer(bool yes) {
  // The script must match the question frame for frame: a yes takes 8 + 1 + 1 + 2 = 12 actions and
  // a no 11. One too few would let the next list action fall into the question.
  std::vector<u8> a(8, kNone);
  if (yes) a.push_back(kLeft);
  a.push_back(kCircle);
  a.insert(a.end(), 2, kNone);
  return a;
}

// The rules, from the source and the handled actions (each question answered in turn).
struct Model {
  // The source as it stood before the session, with index i naming the same entry in ids and
  // counts. The sale does not touch these; step() writes to the vectors it is given.
  std::vector<u8> ids, counts, categories;
  // When true, categories holds a single value that applies to every entry.
  bool uniform = true;
  std::function<u16(u8, u8)> unit;
  std::function<bool(u8)> never_sold;
  u32 gold = 0;

  struct Step {
    // yes matters only when the action raises a question, which needs something chosen.
    u8 action;
    bool yes = false;
  };
  // Parallel lists of the sellable entries in source order, indexed by first + row. For each,
  // remaining plus quantity stays equal to the count owned.
  std::vector<u8> sell_ids, remaining, quantities, sold_categories;
  s32 first = 0, row = 0;
  u32 total = 0;
  std::vector<u32> sounds;

  void build() {
    for (u32 i = 0; i < ids.size(); ++i) {
      const u8 c = uniform ? categories[0] : categories[i];
      // Free entries, empty counts and marked items are skipped and not compacted in the source,
      // so a list index is in general not a source index. The never-sold mark is asked for
      // category 2 alone.
      if (ids[i] == 0 || counts[i] == 0 || (c == 2 && never_sold(ids[i]))) continue;
      sell_ids.push_back(ids[i]), remaining.push_back(counts[i]), quantities.push_back(0);
      sold_categories.push_back(c);
    }
  }
  s32 n() const { return static_cast<s32>(sell_ids.size()); }
  // Returns whether the list goes on.
  bool step(const Step& s, std::vector<u8>& source_ids, std::vector<u8>& source_counts) {
    // The row can stand below the last entry of a short list, because down does not look at the
    // number of entries. Every use of p as an index therefore depends on listed.
    const s32 p = first + row;
    const bool listed = p < n();
    const u16 price = listed ? unit(sell_ids[p], sold_categories[p]) : unit(0, categories[0]);
    switch (s.action) {
      case kRight:
        // The total changes by one unit price with each quantity, so it remains the sum over all
        // rows and returns to 0 when everything is put back.
        if (listed && remaining[p] > 0) remaining[p]--, quantities[p]++, total += price;
        return true;
      case kLeft:
        if (listed && quantities[p] > 0) remaining[p]++, quantities[p]--, total -= price;
        return true;
      case kDown:
        if (row < 7) {
          row++;
        } else if (first + 1 <= n() - 8) {
          first++;
        }
        return true;
      case kUp:
        if (row > 0) {
          row--;
        } else if (first > 0) {
          first--;
        }
        return true;
      case kCircle:
        // With nothing chosen there is no question, so the script must hold no answer frames
        // either.
        if (total == 0) {
          sounds.push_back(4);
          return true;
        }
        sounds.push_back(2);
        sounds.push_back(2);  // the question's confirm
        // A no has made both confirm sounds but keeps the list open with its quantities and total
        // unchanged.
        if (!s.yes) return true;
        sounds.push_back(209);
        // The sum is formed in 32 bits and capped afterwards, so gold above the limit is lost and
        // not carried over.
        gold = std::min<u32>(gold + total, 9'999'999);
        // Each sold entry is taken from the first source position holding its id, not from the
        // position it was listed from. With an id at two positions, selling out the first sets its
        // id to 0, so the next entry's search then reaches the second.
        for (s32 q = 0; q < n(); ++q) {
          for (u32 j = 0; j < source_ids.size(); ++j) {
            if (source_ids[j] != sell_ids[q]) continue;
            source_counts[j] = static_cast<u8>(source_counts[j] - quantities[q]);
            if (source_counts[j] == 0) source_ids[j] = 0;
            break;
          }
        }
        return false;
      case kCross:
        // Leaving with nothing chosen is silent and asks nothing. Otherwise a yes discards the
        // choice and leaves, and a no goes on with the list.
        if (total == 0) return false;
        sounds.push_back(2);  // the discard question's confirm
        return !s.yes;
    }
    return true;
  }
};

class ItemShopSell : public ItemShopScreenTest {
 protected:
  void SetUp() override {
    ItemShopScreenTest::SetUp();
    set_present({0, 1, 2});
    // Every price is odd, so each half price is rounded down: weapon 41 costs 411 and sells for
    // 205. Items whose id is a multiple of 5 get flag 0x10, the mark that keeps them off the list.
    for (u32 id = 1; id < 256; ++id) {
      set_record(0, id, static_cast<u16>(id * 3), static_cast<u16>(10 * id + 1));
      set_record(1, id, static_cast<u16>(id * 5), static_cast<u16>(20 * id + 3));
      set_record(2, id, 0, static_cast<u16>(4 * id + 1), id % 5 == 0 ? 0x10 : 0x01);
    }
  }
  static u16 unit_price(u8 id, u8 category) {
    // Repeats the formulas of SetUp; a change to the prices there has to be made here too, or the
    // expected gold goes wrong.
    const u32 price = category == 0 ? 10 * id + 1 : category == 1 ? 20 * id + 3 : 4 * id + 1;
    return static_cast<u16>(id == 0 ? (category == 0 ? 0 : 0) : price / 2);
  }
  u32 ids_of(u8 category) const {
    return category == 0 ? kWeaponIds : category == 1 ? kAccessoryIds : kItemIds;
  }
  u32 counts_of(u8 category) const {
    return category == 0 ? kWeaponCounts : category == 1 ? kAccessoryCounts : kItemCounts;
  }
  void fill(u8 category, const std::vector<std::pair<u8, u8>>& entries) {
    // The whole capacity is cleared first, since sessions refill the same arrays and leftovers of
    // a longer inventory would be listed.
    for (u32 i = 0; i < kCapacity[category]; ++i) {
      set_byte(ids_of(category) + i, 0), set_byte(counts_of(category) + i, 0);
    }
    for (u32 i = 0; i < entries.size(); ++i) {
      set_byte(ids_of(category) + i, entries[i].first);
      set_byte(counts_of(category) + i, entries[i].second);
    }
  }
  std::vector<u8> source(u32 at, u32 n) const {
    return std::vector<u8>(memory + at, memory + at + n);
  }
  // Runs the list on an inventory with the handled actions after the opening.
  void run_inventory(u8 category, const std::vector<u8>& actions) {
    // The idle frames cover the opening, so that the first given action is also the first one the
    // list handles.
    std::vector<u8> s(kOpeningFrames, kNone);
    s.insert(s.end(), actions.begin(), actions.end());
    script(s);
    // The last argument 0 means one category for all entries. The place before it takes a list of
    // categories when that argument is 1, as in the member's test; here the counts' address merely
    // fills it.
    call(kSellList, {kCapacity[category], ids_of(category), counts_of(category), category, 1,
                     counts_of(category), 0});
  }
  u32 row_shown(u32 r) const { return byte(details + sd::kRowShown + r); }
  // A count renders its five places, the digits right-aligned after blanks, 8 pixels each.
  static constexpr u32 kCountPlaces = 5;
  // The width byte of the row's price label, 128 bytes per row. A rendered count is 5 places of 8
  // pixels, 40 in all, however many digits it has.
  u32 row_count_width(u32 r) const { return byte(details + sd::kRowPrices + 128 * r + 126); }
};

// The script of a session, built beside the model: a circle or cross with something chosen
// is followed by its question's frames.
struct Session {
  Model& model;
  // References to the test's own copies, so after the session they hold the source expected in
  // memory.
  std::vector<u8>& ids;
  std::vector<u8>& counts;
  std::vector<u8> actions;
  bool going = true;
  void add(u8 action, bool yes = false) {
    // Once the list has ended, further actions are dropped. Callers can therefore add closing
    // actions without knowing which one ends the session.
    if (!going) return;
    // This must agree with the model's own condition for a question, or the script and the rules
    // would drift apart by the length of an answer.
    const bool asks = (action == kCircle || action == kCross) && model.total != 0;
    actions.push_back(action);
    if (asks) {
      const std::vector<u8> a = answer(yes);
      actions.insert(actions.end(), a.begin(), a.end());
    }
    going = model.step({action, yes}, ids, counts);
  }
};

TEST_F(ItemShopSell, SessionsOnEachInventoryEndAsTheRulesSay) {
  u32 sales = 0;
  for (const u32 seed : {1u, 2u, 3u, 17u, 99u, 2024u}) {
    for (u8 category = 0; category < 3; ++category) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", category " << u32{category});
      // The three categories take three neighbouring values per seed, so no two of the 18 sessions
      // share a random sequence.
      std::mt19937 random(seed * 3 + category);
      std::vector<std::pair<u8, u8>> entries;
      // Up to 14 entries, so some lists can be longer than the eight rows and scroll.
      const u32 n = random() % 15;
      for (u32 k = 0; k < n; ++k) {
        // About a third of the ids and a quarter of the counts are 0, which puts free entries
        // between the sellable ones.
        const u8 id = static_cast<u8>(random() % 3 == 0 ? 0 : 1 + random() % 200);
        entries.push_back({id, static_cast<u8>(random() % 4 == 0 ? 0 : 1 + random() % 12)});
      }
      fill(category, entries);
      // A quarter of the sessions start 999 below the cap, so an ordinary sale can reach it.
      const u32 gold = random() % 4 == 0 ? 9'999'000 : random() % 100000;
      set(kGold, gold);
      Model m;
      m.ids = source(ids_of(category), kCapacity[category]);
      m.counts = source(counts_of(category), kCapacity[category]);
      m.categories = {category};
      m.unit = unit_price;
      m.never_sold = [](u8 id) { return id % 5 == 0; };
      m.gold = gold;
      m.build();
      std::vector<u8> ids = m.ids, counts = m.counts;
      Session session{m, ids, counts};
      for (u32 k = 0; k < 40; ++k) {
        // Right and down are listed twice, which makes sessions tend to choose things and move on
        // through the list.
        const u8 moves[6] = {kRight, kRight, kLeft, kDown, kDown, kUp};
        session.add(moves[random() % 6]);
      }
      // With nothing chosen this cross ends the session at once. Otherwise the no keeps the
      // choice, and the list ends in a sale at the second circle at the latest.
      session.add(kCross, false);
      session.add(kCircle, random() % 3 != 0);
      session.add(kCircle, true);
      session.add(kCross, true);
      session.add(kCross);
      const u32 before = probe();
      run_inventory(category, session.actions);
      // A plain leave keeps the list shown, so its panels are closed before the heap is compared
      // with the earlier probe.
      call(kHideDetails, {1, 0});
      EXPECT_EQ(word(kGold), m.gold);
      EXPECT_EQ(source(ids_of(category), kCapacity[category]), ids);
      EXPECT_EQ(source(counts_of(category), kCapacity[category]), counts);
      std::vector<u32> heard;
      // Other sounds of the list are left out because the model records only refusal, confirm and
      // sale.
      for (const u32 s : sounds()) {
        if (s == 2 || s == 4 || s == 209) heard.push_back(s);
      }
      EXPECT_EQ(heard, m.sounds);
      EXPECT_EQ(probe(), before) << "the heap is back to its layout";
      sales += m.gold != gold ? 1 : 0;
      // Stops at the first failing session, whose seed and category the trace names.
      if (HasFailure()) return;
    }
  }
  // Guards against a run in which the model and the game agree only because nothing is ever sold.
  EXPECT_GE(sales, 8u) << "most sessions sell something";
}

TEST_F(ItemShopSell, AnEmptySourceHidesEveryRowAndLeavesAtOnce) {
  // One entry has an id without a count, the other a count without an id; neither may be listed.
  fill(0, {{7, 0}, {0, 5}});
  set(kGold, 50);
  run_inventory(0, {kRight, kCircle, kCross});
  for (u32 r = 0; r < 8; ++r) EXPECT_EQ(row_shown(r), 0u) << r;
  EXPECT_EQ(byte(details + sd::kDescriptionShown), 0u);
  EXPECT_EQ(byte(details + sd::kSellLabelShown), 0u);
  EXPECT_EQ(byte(details + sd::kHolderCount), 0u);
  // Right chose nothing, so circle is refused with sound 4 and raises no question.
  EXPECT_EQ(sounds(), (std::vector<u32>{4}));
  EXPECT_EQ(frames(), kOpeningFrames + 3) << "cross left without a question";
  EXPECT_EQ(word(kGold), 50u);
  EXPECT_EQ(flag(fb::kPanelShown + 2), 1u) << "a plain leave keeps the list shown";
}

TEST_F(ItemShopSell, ItemsMarkedNeverSoldAreNotListed) {
  fill(2, {{10, 3}, {11, 2}, {15, 1}, {12, 4}});  // 10 and 15 carry the mark
  run_inventory(2, {kCross});
  // Items 11 and 12 move up into rows 0 and 1, leaving no gap where 10 and 15 stood.
  EXPECT_EQ(row_shown(0), 1u);
  EXPECT_EQ(row_shown(1), 1u);
  EXPECT_EQ(row_shown(2), 0u);
  EXPECT_EQ(row_count_width(0), 8 * kCountPlaces) << "the first row shows item 11's count";
}

TEST_F(ItemShopSell, EightEntriesNeverScrollAndUpFromTheTopDoesNotWrap) {
  std::vector<std::pair<u8, u8>> eight;
  for (u8 k = 0; k < 8; ++k) eight.push_back({static_cast<u8>(41 + k), 1});
  fill(0, eight);
  // Down eleven times: the cursor stops on row 7, the page stays; up from the top stays there.
  std::vector<u8> actions(11, kDown);
  actions.push_back(kRight);  // entry 48 on row 7
  actions.insert(actions.end(), 9, kUp);
  actions.push_back(kRight);  // entry 41 on row 0
  actions.push_back(kCircle);
  const std::vector<u8> yes = answer(true);
  actions.insert(actions.end(), yes.begin(), yes.end());
  set(kGold, 0);
  run_inventory(0, actions);
  // 481 / 2 = 240 and 411 / 2 = 205, so 445. The sum also proves that the cursor stood on rows 7
  // and 0 when right was pressed.
  EXPECT_EQ(word(kGold), u32{unit_price(48, 0)} + unit_price(41, 0));
  EXPECT_EQ(byte(kWeaponIds + 0), 0u) << "41 sold out";
  EXPECT_EQ(byte(kWeaponIds + 7), 0u) << "48 sold out";
  // The neighbour keeps its position: selling out leaves a hole and does not close up the
  // inventory.
  EXPECT_EQ(byte(kWeaponIds + 1), 42u);
  const u32 bar = word(state + ms::kScrollBar);
  EXPECT_EQ(vy(bar + 80, 0), 50) << "a thumb over the whole track";
  EXPECT_EQ(vy(bar + 80, 3), 150);
}

TEST_F(ItemShopSell, ARowPastTheLastEntryTakesNoQuantity) {
  fill(0, {{41, 2}, {42, 2}});
  // Three downs on two entries put the cursor on row 3, past the list. The rights add nothing, so
  // circle is refused and cross leaves without asking.
  run_inventory(0, {kDown, kDown, kDown, kRight, kRight, kCircle, kCross});
  EXPECT_EQ(byte(details + sd::kDescriptionShown), 0u) << "the details of id 0";
  EXPECT_EQ(sounds(), (std::vector<u32>{4}));
  EXPECT_EQ(byte(kWeaponCounts + 0), 2u);
}

TEST_F(ItemShopSell, TheWholeStockShowsZeroLeftAndSellingItEmptiesThePosition) {
  fill(1, {{130, 9}, {131, 12}});
  std::vector<u8> actions(10, kRight);  // nine of 130, the tenth refused
  actions.push_back(kDown);
  actions.insert(actions.end(), 10, kRight);
  set(kGold, 1000);
  // Before the sale: look at the rows with the quantities chosen.
  std::vector<u8> look = actions;
  // The cross comes with 19 pieces chosen, so it raises the discard question, and the no that
  // follows must leave all of them for the sale.
  look.push_back(kCross);
  const std::vector<u8> keep = answer(false);
  look.insert(look.end(), keep.begin(), keep.end());
  look.push_back(kCircle);
  const std::vector<u8> yes = answer(true);
  look.insert(look.end(), yes.begin(), yes.end());
  run_inventory(1, look);
  // 9 at 1301 and 10 at 1311 make 24,819, so the gold ends at 25,819.
  EXPECT_EQ(word(kGold), 1000u + 9 * unit_price(130, 1) + 10 * unit_price(131, 1))
      << "answer 0 to the discard question kept every quantity";
  EXPECT_EQ(byte(kAccessoryIds + 0), 0u);
  EXPECT_EQ(byte(kAccessoryCounts + 0), 0u);
  EXPECT_EQ(byte(kAccessoryIds + 1), 131u);
  EXPECT_EQ(byte(kAccessoryCounts + 1), 2u);
  // Row 0 chose 9: the mark and one digit; row 1 chose 10: the mark, tens and units.
  EXPECT_EQ(byte(details + sd::kCartCounts + 0), 2u);
  EXPECT_EQ(byte(details + sd::kCartCounts + 1), 3u);
  // Row 1 starts 320 bytes in, and its tens are the second place, 80 bytes further, after the
  // mark. The buffer byte of row 1 picks the half to read.
  const u32 tens = details + sd::kCartDigits + 320 + 80 + 40 * byte(details + 18068 + 1);
  EXPECT_EQ(shalf(tens + 8), 188);
  EXPECT_EQ(row_count_width(0), 8 * kCountPlaces) << "row 0's count is rendered";
}

TEST_F(ItemShopSell, TheGoldAfterASaleIsCappedAtNineMillionAndMore) {
  fill(0, {{200, 50}});
  set(kGold, 9'999'990);
  std::vector<u8> actions(3, kRight);
  actions.push_back(kCircle);
  const std::vector<u8> yes = answer(true);
  actions.insert(actions.end(), yes.begin(), yes.end());
  run_inventory(0, actions);
  // Three at 2001 / 2 = 1000 would give 10,002,990. The cap takes the rest, yet all three pieces
  // leave the inventory.
  EXPECT_EQ(word(kGold), 9'999'999u);
  EXPECT_EQ(byte(kWeaponCounts), 47u);
}

// The game's data can put a record's entry in the last bytes of RAM: its mask and price read
// on from RAM's start, as the console reads them, in each category.
TEST_F(ItemShopSell, ARecordAcrossTheEndOfRamReadsOnFromTheStart) {
  constexpr u32 kRamEnd = 0x80200000, kId = 240;
  const u32 directory = word(state + ms::kTableDirectory);
  struct Category {
    u8 category;
    u32 directory_word, price_at;
  };
  // Each row gives the category, the directory word that points to its records, and the price's
  // offset inside a 16-byte record.
  for (const Category& c : {Category{0, 0, 4}, Category{1, 4, 2}, Category{2, 28, 2}}) {
    // The three distances cut the record at different places: 15 leaves only its last byte over
    // the end, price_at + 1 splits the price between its two bytes, and 1 leaves only the first
    // byte before the end.
    for (const u32 before_end : {15u, c.price_at + 1, 1u}) {
      SCOPED_TRACE(std::to_string(c.category) + ", " + std::to_string(before_end));
      const u32 entry = kRamEnd - before_end;
      set(directory + c.directory_word, entry - 16 * kId);
      // The directory points to record 0, so entry 240 lies 3840 bytes after it; the base is moved
      // back to put that entry at the end of RAM.
      set_mirrored(entry - 16 * kId, 0, 16);  // record 0, that free entries read
      set_mirrored(entry, 0, 16);
      set_mirrored(entry + c.price_at, 601, 2);
      if (c.category == 2) set_mirrored(entry + 6, 0x01, 1);
      fill(c.category, {{kId, 50}});
      set(kGold, 1000);
      std::vector<u8> actions(3, kRight);
      actions.push_back(kCircle);
      const std::vector<u8> yes = answer(true);
      actions.insert(actions.end(), yes.begin(), yes.end());
      run_inventory(c.category, actions);
      // The price 601 sells for 300, so three bring 900. A read that did not go on from RAM's
      // start would give another price.
      EXPECT_EQ(word(kGold), 1000u + 3 * 300);
      EXPECT_EQ(byte(counts_of(c.category)), 47u);
    }
  }
}

TEST_F(ItemShopSell, AMembersAccessoryLeavesThatMemberOnly) {
  const u32 list = kArguments + 0x500, counts = list + 8, categories = list + 16;
  // Unused places have id 0 but count 1, so the id alone must keep them off the list.
  for (u32 k = 0; k < 8; ++k) {
    set_byte(list + k, 0), set_byte(counts + k, 1), set_byte(categories + k, 0);
  }
  // Accessory 125 is also worn by character 2 and held four times in the inventory, giving the
  // sale two wrong places it could take the piece from.
  set_byte(list + 0, 121), set_byte(categories + 0, 1);
  set_byte(list + 1, 125), set_byte(categories + 1, 1);
  set_byte(character(1) + kAccessoriesAt + 0, 121);
  set_byte(character(1) + kAccessoriesAt + 2, 125);
  set_byte(character(2) + kAccessoriesAt + 0, 125);
  fill(1, {{125, 4}});
  set(kGold, 0);
  std::vector<u8> actions(kMemberOpeningFrames, kNone);
  actions.insert(actions.end(), {kDown, kRight, kCircle});
  const std::vector<u8> yes = answer(true);
  actions.insert(actions.end(), yes.begin(), yes.end());
  script(actions);
  // The last argument 1 makes the list read a category for each entry from the address before it.
  call(kSellList, {8, list, counts, 1, 0, categories, 1});
  EXPECT_EQ(word(kGold), u32{unit_price(125, 1)});
  EXPECT_EQ(byte(character(1) + kAccessoriesAt + 2), 0u);
  EXPECT_EQ(byte(character(1) + kAccessoriesAt + 0), 121u);
  EXPECT_EQ(byte(character(2) + kAccessoriesAt + 0), 125u) << "another member keeps it";
  EXPECT_EQ(byte(kAccessoryCounts), 4u) << "the inventory does not change";
  EXPECT_EQ(byte(list + 1), 125u) << "the member list is not written back";
}

TEST_F(ItemShopSell, TheEntryUnderTheCursorFramesWhoMayEquipItAndMarksWhoWearsIt) {
  fill(0, {{41, 1}});
  set_record(0, 41, 0b101, 500);  // characters 0 and 2 may equip it
  set_byte(character(2) + kWeaponsAt, 41);
  run_inventory(0, {kCross});
  // The mask 0b101 has bits 0 and 2 set, so frames 0 and 2 are shown and 1 is not.
  EXPECT_EQ(byte(details + sd::kFrameShown + 0), 1u);
  EXPECT_EQ(byte(details + sd::kFrameShown + 1), 0u);
  EXPECT_EQ(byte(details + sd::kFrameShown + 2), 1u);
  ASSERT_EQ(byte(details + sd::kHolderCount), 1u);
  const u32 mark = details + sd::kHolderMarks + 40 * byte(details + sd::kHolderBuffer);
  // The one holder's mark stands 14 right of portrait 2, the portrait of the character who wears
  // weapon 41.
  EXPECT_EQ(shalf(mark + 8), item_shop_widgets_test::kPortraitXs[2] + 14);
  EXPECT_EQ(shalf(mark + 10), 180);
  EXPECT_EQ(byte(details + sd::kDescriptionShown), 1u);
  EXPECT_EQ(flag(kPortraitsShown), 1u);
  const u32 price = details + sd::kSellLabel;
  EXPECT_EQ(shalf(price + 40 * byte(price + 125) + 8), 152) << "the price on the top bar";
  EXPECT_EQ(byte(price + 124), 1u) << "shown through the plane-1 palette";
}

}  // namespace
}  // namespace item_shop_screen_test

namespace item_shop_screen_test {
namespace {

// The sell list as a plain cancel leaves it, drawn by the shop's frame through the real GPU
// device: the picture equals the host's compositing of the frame's table, and its golden.
TEST_F(ItemShopSell, TheSellListsFrameComposesAsLaidOut) {
  std::vector<std::pair<u8, u8>> entries;
  // Eleven entries, three more than the rows, so the picture holds a full page of a list that can
  // scroll.
  for (u8 k = 0; k < 11; ++k) entries.push_back({static_cast<u8>(41 + k), static_cast<u8>(k + 1)});
  fill(0, entries);
  for (u32 id = 41; id < 52; ++id) set_record(0, id, 0, static_cast<u16>(100 * id));
  set_byte(character(1) + kWeaponsAt, 43);
  // Two downs reach weapon 43, the one character 1 wears. The right is undone by the left, so the
  // total is 0 again and cross leaves without a question that would cover the list.
  run_inventory(0, {kDown, kDown, kRight, kLeft, kCross});
  script({});
  call(kRunFrame);
  call(menu_widgets_test::kSceneShow);
  expect_picture();
  qel_toolkit::Frame f;
  f.width = menu_widgets_test::kWidth;
  f.height = menu_widgets_test::kHeight;
  f.rgba.resize(std::size_t{f.width} * f.height * 4);
  for (u32 y = 0; y < f.height; ++y) {
    for (u32 x = 0; x < f.width; ++x) {
      u8* out = &f.rgba[(std::size_t{y} * f.width + x) * 4];
      for (u32 i = 0; i < 3; ++i) {
        // Each colour has 5 bits, the lowest first. Repeating the top bits below fills the byte's
        // range, so 31 becomes 255 and 16 becomes 132.
        const u32 c = vram(x, y) >> (5 * i) & 31;
        out[i] = static_cast<u8>(c << 3 | c >> 2);
      }
      out[3] = 255;
    }
  }
  // Both tolerances are 0, so a single differing channel of one pixel fails the match.
  const auto matched = qel_toolkit_testkit::match_golden(
      f, std::filesystem::path(ITEM_SHOP_SCREEN_GOLDEN) / "item_shop_screen_sell_list.png",
      ITEM_SHOP_SCREEN_TEST_OUTPUT, {.channel = 0, .differing = 0});
  EXPECT_TRUE(matched.has_value()) << (matched ? "" : matched.error().message);
}

}  // namespace
}  // namespace item_shop_screen_test
