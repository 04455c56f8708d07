// The item shop's buy list on the kit's menu data, pass by pass after the shop's set-up: rows
// shown and empty, the scrolling over 20 entries, the cart against what is held and what remains,
// the prices' digits, the cart numbers, purchase and leaving with their questions; and whole
// visits, fixed ones and random ones over several seeds, whose gold and inventories equal a host
// model of the cart's and the purchase's rules.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <tuple>

#include "menu_item_shop_fixture.h"

namespace menu_item_shop_test {
namespace menu_item_shop_buy_test {
namespace {

constexpr u32 kFirstPass = 1 + kZoomFrames;  // the pass's own frame and the zoom's

struct List {
  s32 top, row, last_top, last_row, gold_before, total, remaining, unit_price;
  u8 row_affordable[8];
};

class BuyList : public ItemShopTest {
 protected:
  // The shop set up, the list entered; `actions` one a pass (the first pass reads the last of
  // its frames).
  void begin(u32 shop, const std::vector<u8>& actions) {
    open(shop);
    script({});
    call(kSetUp);
    std::vector<u8> a(kFirstPass - 1, kNone);
    a.insert(a.end(), actions.begin(), actions.end());
    script(a);
    clear_log();
    call(kBuyListStart);
  }
  // Passes until the list ends or `n` have run; true when it goes on.
  bool passes(u32 n) {
    for (u32 k = 0; k < n; ++k) {
      if (call(kBuyListPass) == 0) return false;
    }
    return true;
  }
  List list() const {
    List l;
    std::memcpy(&l, memory + kBuyList, sizeof(List));
    return l;
  }
  u8 cart(u32 i) const { return detail(sd::kCart + i); }
  // The mode each row's name label was last set up with (1 darkened, 129 full).
  std::map<u32, u32> name_modes() const {
    std::map<u32, u32> out;
    for (const Call& c : logged({kTagShopLabelInit})) {
      const u32 r = (c.args[0] - details() - sd::kRowNames) / 128;
      if (c.args[0] >= details() + sd::kRowNames && r < 8) out[r] = c.args[2] & 0xFFFF;
    }
    return out;
  }
  void hold(u8* ids, u8* counts, u32 slot, u8 id, u8 count) {
    ids[slot] = id;
    counts[slot] = count;
  }
};

TEST_F(BuyList, AShopOfThreeShowsThreeRowsAndTheCursorMayStandOnTheEmptyOnesBelow) {
  begin(5, {kDown, kDown, kDown, kRight, kRight});
  ASSERT_TRUE(passes(6));
  EXPECT_EQ(bytes(details() + sd::kRowShown, 8), (std::vector<u8>{1, 1, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(list().row, 3);
  EXPECT_EQ(list().top, 0);
  EXPECT_EQ(list().row_affordable[3], 0);
  EXPECT_EQ(cart(3), 0) << "right on an empty row does nothing";
  EXPECT_EQ(list().total, 0);
  EXPECT_EQ(detail(sd::kDescriptionShown), 0) << "the empty row's details hide the description";
  // The first pass laid out the rows, the headings, three panels and the buy label.
  EXPECT_EQ(detail(sd::kHeadingCount), 4);
  EXPECT_EQ(logged({kTagShopPanelOpen}).size(), 3u);
  EXPECT_EQ(shop_flag(sf::kWindowLabels), 1) << "the first buy label once the zoom has ended";
}

TEST_F(BuyList, TwentyEntriesScrollDownUntilTop12AndBackUpToTop0) {
  std::vector<u8> actions(20, kDown);
  actions.insert(actions.end(), 20, kUp);
  begin(1, actions);
  std::vector<std::pair<s32, s32>> seen;
  for (u32 k = 0; k < 40; ++k) {
    ASSERT_TRUE(passes(1));
    seen.push_back({list().top, list().row});
  }
  ASSERT_TRUE(passes(1));  // a pass without a move
  seen.push_back({list().top, list().row});
  EXPECT_EQ(seen[6], (std::pair<s32, s32>{0, 7}));
  EXPECT_EQ(seen[7], (std::pair<s32, s32>{1, 7}));
  EXPECT_EQ(seen[18], (std::pair<s32, s32>{12, 7}));
  EXPECT_EQ(seen[19], (std::pair<s32, s32>{12, 7})) << "stays at the last page";
  EXPECT_EQ(seen[20], (std::pair<s32, s32>{12, 6}));
  EXPECT_EQ(seen[26], (std::pair<s32, s32>{12, 0}));
  EXPECT_EQ(seen[27], (std::pair<s32, s32>{11, 0}));
  EXPECT_EQ(seen.back(), (std::pair<s32, s32>{0, 0}));
  // Each page change showed the scroll bar at the new top.
  const std::vector<Call> bars = logged({kTagScrollBar});
  EXPECT_EQ(bars.front(), call_of(kTagScrollBar, {20, 0}));
  EXPECT_EQ(std::count(bars.begin(), bars.end(), call_of(kTagScrollBar, {20, 12})), 1);
  EXPECT_EQ(logged({kTagGoldNumbers}).size(), 1u) << "a new page lays out no gold numbers";
}

TEST_F(BuyList, TheCartTakesUnitsWhileHeldAndCartStayAt98OrBelow) {
  struct Case {
    u8 held;
    u8 in_cart;
  };
  for (const Case c : {Case{98, 1}, Case{99, 0}, Case{0, 3}, Case{97, 2}}) {
    SCOPED_TRACE(int(c.held));
    open(5);
    hold(data().weaponIds, data().weaponCounts, 0, 40, c.held);
    script({});
    call(kSetUp);
    std::vector<u8> a(kFirstPass - 1, kNone);
    for (u8 r : {kRight, kRight, kRight}) a.push_back(r);
    script(a);
    call(kBuyListStart);
    ASSERT_TRUE(passes(3));
    EXPECT_EQ(half(kHeldCount), c.held);
    EXPECT_EQ(cart(0), c.in_cart);
    EXPECT_EQ(list().total, kit::shop_price(0, 40) * c.in_cart);
  }
}

TEST_F(BuyList, APriceEqualToWhatRemainsIsTakenAndThenEveryPricedRowIsDarkened) {
  kit::Options o;
  o.gold = kit::shop_price(0, 40) + kit::shop_price(0, 41);
  open(0, o);
  script({});
  call(kSetUp);
  script({kNone, kNone, kRight, kDown, kRight, kNone, kRight});
  call(kBuyListStart);
  ASSERT_TRUE(passes(2));
  EXPECT_EQ(name_modes(),
            (std::map<u32, u32>{
                {0, 129}, {1, 129}, {2, 1}, {3, 129}, {4, 129}, {5, 129}, {6, 129}, {7, 129}}))
      << "weapon 42 costs more than the gold; the others less";
  clear_log();
  ASSERT_TRUE(passes(3));
  EXPECT_EQ(list().remaining, 0);
  EXPECT_EQ(cart(0), 1);
  EXPECT_EQ(cart(1), 1) << "the last unit costs exactly what remained";
  std::map<u32, u32> dark;
  for (u32 r = 0; r < 8; ++r) dark[r] = 1;
  EXPECT_EQ(name_modes(), dark);
  ASSERT_TRUE(passes(1));
  EXPECT_EQ(cart(1), 1) << "nothing more is affordable";
  EXPECT_EQ(list().row_affordable[1], 0);
}

TEST_F(BuyList, LeftTakesUnitsOutAndTheGoldNumbersFollowEveryChange) {
  begin(0, {kRight, kRight, kLeft, kNone, kLeft, kLeft});
  ASSERT_TRUE(passes(6));
  const u32 p = kit::shop_price(0, 40), g = 123456;
  EXPECT_EQ(logged({kTagGoldNumbers}),
            (std::vector<Call>{
                call_of(kTagGoldNumbers, {g, 0, g}), call_of(kTagGoldNumbers, {g, p, g - p}),
                call_of(kTagGoldNumbers, {g, 2 * p, g - 2 * p}),
                call_of(kTagGoldNumbers, {g, p, g - p}), call_of(kTagGoldNumbers, {g, 0, g})}))
      << "the none and the last left change nothing";
  EXPECT_EQ(cart(0), 0);
}

TEST_F(BuyList, CartNumbersShowTheMarkThenOneDigitBelowTenAndTwoFrom10) {
  struct Case {
    u32 units;
    std::vector<u32> cells;
  };
  const Case cases[] = {{1, {241, 1}}, {9, {241, 9}}, {10, {241, 1, 0}}, {23, {241, 2, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    begin(0, std::vector<u8>(c.units, kRight));
    ASSERT_TRUE(passes(c.units + 1));
    EXPECT_EQ(detail(sd::kCartCounts), c.cells.size());
    const u32 b = detail(sd::kCartBuffers);
    for (u32 k = 0; k < c.cells.size(); ++k) {
      const u32 quad = details() + sd::kCartDigits + 80 * k + 40 * b;
      const kit::SheetCell* cell = kit::sheet_cell(c.cells[k]);
      EXPECT_EQ(byte(quad + 12), cell->u) << k;
      EXPECT_EQ(byte(quad + 13), cell->v) << k;
      const s32 x = c.cells.size() == 2 && k == 1 ? 196 : 180 + 8 * static_cast<s32>(k);
      EXPECT_EQ(shalf(quad + 8), x) << k;
      EXPECT_EQ(shalf(quad + 10), 54) << k;
    }
  }
}

TEST_F(BuyList, PricesShowFiveDigitsWithBlanksBeforeTheFirstNonZeroOne) {
  struct Case {
    u32 price;
    std::vector<u32> codes;
  };
  const Case cases[] = {{0, {0xC3, 0xC3, 0xC3, 0xC3, 16}},
                        {65535, {22, 21, 21, 19, 21}},
                        {10, {0xC3, 0xC3, 0xC3, 17, 16}},
                        {40005, {20, 16, 16, 16, 21}},
                        {9999, {0xC3, 25, 25, 25, 25}}};
  open(0);
  for (const Case& c : cases) {
    call(kPriceCodes, {c.price});
    std::vector<u32> codes;
    for (u32 k = 0; k < 5; ++k) codes.push_back(word(kArguments + 16 + 4 * k));
    EXPECT_EQ(codes, c.codes) << c.price;
  }
}

TEST_F(BuyList, CircleWithAnEmptyCartIsRefusedAndNoKeepsTheCartWhileYesPaysAndEnds) {
  open(0);
  free_slots(data().weaponIds, data().weaponCounts, 1, 100);
  script({});
  call(kSetUp);
  // Refused; two units; no to the question (its one frame, the markers' two); then yes.
  script({kNone, kNone, kCircle, kRight, kRight, kCircle, kCircle, kNone, kNone, kNone, kCircle,
          kLeft, kCircle, kNone, kNone});
  clear_log();
  call(kBuyListStart);
  ASSERT_TRUE(passes(1));
  EXPECT_EQ(sounds(), (std::vector<u32>{91, 4}));
  EXPECT_EQ(list().total, 0);
  ASSERT_TRUE(passes(3));  // two rights, then circle and no
  const u32 p = kit::shop_price(0, 40);
  EXPECT_EQ(list().total, static_cast<s32>(2 * p));
  EXPECT_EQ(list().remaining, static_cast<s32>(123456 - 2 * p));
  EXPECT_EQ(cart(0), 2);
  EXPECT_EQ(logged({kTagQuestion}), (std::vector<Call>{call_of(kTagQuestion, {143, 0})}));
  EXPECT_EQ(logged({kTagNoticeTotal}), (std::vector<Call>{call_of(kTagNoticeTotal, {2 * p})}));
  EXPECT_EQ(data().gold, 123456u) << "nothing paid yet";
  EXPECT_EQ(shop_flag(32 + 2), 1) << "the list's panel shown again";
  ASSERT_TRUE(passes(1));
  EXPECT_FALSE(passes(1)) << "yes ends the list";
  EXPECT_EQ(data().gold, 123456u - 2 * p);
  EXPECT_EQ(data().weaponIds[1], 40);
  EXPECT_EQ(data().weaponCounts[1], 2);
  EXPECT_EQ(sounds(), (std::vector<u32>{91, 4, 2, 2, 2, 2, 209}))
      << "each purchase's confirm and the question's circle, then the payment";
}

// Every weapon slot holds another weapon: the two units find no slot, so they are not bought and
// their price stays with the party.
TEST_F(BuyList, UnitsThatFindNoSlotAreNotPaidFor) {
  open(0);
  std::fill(data().weaponIds, data().weaponIds + 100, u8{7});
  std::fill(data().weaponCounts, data().weaponCounts + 100, u8{3});
  const std::vector<u8> before(reinterpret_cast<u8*>(&data()),
                               reinterpret_cast<u8*>(&data()) + sizeof(kit::GameData));
  script({});
  call(kSetUp);
  // Two units, then circle and a yes to the question.
  script({kNone, kNone, kRight, kRight, kCircle, kLeft, kCircle, kNone, kNone, kNone});
  clear_log();
  call(kBuyListStart);
  ASSERT_TRUE(passes(2));
  EXPECT_EQ(list().total, static_cast<s32>(2 * kit::shop_price(0, 40)));
  EXPECT_FALSE(passes(1)) << "yes ends the list";
  EXPECT_EQ(sounds().back(), 209u) << "the purchase was made";
  const std::vector<u8> after(reinterpret_cast<u8*>(&data()),
                              reinterpret_cast<u8*>(&data()) + sizeof(kit::GameData));
  EXPECT_EQ(data().gold, 123456u);
  EXPECT_EQ(after, before) << "gold and inventories unchanged";
}

TEST_F(BuyList, CrossLeavesAtOnceWithAnEmptyCartAndAYesToItsQuestionWritesNothing) {
  open(0);
  free_slots(data().weaponIds, data().weaponCounts, 1, 100);
  const std::vector<u8> before(reinterpret_cast<u8*>(&data()),
                               reinterpret_cast<u8*>(&data()) + sizeof(kit::GameData));
  script({});
  call(kSetUp);
  script({kNone, kNone, kRight, kCross, kCircle, kNone, kNone, kNone, kCross, kLeft, kCircle});
  clear_log();
  call(kBuyListStart);
  ASSERT_TRUE(passes(2)) << "no to leaving keeps the list";
  EXPECT_EQ(cart(0), 1);
  EXPECT_EQ(logged({kTagQuestion}), (std::vector<Call>{call_of(kTagQuestion, {140, 0})}));
  // The elements the question hid are shown again, and the next pass builds the details anew.
  for (const u32 f : {34u, 35u, 37u, 73u, 80u, 12u}) EXPECT_EQ(shop_flag(f), 1) << f;
  EXPECT_EQ(list().last_row, 255);
  EXPECT_FALSE(passes(1));
  const std::vector<u8> after(reinterpret_cast<u8*>(&data()),
                              reinterpret_cast<u8*>(&data()) + sizeof(kit::GameData));
  EXPECT_EQ(after, before) << "gold and inventories unchanged";
  // The next entry empties the cart.
  script({kNone, kNone, kCross});
  call(kBuyListStart);
  EXPECT_EQ(cart(0), 0);
  EXPECT_FALSE(passes(1)) << "an empty cart leaves at once";
}

// The list's moves over the stock: the cursor and its page, and the cart, which takes a unit on
// Right while the entry's price is at most what remains and its units in the cart with those
// held stay within 98, and gives one back on Left.
struct CartModel {
  using s64 = std::int64_t;
  std::vector<std::pair<u8, u8>> stock;  // id and kind
  std::vector<u8> held;                  // the units held of each entry
  std::vector<u8> cart = std::vector<u8>(48, 0);
  s32 top = 0, row = 0;
  s64 remaining = 0;
  u32 total = 0;
  // What the moves met at the rules' edges.
  struct Seen {
    u32 exact_price = 0, too_dear = 0, at_98 = 0, given_back = 0;
  } seen;

  CartModel(std::vector<std::pair<u8, u8>> s, const kit::GameData& d, u32 gold)
      : stock(std::move(s)), remaining(gold) {
    for (const auto& [id, kind] : stock) held.push_back(held_of(d, id, kind));
  }
  // The count of the first slot of its kind holding the id.
  static u8 held_of(const kit::GameData& d, u8 id, u8 kind) {
    const u8* ids = kind == 0 ? d.weaponIds : kind == 1 ? d.accessoryIds : d.itemIds;
    const u8* counts = kind == 0 ? d.weaponCounts : kind == 1 ? d.accessoryCounts : d.itemCounts;
    const u32 n = kind == 0 ? 100 : kind == 1 ? 200 : 150;
    for (u32 k = 0; k < n; ++k) {
      if (ids[k] == id) return counts[k];
    }
    return 0;
  }
  u32 price(u32 i) const { return kit::shop_price(stock[i].second, stock[i].first); }
  void move(u8 m) {
    const u32 i = static_cast<u32>(top + row);
    const s32 count = static_cast<s32>(stock.size());
    switch (m) {
      case kRight:
        if (i >= stock.size()) break;
        if (remaining < price(i)) {
          seen.too_dear++;
        } else if (cart[i] + held[i] > 98) {
          seen.at_98++;
        } else {
          seen.exact_price += remaining == price(i);
          cart[i]++, total += price(i), remaining -= price(i);
        }
        break;
      case kLeft:
        if (cart[i] > 0) cart[i]--, total -= price(i), remaining += price(i), seen.given_back++;
        break;
      case kDown:
        if (++row > 7) {
          row = 7;
          if (top + 1 <= count - 8) top++;
        }
        break;
      case kUp:
        if (--row < 0) {
          row = 0;
          top = std::max(top - 1, 0);
        }
        break;
    }
  }
};

// The purchase rules written from the list's own terms: the gold is what remains (at most
// 9,999,999); each cart entry in stock order joins every slot of its kind that holds its id, up
// to 99, or else the first free slot.
void model_purchase(kit::GameData& d, const CartModel& m) {
  d.gold = static_cast<u32>(std::min<std::int64_t>(m.remaining, 9'999'999));
  for (u32 i = 0; i < m.stock.size(); ++i) {
    const u8 n = m.cart[i];
    if (n == 0) continue;
    const auto [id, kind] = m.stock[i];
    u8* ids = kind == 0 ? d.weaponIds : kind == 1 ? d.accessoryIds : d.itemIds;
    u8* counts = kind == 0 ? d.weaponCounts : kind == 1 ? d.accessoryCounts : d.itemCounts;
    const u32 slots = kind == 0 ? 100 : kind == 1 ? 200 : 150;
    bool held = false;
    for (u32 k = 0; k < slots; ++k) {
      if (ids[k] == id) counts[k] = static_cast<u8>(std::min(counts[k] + n, 99)), held = true;
    }
    for (u32 k = 0; k < slots && !held; ++k) {
      if (ids[k] == 0) ids[k] = id, counts[k] = n, held = true;
    }
  }
}

class BuyVisit : public BuyList {
 protected:
  // The shop's stock as its set-up lays it out.
  std::vector<std::pair<u8, u8>> stock_of(u32 shop) {
    open(shop);
    script({});
    call(kSetUp);
    std::vector<std::pair<u8, u8>> stock;
    for (s32 i = 0; i < stock_count(); ++i) stock.push_back({stock_ids()[i], stock_kinds()[i]});
    return stock;
  }
  // Free slots past the first few of each kind.
  void make_room(kit::GameData& d) {
    free_slots(d.weaponIds, d.weaponCounts, 5, 100);
    free_slots(d.itemIds, d.itemCounts, 7, 150);
    free_slots(d.accessoryIds, d.accessoryCounts, 3, 200);
  }
  // The shop opened with the gold and room; `prepare` may hold units in the first slots.
  void open_with(u32 shop, u32 gold, const std::function<void(kit::GameData&)>& prepare) {
    clear_log();
    kit::Options o;
    o.gold = gold;
    open(shop, o);
    make_room(data());
    prepare(data());
  }
  // The visit with the moves in the list, a purchase confirmed, then leaving; the gold and the
  // inventories as the model leaves them.
  void buy_and_compare(const std::vector<u8>& moves, CartModel& model) {
    kit::GameData expected = data();
    Script s = Script().after(kOpeningFrames, kCircle).wait(kFirstPass - 1);
    s.actions.insert(s.actions.end(), moves.begin(), moves.end());
    s.then({kCircle, kLeft, kCircle}).wait(kMarkersCloseFrames).then({kCross});
    visit(s);
    for (const u8 m : moves) model.move(m);
    ASSERT_GT(model.total, 0u) << "a visit that buys";
    model_purchase(expected, model);
    const kit::GameData& d = data();
    EXPECT_EQ(d.gold, expected.gold);
    EXPECT_EQ(std::memcmp(&d, &expected, sizeof(kit::GameData)), 0) << "the inventories";
    EXPECT_EQ(logged({kTagHideDetails}), (std::vector<Call>{call_of(kTagHideDetails, {1, 1})}));
    release_staged_files();
  }
  // The visit's staged disc files are the test's: freed after it, so that many visits fit the
  // module's heap.
  void release_staged_files() {
    for (u32 n = 0; n < word(kDiscFiles); ++n) {
      call(menu_widgets_test::kHeapFree, {word(kDiscFiles + 4 + 16 * n + 8)});
    }
    set(kDiscFiles, 0);
  }
};

TEST_F(BuyVisit, AVisitBuysThreeEntriesIntoTheInventoriesAsTheHostModelDoes) {
  struct Case {
    u32 gold;
    std::vector<u8> moves;  // in the list, before circle
    const char* what;
    u8 slot2, slot4;  // the two slots holding weapon 41 afterwards
  };
  const Case cases[] = {
      // Weapon 41 twice, accessory 120 once, item 102 (on the scrolled page) three times.
      {123456,
       {kDown, kRight, kRight, kDown, kDown, kRight, kDown, kDown, kDown, kDown, kDown, kRight,
        kRight, kRight},
       "three entries",
       62,
       99},
      {999'999'999,
       {kRight, kDown, kDown, kDown, kRight, kDown, kDown, kDown, kDown, kRight},
       "gold past the cap",
       60,
       98},
  };
  const auto stock = stock_of(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_with(0, c.gold, [this](kit::GameData& d) {
      hold(d.weaponIds, d.weaponCounts, 2, 41, 60);  // held twice: the first slot is counted
      hold(d.weaponIds, d.weaponCounts, 4, 41, 98);
      hold(d.itemIds, d.itemCounts, 6, 102, 5);
    });
    CartModel model(stock, data(), c.gold);
    buy_and_compare(c.moves, model);
    EXPECT_EQ(data().weaponCounts[2], c.slot2);
    EXPECT_EQ(data().weaponCounts[4], c.slot4);
  }
}

// A random visit: the gold, units held and the moves in the list.
struct Visit {
  u32 gold = 0;
  std::vector<std::tuple<u32, u32, u8>> holds;  // entry, slot, count
  std::vector<u8> moves;
};

// Random visits of a shop of 9 and one of 20 over several seeds: gold that runs out (often to
// exactly a price), units held up to 99, moves that go past the rows both ways, give units back
// and meet the 98.
TEST_F(BuyVisit, RandomVisitsLeaveTheGoldAndInventoriesAsTheHostModelDoes) {
  constexpr u32 kVisits = 40;
  CartModel::Seen seen;
  for (const u32 shop : {0u, 1u}) {
    const auto stock = stock_of(shop);
    ASSERT_GE(stock.size(), 3u);
    const auto n = static_cast<u32>(stock.size());
    for (const u32 seed : {1u, 7u, 253u, 4242u}) {
      std::mt19937 rng(seed + 1000 * shop);
      const auto pick = [&](u32 k) { return static_cast<u32>(rng() % k); };
      const auto draw = [&] {
        Visit v;
        // Gold of a few exact prices, of a small sum, or plenty.
        switch (pick(4)) {
          case 0:
          case 1:
            for (u32 k = pick(4) + 1; k-- > 0;) {
              const auto& [id, kind] = stock[pick(n)];
              v.gold += kit::shop_price(kind, id);
            }
            break;
          case 2:
            v.gold = 5 * pick(600);
            break;
          default:
            v.gold = pick(2) ? 123456 : 999'999'999;
        }
        // Up to three entries held in the slots before the free ones, often near 99.
        constexpr u8 kCounts[] = {1, 40, 95, 96, 97, 98, 99};
        for (u32 k = pick(4); k-- > 0;) v.holds.push_back({pick(n), pick(3), kCounts[pick(7)]});
        constexpr u8 kMoves[] = {kRight, kRight, kRight, kRight, kLeft,
                                 kLeft,  kDown,  kDown,  kUp,    kNone};
        for (u32 k = pick(50) + 5; k-- > 0;) v.moves.push_back(kMoves[pick(10)]);
        return v;
      };
      const auto hold_units = [&](const Visit& v, kit::GameData& d) {
        for (const auto& [entry, slot, count] : v.holds) {
          const auto [id, kind] = stock[entry];
          u8* ids = kind == 0 ? d.weaponIds : kind == 1 ? d.accessoryIds : d.itemIds;
          u8* counts = kind == 0 ? d.weaponCounts : kind == 1 ? d.accessoryCounts : d.itemCounts;
          hold(ids, counts, slot, id, count);
        }
      };
      for (u32 k = 0; k < kVisits; ++k) {
        SCOPED_TRACE("shop " + std::to_string(shop) + " seed " + std::to_string(seed) + " visit " +
                     std::to_string(k));
        // Drawn again until the cart holds something at the end, on a host copy of the data.
        Visit v;
        bool buys = false;
        for (u32 tries = 0; tries < 100 && !buys; ++tries) {
          v = draw();
          kit::Options o;
          o.gold = v.gold;
          kit::GameData d = kit::make_menu_set(o).game_data;
          make_room(d);
          hold_units(v, d);
          CartModel dry(stock, d, v.gold);
          for (const u8 m : v.moves) dry.move(m);
          buys = dry.total > 0;
        }
        ASSERT_TRUE(buys);
        open_with(shop, v.gold, [&](kit::GameData& d) { hold_units(v, d); });
        CartModel model(stock, data(), v.gold);
        buy_and_compare(v.moves, model);
        seen.exact_price += model.seen.exact_price;
        seen.too_dear += model.seen.too_dear;
        seen.at_98 += model.seen.at_98;
        seen.given_back += model.seen.given_back;
        if (HasFailure()) return;
      }
    }
  }
  // Every rule's edge came up.
  EXPECT_GT(seen.exact_price, 10u);
  EXPECT_GT(seen.too_dear, 50u);
  EXPECT_GT(seen.at_98, 10u);
  EXPECT_GT(seen.given_back, 50u);
}

}  // namespace
}  // namespace menu_item_shop_buy_test
}  // namespace menu_item_shop_test
