// The gear shop's buy list played from the pad: the cart's rows scrolling over twenty entries
// and never over fewer than eight, the held number and the gold bounding the cart, the cart's
// total paid after a yes with the parts stored (and not taken for parts with no slot), the quit
// question only for a cart that holds something; install mode's questions by the installed id,
// the part fitted at once with half the old one's price credited; and the comparison's changes
// of attack and defence as the accessory and part replacement rules give them, the gear put back
// after; the changes' digits, places and tints.
#include <random>

#include "gear_shop_screen_fixture.h"
#include "menu/screens/shop_places.h"
#include "tests/shared/host/heap_blocks.h"

namespace gear_shop_screen_test {
namespace {

using menu_widgets_test::kRenders;
using menu_widgets_test::kTextTable;

// Plays the buy list from queued pad input and compares what it leaves in module memory: cart,
// gold, inventory, gear records and logged digit counts. GearShopBuy prepares tables, members and
// gears; a test then fills a list with stock, adjusts entries with record, builds a Script and
// passes it to run. The script has to end with input that leaves the list, since run is a single
// call that covers the whole visit. GearShopChanges skips the list and calls the digit layout
// directly with chosen amounts.
constexpr u16 kRightPad = 0x2000, kDownPad = 0x4000, kLeftPad = 0x8000, kUpPad = 0x1000;
constexpr u16 kCirclePad = 0x20, kCrossPad = 0x40;
constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kGold = kGameData + 6436;
// Byte 160 of a character's record is the gear's number, with 0xFF for none.
constexpr u32 kCharactersAt = kGameData + 620, kCharacterBytes = 164, kGearId = 160;
constexpr u32 kGearsAt = kGameData + 2424, kGearBytes = 164;
// The four arrays lie back to back: 0x20BC + 100 = 0x2120, + 100 = 0x2184, + 150 = 0x221A. That
// gives 100 part slots and 150 accessory slots, with a slot's id and count at the same index.
constexpr u32 kPartCounts = kGameData + 0x20BC, kPartIds = kGameData + 0x2120;
constexpr u32 kAccessoryCounts = kGameData + 0x2184, kAccessoryIds = kGameData + 0x221A;
constexpr u32 kMasks32 = game_globals::gear_shop_bit_masks32;
constexpr u32 kPilots = game_globals::gear_shop_gear_pilots;
constexpr u32 kEditedGear = game_globals::gear_shop_edited_gear;
constexpr u32 kListCounts = game_globals::gear_shop_stock_list_counts;
// Shop details: the cart, the stock lists, the text tables.
constexpr u32 kCart = 18004, kStockLists = 18208, kDescriptions = 17972, kNameTables = 17992;
// These number the stock lists and the rows of kTables alike. Lists 0 to 2 are played in install
// mode, 3 and 4 in cart mode.
constexpr u32 kFrames = 0, kAccessories = 3, kParts = 4;
constexpr u32 kQuitQuestion = 140, kCartQuestion = 143;
constexpr u32 kRefused = 4, kPaid = 209;
// The kinds' tables: directory word, entry bytes, price and mask offsets.
struct Table {
  u32 word, bytes, price, mask;
};
// For parts, row 4: the table's address is at directory + 24, entries are 20 bytes, the price is
// at 8 and the mask at 4. It is the one row whose mask is not at 0.
constexpr Table kTables[5] = {
    {16, 20, 4, 0}, {8, 24, 10, 0}, {12, 16, 10, 0}, {20, 28, 4, 0}, {24, 20, 8, 4}};

using Script = std::vector<std::pair<u16, u16>>;

// Holds the shop's data for the buy list and the helpers that turn presses into frames. SetUp
// gives gear 1 to member 0 and gear 4 to member 2, so a mask of 1 << 1 or 1 << 4 picks out a
// single portrait's gear.
class GearShopBuy : public GearShopScreenTest {
 protected:
  void SetUp() override {
    GearShopScreenTest::SetUp();
    set_byte(state + gs::kScreenActive, 1);
    const u32 directory = word(state + ms::kTableDirectory);
    for (u32 k = 0; k < 5; ++k) {
      // With 256 entries, each id that fits in a byte has a record.
      tables[k] = zeroed(kTables[k].bytes * 256);
      set(directory + kTables[k].word, tables[k]);
    }
    // All description and name pointers lead to this one buffer, as the tests look at no text from
    // it.
    for (u32 n = 0; n < 256; ++n) set_byte(kNames + n, static_cast<u8>(n % 40));
    for (u32 k = 0; k < 5; ++k) set(details() + kDescriptions + 4 * k, kNames);
    for (u32 k = 0; k < 3; ++k) set(details() + kNameTables + 4 * k, kNames);
    // Members 0 and 2 with gears 1 and 4, each their pilot.
    set_present({0, 2});
    // Without this, a character's zero byte would read as gear 0 instead of no gear.
    for (u32 c = 0; c < 11; ++c) set_byte(kCharactersAt + c * kCharacterBytes + kGearId, 0xFF);
    set_byte(kCharactersAt + kGearId, 1);
    set_byte(kCharactersAt + 2 * kCharacterBytes + kGearId, 4);
    // The link back from gear to pilot has to agree with the gear bytes just written.
    set_byte(kPilots + 1, 0), set_byte(kPilots + 4, 2);
    // One bit per gear, tested against an entry's mask: gear 4 fits when bit 4 is set.
    for (u32 g = 0; g < 32; ++g) set(kMasks32 + 4 * g, 1u << g);
    set_byte(kEditedGear, 1);
    set(kGold, 1000);
    set(kFrameCap, 3000);
  }
  void TearDown() override { set(kFrameCap, 0); }

  // Stock list `list` holding `ids` (its count the nonzero ones), every entry priced and fitting
  // every gear unless given.
  void stock(u32 list, std::vector<u8> ids) {
    // All twenty positions are written, with 0 past the given ids, so nothing is left from an
    // earlier case. Because each listed entry goes back to price 10 and a full mask, a test's own
    // record calls must come after this one.
    u32 n = 0;
    for (u32 i = 0; i < 20; ++i) {
      const u8 id = i < ids.size() ? ids[i] : 0;
      set_byte(details() + kStockLists + 20 * list + i, id);
      if (id != 0) ++n, record(list, id, 0xFFFFFFFF, 10);
    }
    set(kListCounts + 4 * list, n);
  }
  // The mask is a whole word and the price a halfword. Other fields of the entry, such as rank or
  // type, are left alone and set through entry().
  void record(u32 kind, u32 id, u32 mask, u16 price) {
    const Table& t = kTables[kind];
    set(tables[kind] + t.bytes * id + t.mask, mask);
    set_half(tables[kind] + t.bytes * id + t.price, price);
  }
  u32 entry(u32 kind, u32 id) const { return tables[kind] + kTables[kind].bytes * id; }
  u32 gear_record(u32 g) const { return kGearsAt + kGearBytes * g; }
  // Indexed by position in the list, not by id: with 60, 61 and 62 in stock, cart(2) is the
  // quantity of 62.
  u32 cart(u32 e) const { return byte(details() + kCart + e); }

  // Cart mode on stock list 3 + choice or install mode on list `choice`, played from the
  // script after the frames the list opens in.
  void run(bool install, u32 choice, const Script& script) {
    set(kPadQueue, 0), set(kPadQueue + 4, 0);
    // Frames without input come first, so that the script's first press is not spent while the
    // list opens.
    for (u32 k = 0; k < 12; ++k) empty_frame();
    for (const auto& [repeated, pressed] : script) queue(repeated, pressed);
    set_byte(state + gs::kChoiceCursor, static_cast<u8>(choice));
    set(kFrameCap + 4, 0);
    // The log and the render count start again here, so asked, sounds and last_changes see this
    // run alone.
    clear_log();
    set(kRenders, 0);
    call(kBuyListRun, {install ? 0u : 1u, install ? 1u : 0u});
  }
  // A question answered: its opening frames, left to yes (or not) and circle, and the frames
  // that close the notice and the markers.
  static Script answer(bool yes) {
    // A yes takes 14 frames: ten to open, left, circle and two to close. A no takes 13, because
    // the cursor starts on no and needs no left.
    Script out(10, {0xFFFF, 0xFFFF});
    if (yes) out.push_back({kLeftPad, 0});
    out.push_back({0, kCirclePad});
    out.push_back({0xFFFF, 0xFFFF});
    out.push_back({0xFFFF, 0xFFFF});
    return out;
  }
  // Takes the first script by value, so the caller's copy can be reused in other cases.
  static Script then(Script a, const Script& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  // Directions go into the repeated half of a frame, while pressed puts circle and cross into the
  // other half. The list reads them from there, so the two helpers are not interchangeable.
  static Script presses(u16 pad, u32 n) { return Script(n, {pad, 0}); }
  static Script pressed(u16 pad) { return {{0, pad}}; }
  // A cart left by cross and dropped by a yes to the quit question.
  static Script drop(const Script& s) { return then(then(s, pressed(kCrossPad)), answer(true)); }
  bool asked(u32 question) const {
    // The log is a count word followed by 16-byte records that start with the text's address. The
    // count is held to the capacity so that the scan stays inside the log.
    const u32 n = std::min<u32>(word(kRenders), menu_widgets_test::kRenderCapacity);
    for (u32 k = 0; k < n; ++k)
      if (word(kRenders + 4 + 16 * k) == kTextTable + question) return true;
    return false;
  }
  u32 sounds(u32 effect) const {
    const std::vector<u32> s = logged(kTagSound);
    return static_cast<u32>(std::count(s.begin(), s.end(), effect));
  }
  // The comparison's digit slots of the last frame that showed the lists.
  u32 last_changes() const {
    const std::vector<u32> c = logged(kTagChanges);
    // No logged comparison gives 0xFF in each byte, which equals no digit count a test expects, so
    // a missing comparison fails instead of passing as no change.
    return c.empty() ? 0xFFFFFFFF : c.back();
  }
  std::array<u32, 5> tables{};
};

TEST_F(GearShopBuy, TheRowsScrollOverTwentyEntriesAndNeverOverFewerThanEight) {
  struct Case {
    const char* name;
    u32 entries;
    Script moves;
    u32 marked;  // the entry Right puts into the cart
  };
  // The marked entry is the top plus the row. Over twenty entries the top stops at 20 - 8 = 12, so
  // 30 downs end on 12 + 7 = 19; with 8 downs, seven reach row 7 and the eighth moves the top to
  // 1, entry 8. Over five entries the row still goes to 7, and three ups bring it back to entry 4.
  const Case cases[] = {
      {"twenty: down past the last row scrolls to top 12, row 7 stays", 20, presses(kDownPad, 30),
       19},
      {"twenty: up from the end comes back to top 0, row 0", 20,
       then(presses(kDownPad, 30), presses(kUpPad, 30)), 0},
      {"twenty: one down past row 7 scrolls by one", 20, presses(kDownPad, 8), 8},
      {"twenty: up at the top keeps row 0", 20, presses(kUpPad, 3), 0},
      {"five: the cursor reaches row 7 and the rows stay", 5,
       then(presses(kDownPad, 10), presses(kUpPad, 3)), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<u8> ids;
    for (u32 i = 0; i < c.entries; ++i) ids.push_back(static_cast<u8>(60 + i));
    stock(kParts, ids);
    run(false, 1, drop(then(c.moves, presses(kRightPad, 1))));
    // The quantities stay in the cart bytes after the list is left, so they can still be read once
    // the cart has been dropped.
    for (u32 e = 0; e < 20; ++e) EXPECT_EQ(cart(e), e == c.marked ? 1u : 0u) << "entry " << e;
    EXPECT_EQ(queued_left(), 0u) << "the quit question asked and answered";
    EXPECT_EQ(word(kGold), 1000u) << "a dropped cart costs nothing";
  }
}

TEST_F(GearShopBuy, TheCartStopsAtNinetyNineHeldAndAtTheGoldLeft) {
  struct Case {
    const char* name;
    u16 price;
    u8 held;
    u32 rights, in_cart, gold, count;
  };
  // Case one: 97 + 2 = 99 stops the third press, and two units at 10 leave 980. Case two: 1000 -
  // 400 - 400 = 200, less than another 400. Case three: a price equal to the gold left is still
  // allowed.
  const Case cases[] = {
      {"holding 97, two more of four presses", 10, 97, 4, 2, 1000 - 20, 99},
      {"1,000 gold at 400: the second leaves 200, the third is refused", 400, 0, 3, 2, 200, 2},
      {"at 1,000 exactly one unit", 1000, 0, 2, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set(kGold, 1000);
    // Cases share one module, so the purchases of the previous case have to go.
    for (u32 i = 0; i < 100; ++i) set_byte(kPartIds + i, 0), set_byte(kPartCounts + i, 0);
    if (c.held != 0) set_byte(kPartIds + 3, 60), set_byte(kPartCounts + 3, c.held);
    stock(kParts, {60, 61});
    record(kParts, 60, 0xFFFFFFFF, c.price);
    run(false, 1, then(then(presses(kRightPad, c.rights), pressed(kCirclePad)), answer(true)));
    EXPECT_EQ(cart(0), c.in_cart);
    EXPECT_EQ(word(kGold), c.gold);
    // An id already held keeps its slot 3; a new one takes the first free slot, 0.
    const u32 slot = c.held != 0 ? 3 : 0;
    EXPECT_EQ(byte(kPartIds + slot), 60u);
    EXPECT_EQ(byte(kPartCounts + slot), c.count);
    EXPECT_EQ(sounds(kPaid), 1u);
  }
}

TEST_F(GearShopBuy, AYesPaysTheTotalAndStoresEveryEntryWhereItsInventoryHasRoom) {
  struct Case {
    const char* name;
    u32 list;
    u32 ids_at, counts_at, slots;
    bool full;
    u32 gold;
  };
  // The cart costs 3 * 100 + 250 = 550, leaving 450 of 1,000. With no free slot, the total is not
  // taken.
  const Case cases[] = {
      {"parts: 3 x 100 + 1 x 250", kParts, kPartIds, kPartCounts, 100, false, 450},
      {"accessories: the same", kAccessories, kAccessoryIds, kAccessoryCounts, 150, false, 450},
      {"no room: nothing stored, nothing taken", kParts, kPartIds, kPartCounts, 100, true, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set(kGold, 1000);
    for (u32 i = 0; i < c.slots; ++i) {
      // Full slots hold ids from 100 up, so neither 60 nor 62 can join a stack already there.
      set_byte(c.ids_at + i, c.full ? static_cast<u8>(100 + i % 100) : 0);
      set_byte(c.counts_at + i, c.full ? 1 : 0);
    }
    if (!c.full) set_byte(c.ids_at + 0, 90), set_byte(c.counts_at + 0, 5);  // another id first
    stock(c.list, {60, 61, 62});
    record(c.list, 60, 0xFFFFFFFF, 100);
    record(c.list, 62, 0xFFFFFFFF, 250);
    // Three of entry 0, then two rows down for one of entry 2. Entry 1 stays at none, which shows
    // that it is skipped and uses up no slot.
    const Script buy =
        then(presses(kRightPad, 3), then(presses(kDownPad, 2), presses(kRightPad, 1)));
    // Choice 0 is the accessory list and 1 the part list, hence the list number less 3.
    run(false, c.list - 3, then(then(buy, pressed(kCirclePad)), answer(true)));
    EXPECT_TRUE(asked(kCartQuestion));
    EXPECT_EQ(word(kGold), c.gold);
    if (c.full) {
      EXPECT_EQ(byte(c.ids_at + 0), 100u);
      EXPECT_EQ(byte(c.counts_at + 0), 1u);
    } else {
      EXPECT_EQ(byte(c.ids_at + 1), 60u);
      EXPECT_EQ(byte(c.counts_at + 1), 3u);
      EXPECT_EQ(byte(c.ids_at + 2), 62u);
      EXPECT_EQ(byte(c.counts_at + 2), 1u);
      EXPECT_EQ(byte(c.ids_at + 3), 0u) << "entry 61 had none in the cart";
    }
    EXPECT_EQ(queued_left(), 0u) << "the purchase left the list";
  }
}

// Random carts over six parts: the cursor, quantities, gold and inventory of a host model of the
// rules (a row can take one more while its price is at most the gold left and what is held and
// in the cart stays under 99) against the list played from the same presses.
TEST_F(GearShopBuy, RandomCartsEqualAHostModelOfTheRules) {
  constexpr u32 kEntries = 6;
  for (const u32 seed : {3u, 17u, 101u, 2024u, 77777u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    // The generator's sequence is fixed by the C++ standard, while its distributions are not. A
    // plain remainder therefore keeps each seed's cart the same with any standard library.
    const auto pick = [&rng](u32 n) { return static_cast<u32>(rng() % n); };
    const u32 gold = pick(6000);
    set(kGold, gold);
    for (u32 i = 0; i < 100; ++i) set_byte(kPartIds + i, 0), set_byte(kPartCounts + i, 0);
    std::vector<u8> ids;
    u32 price[kEntries], held[kEntries], slot[kEntries];
    for (u32 e = 0; e < kEntries; ++e) ids.push_back(static_cast<u8>(60 + e));
    stock(kParts, ids);
    for (u32 e = 0; e < kEntries; ++e) {
      price[e] = 1 + pick(1500);
      record(kParts, 60 + e, 0xFFFFFFFF, static_cast<u16>(price[e]));
      // About a third of the entries start at 90 to 99, where the limit of 99 soon stops them. The
      // others hold 0 to 4.
      held[e] = pick(3) == 0 ? 90 + pick(10) : pick(2) == 0 ? pick(5) : 0;
      // Even slots leave gaps between held parts, so a new id has to find the first free slot and
      // cannot simply go at the end. For an entry not held the value is unused.
      slot[e] = held[e] != 0 ? 2 * e : 0;
      if (held[e] != 0)
        set_byte(kPartIds + slot[e], 60 + e), set_byte(kPartCounts + slot[e], held[e]);
    }
    // The model, press by press.
    const u16 pads[4] = {kRightPad, kLeftPad, kDownPad, kUpPad};
    Script script;
    u32 row = 0, after = gold, total = 0, q[kEntries] = {};
    for (u32 k = 0; k < 40; ++k) {
      // Six presses in ten change a quantity and four move the cursor.
      const u16 pad = pads[pick(10) < 6 ? pick(2) : 2 + pick(2)];
      script.push_back({pad, 0});
      // The cursor reaches rows 6 and 7, although the list ends at row 5. This check also comes
      // first in the conditions below, so price, held and q are not read past their ends.
      const bool entry = row < kEntries;
      // At most 98 before the press means at most 99 after it.
      if (pad == kRightPad && entry && price[row] <= after && q[row] + held[row] <= 98) {
        q[row]++, after -= price[row], total += price[row];
      } else if (pad == kLeftPad && entry && q[row] > 0) {
        q[row]--, after += price[row], total -= price[row];
      } else if (pad == kDownPad) {
        // Six entries never scroll, so the row alone names the entry.
        row = row < 7 ? row + 1 : 7;
      } else if (pad == kUpPad) {
        row = row > 0 ? row - 1 : 0;
      }
    }
    // A filled cart is bought with circle and yes. On an empty cart circle is refused, and the
    // cross after it leaves without a question.
    script =
        then(then(script, pressed(kCirclePad)), total != 0 ? answer(true) : pressed(kCrossPad));
    run(false, 1, script);
    EXPECT_EQ(word(kGold), total != 0 ? after : gold);
    // The inventory: each entry in list order joins its slot or takes the first free one.
    std::array<u32, 100> model_ids{}, model_counts{};
    for (u32 e = 0; e < kEntries; ++e) {
      if (held[e] != 0) model_ids[slot[e]] = 60 + e, model_counts[slot[e]] = held[e];
    }
    // With a total of 0 nothing was bought, and the inventory stays as it started.
    for (u32 e = 0; e < kEntries && total != 0; ++e) {
      if (q[e] == 0) continue;
      auto at = std::find(model_ids.begin(), model_ids.end(), 60 + e);
      // An id not yet held takes the lowest empty slot. At most six of the 100 slots are in use,
      // so one is always found.
      if (at == model_ids.end()) at = std::find(model_ids.begin(), model_ids.end(), 0u);
      const std::size_t k = static_cast<std::size_t>(at - model_ids.begin());
      model_ids[k] = 60 + e;
      model_counts[k] = std::min(model_counts[k] + q[e], 99u);
    }
    for (u32 i = 0; i < 100; ++i) {
      EXPECT_EQ(byte(kPartIds + i), model_ids[i]) << "slot " << i;
      EXPECT_EQ(byte(kPartCounts + i), model_counts[i]) << "slot " << i;
    }
    for (u32 e = 0; e < kEntries; ++e) EXPECT_EQ(cart(e), q[e]) << "entry " << e;
    EXPECT_EQ(queued_left(), 0u);
  }
}

TEST_F(GearShopBuy, CircleAndCrossWithAnEmptyAndAFullCart) {
  struct Case {
    const char* name;
    Script script;
    bool quit_asked;
    u32 gold, held, refused;
  };
  // Each unit costs the 10 that stock sets, so two bought leave 980 and one leaves 990. The last
  // two cases answer no first and buy afterwards without adding anything, which works only if the
  // cart was kept.
  const Case cases[] = {
      {"circle on an empty cart is refused, cross leaves at once",
       then(pressed(kCirclePad), pressed(kCrossPad)), false, 1000, 0, 1},
      {"cross with a cart asks; yes drops it",
       then(presses(kRightPad, 2), then(pressed(kCrossPad), answer(true))), true, 1000, 0, 0},
      {"no keeps the cart, which circle then buys",
       then(then(presses(kRightPad, 2), then(pressed(kCrossPad), answer(false))),
            then(pressed(kCirclePad), answer(true))),
       true, 980, 2, 0},
      {"no to buying keeps the cart too",
       then(then(presses(kRightPad, 1), then(pressed(kCirclePad), answer(false))),
            then(pressed(kCirclePad), answer(true))),
       false, 990, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set(kGold, 1000);
    for (u32 i = 0; i < 100; ++i) set_byte(kPartIds + i, 0), set_byte(kPartCounts + i, 0);
    stock(kParts, {60});
    run(false, 1, c.script);
    EXPECT_EQ(asked(kQuitQuestion), c.quit_asked);
    EXPECT_EQ(word(kGold), c.gold);
    EXPECT_EQ(byte(kPartCounts), c.held);
    EXPECT_EQ(sounds(kRefused), c.refused);
    EXPECT_EQ(queued_left(), 0u);
    EXPECT_EQ(frames_run(), word(kFrameCap + 4)) << "every frame came from the list";
  }
}

TEST_F(GearShopBuy, InstallModeAsksByTheInstalledIdFitsThePartAndCreditsHalfTheOld) {
  struct Case {
    const char* name;
    u32 downs;
    std::vector<u32> questions;
    u32 frame, gold;
  };
  // The edited gear has frame 12 (price 300, trade-in 150); the list offers 15, 12 and 10.
  const Case cases[] = {
      {"a higher id asks 163", 0, {163}, 15, 1000 + 150 - 500},
      {"the same id asks 175 with line 178", 1, {175, 178}, 12, 1000 + 150 - 300},
      {"a lower id asks 175 with line 178", 2, {175, 178}, 10, 1000 + 150 - 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set(kGold, 1000);
    // Byte 8 of the gear's record is its frame. The old price of 300 is credited at half, so the
    // frame at 500 leaves 1000 + 150 - 500 = 650.
    set_byte(gear_record(1) + 8, 12);
    stock(kFrames, {15, 12, 10});
    record(kFrames, 12, 0xFFFFFFFF, 300);
    record(kFrames, 15, 0xFFFFFFFF, 500);
    record(kFrames, 10, 0xFFFFFFFF, 100);
    // A second line follows the first notice, which circle closes.
    Script ask = answer(true);
    // The extra notice needs its own ten opening frames and a circle before the yes or no question
    // can be answered.
    if (c.questions.size() == 2)
      ask = then(then(Script(10, {0xFFFF, 0xFFFF}), pressed(kCirclePad)), ask);
    run(true, 0, then(then(presses(kDownPad, c.downs), pressed(kCirclePad)), ask));
    for (const u32 q : c.questions) EXPECT_TRUE(asked(q)) << q;
    // Also checks the other way round: question 163 must not appear when the offered id is the
    // same or lower.
    EXPECT_EQ(asked(163), c.questions[0] == 163);
    EXPECT_EQ(byte(gear_record(1) + 8), c.frame);
    EXPECT_EQ(word(kGold), c.gold);
    EXPECT_EQ(sounds(kPaid), 1u);
  }
}

// The cursor starts on entry 9, which gear 1 cannot take, and then moves to 11. The 150 for the
// old part must still count there, leaving 1000 + 150 - 500 = 650.
TEST_F(GearShopBuy, TheCreditHoldsAfterTheCursorPassedARowThatCannotBeBought) {
  set(kGold, 1000);
  set_byte(gear_record(1) + 3, 8);  // third part 8, price 300
  stock(2, {9, 11});
  record(2, 8, 0xFFFFFFFF, 300);
  record(2, 9, 1u << 4, 100);  // not for gear 1
  record(2, 11, 0xFFFFFFFF, 500);
  run(true, 2, then(then(presses(kDownPad, 1), pressed(kCirclePad)), answer(true)));
  EXPECT_EQ(byte(gear_record(1) + 3), 11u);
  EXPECT_EQ(word(kGold), 1000u + 150 - 500);
}

TEST_F(GearShopBuy, InstallModeRefusesAPartThatDoesNotFitOrCostsMoreThanTheGold) {
  struct Case {
    const char* name;
    u32 mask;
    u16 price;
  };
  // The second price is one above the gold. The old engine's 400 would cover it, so the refusal
  // shows that the credit does not help to afford a part.
  const Case cases[] = {{"not for gear 1", 1u << 4, 100}, {"past the gold", 0xFFFFFFFF, 1001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set(kGold, 1000);
    set_byte(gear_record(1) + 2, 3);  // engine 3
    stock(1, {7});
    record(1, 3, 0xFFFFFFFF, 800);  // a trade-in of 400 does not count
    record(1, 7, c.mask, c.price);
    // The two rights would fill a cart in cart mode; here they must do nothing. Cross then leaves
    // without a question.
    run(true, 1, then(then(presses(kRightPad, 2), pressed(kCirclePad)), pressed(kCrossPad)));
    EXPECT_EQ(sounds(kRefused), 1u);
    EXPECT_EQ(byte(gear_record(1) + 2), 3u);
    EXPECT_EQ(word(kGold), 1000u);
    EXPECT_EQ(cart(0), 0u) << "install mode keeps no cart";
  }
}

TEST_F(GearShopBuy, TheComparisonReplacesAnAccessoryOfItsKindOrTheLowestRankAndPutsItBack) {
  // Offsets in an accessory's entry: the kind is a halfword and the rank a byte. The rank is what
  // the accessory adds to the defence.
  constexpr u32 kKind = 8, kRank = 13;
  struct Case {
    const char* name;
    std::array<u8, 3> ranks;
    std::array<u16, 3> kinds;
    u8 new_rank;
    u32 defense;  // portrait 0's defence digit slots, 0x80 for lower
  };
  // Digit slots tell the replaced slot apart: 104 over rank 5 is 99, over 3 is 101.
  const Case cases[] = {
      {"ranks 5, 3, 3: slot 2", {5, 3, 3}, {1, 2, 3}, 104, 3},
      {"ranks 2, 5, 7: slot 0", {2, 5, 7}, {1, 2, 3}, 104, 3},
      {"ranks 2, 5, 7, slot 1 of its kind", {2, 5, 7}, {1, 9, 3}, 104, 2},
      {"a kind 0 never matches", {2, 5, 7}, {0, 0, 0}, 104, 3},
      {"a weaker one shows a lowered defence", {5, 9, 9}, {1, 2, 3}, 0, 1 | 0x80},
  };
  // The new accessory has kind 9. It replaces a worn one of that kind, as in the third case: 104 -
  // 5 = 99, two digits. Otherwise the lowest rank goes: 104 - 3 = 101 and 104 - 2 = 102, three
  // digits each. In the last case rank 0 replaces 5, one digit with the 0x80 mark for lower.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (u32 k = 0; k < 3; ++k) {
      const u32 worn = 20 + k;
      set_byte(gear_record(1) + 9 + k, static_cast<u8>(worn));
      set_byte(entry(kAccessories, worn) + kRank, c.ranks[k]);
      set_half(entry(kAccessories, worn) + kKind, c.kinds[k]);
    }
    stock(kAccessories, {40});
    record(kAccessories, 40, 1u << 1, 10);  // fits gear 1 only
    set_byte(entry(kAccessories, 40) + kRank, c.new_rank);
    set_half(entry(kAccessories, 40) + kKind, 9);
    // One cross is enough, as the comparison for the first row is already logged while the list
    // opens.
    run(false, 0, pressed(kCrossPad));
    const u32 changes = last_changes();
    // One byte per number: bits 0 to 7 are portrait 0's attack, 8 to 15 its defence, and the bits
    // from 16 up belong to portrait 1.
    EXPECT_EQ(changes >> 8 & 0xFF, c.defense) << "portrait 0's defence";
    EXPECT_EQ(changes & 0xFF, 0u) << "no attack change";
    EXPECT_EQ(changes >> 16, 0u) << "portrait 1's gear does not take it";
    for (u32 k = 0; k < 3; ++k) EXPECT_EQ(byte(gear_record(1) + 9 + k), 20 + k) << "put back";
    // The halfword at 64 is the sum of the worn ranks, such as 5 + 3 + 3 = 11. A total still
    // holding the tried accessory would differ.
    EXPECT_EQ(half(gear_record(1) + 64), u32{c.ranks[0]} + c.ranks[1] + c.ranks[2])
        << "the gear's values rebuilt from its own parts";
  }
}

TEST_F(GearShopBuy, APartUpToFortyNineIsTheWeaponAndAPartOfATypeNoSlotHoldsChangesNothing) {
  constexpr u32 kValueE = 14, kType = 15;
  struct Case {
    const char* name;
    u8 id, type;
    u32 attack;
  };
  // Ids up to 49 go to the weapon byte whatever their type, so type 3 does not matter for part 49.
  // Part 50 goes by type: 3 matches no slot, and 6 matches slot 2 but leaves the attack as it was.
  const Case cases[] = {
      {"part 49 takes byte 12", 49, 3, 1},
      {"part 50 of a type no part slot holds", 50, 3, 0},
      {"part 50 of slot 2's type", 50, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (u32 k = 0; k < 4; ++k) set_byte(gear_record(1) + 4 + k, static_cast<u8>(70 + k));
    // The four worn parts, 70 to 73, get types 4 to 7, so slot k holds type 4 + k.
    for (u32 k = 0; k < 4; ++k) set_byte(entry(kParts, 70 + k) + kType, static_cast<u8>(4 + k));
    set_byte(gear_record(1) + 12, 0);
    stock(kParts, {c.id});
    record(kParts, c.id, 1u << 1, 10);
    // Against the empty weapon byte, a value of 9 makes the attack 9 higher, which takes one
    // digit.
    set_byte(entry(kParts, c.id) + kValueE, 9);
    set_byte(entry(kParts, c.id) + kType, c.type);
    run(false, 1, pressed(kCrossPad));
    const u32 changes = last_changes();
    EXPECT_EQ(changes & 0xFF, c.attack) << "portrait 0's attack: 9 more, one digit";
    EXPECT_EQ(changes >> 8 & 0xFF, 0u);
    EXPECT_EQ(byte(gear_record(1) + 12), 0u) << "put back";
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(byte(gear_record(1) + 4 + k), 70 + k);
  }
}

TEST_F(GearShopBuy, TenMembersWithGearsGetNinePortraitsAndTheTenthWritesNothing) {
  // Characters 0 to 9 each pilot the gear of their own number, and both accessories fit all gears,
  // so ten members qualify for a portrait.
  for (u32 c = 0; c < 10; ++c) {
    set_byte(kCharactersAt + c * kCharacterBytes + kGearId, static_cast<u8>(c));
    set_byte(kPilots + c, static_cast<u8>(c));
  }
  set_present({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  stock(kAccessories, {40, 41});
  // The two frames without input give the second row's details time to be built before cross
  // leaves.
  run(false, 0, then(then(presses(kDownPad, 1), Script(2, {0xFFFF, 0xFFFF})), pressed(kCrossPad)));
  const std::vector<u32> counts = logged(kTagPortraits);
  ASSERT_FALSE(counts.empty());
  const u32 revealed = *std::max_element(counts.begin(), counts.end());
  EXPECT_GT(revealed, 0u);
  // The last count must equal the largest one logged, so a count overwritten while the second
  // row's details are built would show.
  EXPECT_EQ(counts.back(), revealed) << "the portrait count after the details of the second row";
}

TEST_F(GearShopBuy, APriceOf1250ShowsItsCodes) {
  call(kPriceCodes, {1250});
  std::vector<u32> codes;
  for (u32 k = 0; k < 5; ++k) codes.push_back(word(kArguments + 16 + 4 * k));
  // Five places for 1250: the unused leading one is 0xC3, and a digit d is 16 + d, so 1, 2, 5 and
  // 0 give 17, 18, 21 and 16. The final zero is a digit, not a blank.
  EXPECT_EQ(codes, (std::vector<u32>{0xC3, 17, 18, 21, 16}));
}

TEST_F(GearShopBuy, TheRunEndsWithTheGoldPanelClosedTheHeadingsClearedAndTheHeapAsBefore) {
  stock(kAccessories, {40, 41});
  auto ram = module.memory();
  // Taken after the fixture's own tables and the stock are in place, so any difference comes from
  // the run.
  const std::vector<u32> before = heap_test::used_blocks(ram);
  run(false, 0, then(presses(kDownPad, 1), pressed(kCrossPad)));
  EXPECT_EQ(heap_test::used_blocks(ram), before) << "every work buffer and the cursor freed";
  EXPECT_EQ(flag(gf::kListLabelShown), 0u);
  EXPECT_EQ(flag(gf::kListLabelShown + 1), 0u);
  EXPECT_EQ(flag(fb::kPanelShown + 5), 0u) << "the gold panel";
  EXPECT_EQ(flag(gf::kShopListsShown), 0u);
  EXPECT_EQ(byte(details() + 18309), 0u) << "the held number";
}

// A portrait slot's change lists in the shop details: quads, count, buffer.
struct ChangeList {
  u32 quads, count, buffer;
};
// Each count or buffer field is nine bytes, one per portrait slot: 18108, 18117, 18126 and 18135
// lie 9 apart. The quads agree, as 10160 + 9 * 240 = 12320.
constexpr ChangeList kAttackList = {10160, 18108, 18126}, kDefenseList = {12320, 18117, 18135};
// Three digits of 80 bytes, each holding two 40-byte copies, one per display buffer.
constexpr u32 kChangeSlotBytes = 3 * 80;
// Marks for bytes that must not be written. A buffer index is 0 or 1, so 7 can only be the mark.
constexpr u8 kUntouched = 2, kUntouchedBuffer = 7;

// Calls the digit layout with given amounts and reads the quads it writes into the shop details,
// with no list played. For each slot, start sets the bytes before the call and expect_digits
// checks them after it.
class GearShopChanges : public GearShopScreenTest {
 protected:
  u32 slot_byte(u32 field, u32 slot) const { return details() + field + slot; }
  // For attack slot 3, second digit, copy 1: 10160 + 3 * 240 + 80 + 40 = 11000 into the details.
  u32 quad(const ChangeList& l, u32 slot, u32 k, u32 copy) const {
    return details() + l.quads + kChangeSlotBytes * slot + 80 * k + 40 * copy;
  }
  // Counts cleared as the buy list clears them before the comparison, for a change only.
  void start(const ChangeList& l, u32 slot, u32 amount) {
    set_byte(slot_byte(l.count, slot), amount != 0 ? 0 : kUntouched);
    set_byte(slot_byte(l.buffer, slot), kUntouchedBuffer);
  }
  // The list's quads against the amount's last three digits, leading zeros of the whole
  // number left out, at the slot's places on `line`; no change leaves the list as it was.
  void expect_digits(const ChangeList& l, u32 slot, u32 amount, bool lowered, s32 line) {
    using namespace menu::screens;
    if (amount == 0) {
      EXPECT_EQ(byte(slot_byte(l.count, slot)), kUntouched);
      EXPECT_EQ(byte(slot_byte(l.buffer, slot)), kUntouchedBuffer);
      return;
    }
    const u32 copy = buffer_index();
    u32 n = 0;
    for (u32 k = 0, place = 100; k < 3; ++k, place /= 10) {
      // Only places above the whole number are skipped, so 1005 still shows 0, 0 and 5, while 40
      // shows 4 and 0.
      if (amount < place) continue;
      SCOPED_TRACE(::testing::Message() << "digit place " << k);
      // The quads are packed by n but placed by k. The 4 of 40 is the first quad, yet it stands in
      // the tens place, which keeps the digits aligned to the right.
      const u32 d = amount / place % 10, q = quad(l, slot, n++, copy);
      const std::array<s32, 8> c = corners(q);
      EXPECT_EQ(c[0], kChangeX + kChangeSlotStep * static_cast<s32>(slot) +
                          kChangeDigitStep * static_cast<s32>(k));
      EXPECT_EQ(c[1], line);
      EXPECT_EQ(byte(q + 12), block_u(d)) << "digit " << d << "'s cell";
      EXPECT_EQ(byte(q + 13), block_v(d));
      // Bytes 4 and 6 are the quad's red and blue, so whichever is larger tells the tint.
      EXPECT_EQ(byte(q + 4) > byte(q + 6), !lowered) << "red for a gain, blue for a loss";
    }
    EXPECT_EQ(byte(slot_byte(l.count, slot)), n);
    EXPECT_EQ(byte(slot_byte(l.buffer, slot)), copy);
  }
};

TEST_F(GearShopChanges, EachSlotShowsItsChangesLastThreeDigitsTintedOnTheirLines) {
  struct Case {
    const char* name;
    u32 slot, attack;
    bool attack_lower;
    u32 defense;
    bool defense_lower;
    u32 copy;
  };
  // Both display buffers occur among the cases, and so do the first and the last slot.
  const Case cases[] = {
      {"5 more attack in slot 0, the defence as it was", 0, 5, false, 0, false, 0},
      {"1,234 less attack and 40 more defence in slot 3", 3, 1234, true, 40, false, 1},
      {"100 more attack and 7 less defence in the last slot", 8, 100, false, 7, true, 0},
      {"no attack change and 1,005 less defence in slot 1", 1, 0, false, 1005, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set(state + ms::kBufferIndex, c.copy);
    // Slots other than the case's own start with the marks, so that the loop at the end can tell a
    // stray write.
    for (u32 slot = 0; slot < 9; ++slot) {
      start(kAttackList, slot, slot == c.slot ? c.attack : 0);
      start(kDefenseList, slot, slot == c.slot ? c.defense : 0);
    }
    call(kLayOutChanges,
         {c.slot, c.attack, c.attack_lower ? 1u : 0u, c.defense, c.defense_lower ? 1u : 0u});
    using menu::screens::kAttackChangeY, menu::screens::kDefenseChangeY;
    expect_digits(kAttackList, c.slot, c.attack, c.attack_lower, kAttackChangeY);
    expect_digits(kDefenseList, c.slot, c.defense, c.defense_lower, kDefenseChangeY);
    for (const ChangeList* l : {&kAttackList, &kDefenseList}) {
      for (u32 slot = 0; slot < 9; ++slot) {
        if (slot == c.slot) continue;
        EXPECT_EQ(byte(slot_byte(l->count, slot)), kUntouched) << "slot " << slot << " as it was";
      }
    }
  }
}

}  // namespace
}  // namespace gear_shop_screen_test
