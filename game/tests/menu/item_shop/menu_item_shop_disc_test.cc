// The item and gear shops end to end: the game program booted from a synthetic disc with the
// kit's menu set, through the real runtime, GPU device and CD drive, enters the menu mode from
// the kernel menu and picks screen 4 or 5 on the debug selection. The item shop runs its set-up
// with its blocks in place, the stock and the data set; its buy list shows the stock's names and
// prices, takes the pad, and asks in words inside its notice whether to drop the cart (the gear
// shop's visits are the gear shop's disc suite's).
#include <gtest/gtest.h>

#include "menu/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_testkit/slice/screen_text.h"
#include "qel_testkit/slice/system_text.h"
#include "tests/menu/main/menu_main_disc.h"
#include "tests/shared/host/heap_blocks.h"

namespace menu_item_shop_disc_test {
namespace {

using namespace menu_main_disc;

constexpr u32 kItemShop = 4;
constexpr u32 kCardState = 812, kTableDirectory = 816, kFlags = 828, kPrims = 840;
constexpr u32 kScreenImages = 848, kSpriteLists = 852, kShopDetails = 1104, kNameEntry = 7712;
constexpr u32 kCardPollTimer = 806, kTopCursorShown = 823, kStockIds = 7728;
constexpr u32 kStockCount = game_globals::item_shop_stock_count;
constexpr u32 kBuy = 2, kViewZoom = 809, kListPanelShown = 34, kCart = 18004;
constexpr u32 kGold = game_globals::game_data + 6436;
constexpr u32 kNoticeShown = 46;
constexpr std::uint16_t kPadLeft = 0x0080;
// What the shop draws: the list's eight rows of text lines from y 54, each a name from x 36 and a
// price from x 140, the cart's quantity from x 180 up to the list panel's side at 208; a
// question's notice inside its frame and what lies right of it; the drop question's first label.
namespace slice = qel_testkit::slice;
constexpr u32 kShownRows = 224, kShopRows = 8, kListRowsTop = 54, kTextLineHeight = 13;
constexpr u32 kNameX = 36, kPriceX = 140, kQuantityX = 180, kListRight = 208;
constexpr slice::Area kNoticeArea = {66, 70, 254, 134}, kBesideNotice = {254, 70, 320, 134};
constexpr u32 kDropQuestion = 140;
// The stock's kinds (beside its ids) and the names the system text gives each kind's ids.
constexpr u32 kStockKinds = 7776;
constexpr slice::NamedKind kNamedKinds[] = {slice::NamedKind::kWeapon, slice::NamedKind::kAccessory,
                                            slice::NamedKind::kItem};
slice::Area list_row(u32 r, u32 left, u32 right) {
  const u32 y = kListRowsTop + kTextLineHeight * r - 4;
  return {left, y, right, y + kTextLineHeight};
}

TEST(ItemShopOnDisc, TheShopSetsUpWithItsBlocksAndStockAndTakesTheCartFromThePad) {
  qel_game::boot::BootOptions options;
  options.stub_list = QEL_STUB_LIST_FILE;
  Runner run(options);
  ASSERT_TRUE(run.ready()) << run.error;
  ASSERT_TRUE(run.enter_screen(kItemShop)) << run.error;
  const u32 state = run.word(kStateCurrent);
  ASSERT_NE(state, 0u);
  // The set-up ends with the command window open and Buy highlighted.
  ASSERT_GE(run.frames_until([&] { return run.byte(state + kTopCursorShown) == kBuy; }, 300), 0)
      << run.error;
  EXPECT_EQ(run.byte(kScreen), kItemShop);
  const std::vector<u32> used = heap_test::used_blocks(run.runtime().memory());
  struct Block {
    u32 field, size;
  };
  const Block blocks[] = {{kCardState, 20532},  {kFlags, 108},          {kScreenImages, 4500},
                          {kSpriteLists, 5132}, {kTableDirectory, 204}, {kPrims, 348},
                          {kNameEntry, 3564},   {kShopDetails, 18312}};
  for (const Block& b : blocks) {
    SCOPED_TRACE(b.field);
    const u32 block = run.word(state + b.field);
    ASSERT_NE(std::find(used.begin(), used.end(), block), used.end()) << "a block in use";
    // Its room runs to the next header, at most a header's rounding past the size asked for.
    const u32 next = run.word(block - 8);
    EXPECT_GE(next - 8 - block, b.size);
    EXPECT_LE(next - 8 - block, b.size + 16);
  }
  const u32 images = run.word(state + kScreenImages);
  EXPECT_EQ(run.bytes(images + 4480, 8), (Bytes{0xC0, 2, 0, 1, 0x40, 1, 0xE0, 0}));
  // Shop 0's stock: three entries of each kind, the weapons first; the data set loaded (the
  // item records are the kit's, whose first word is their archive entry's tag).
  EXPECT_EQ(run.word(kStockCount), 9u);
  EXPECT_EQ(run.byte(state + kStockIds), menu_kit::kShopFirstWeapon);
  const u32 directory = run.word(state + kTableDirectory);
  for (const u32 w : {0u, 4u, 28u})
    EXPECT_NE(run.word(directory + w), 0u) << "table word " << w / 4;
  EXPECT_EQ(run.word(run.word(directory + 28)), 1u);
  // The stock's weapon and accessory records as the kit's archive gives them, prices and all.
  struct Stocked {
    u32 word, entry, first;
  };
  const auto set = menu_kit::make_menu_set();
  for (const Stocked& k :
       {Stocked{0, 2, menu_kit::kShopFirstWeapon}, Stocked{4, 3, menu_kit::kShopFirstAccessory}}) {
    const Bytes& table = set.archive_entries[k.entry];
    for (u32 n = 0; n < 3; ++n) {
      const u32 at = 16 * (k.first + n);
      EXPECT_EQ(run.bytes(run.word(directory + k.word) + at, 16),
                Bytes(table.begin() + at, table.begin() + at + 16))
          << "entry " << k.entry << " id " << k.first + n;
    }
  }

  // Buy: the buy list opens with its list panel; right puts two of the first entry into the
  // cart; cross asks whether to drop it, and yes leaves for the command window with the cart
  // dropped and the gold as it was.
  const u32 gold = run.word(kGold);
  const u32 flags = run.word(state + kFlags);
  run.tap(kPadCircle);
  ASSERT_GE(run.frames_until(
                [&] {
                  return run.byte(flags + kListPanelShown) == 1 && run.byte(state + kViewZoom) == 0;
                },
                200),
            0)
      << run.error;
  run.tap(kPadRight);
  run.tap(kPadRight);
  EXPECT_EQ(run.byte(run.word(state + kShopDetails) + kCart), 2);
  run.idle(10);
  // The list as the player reads it: each row's name and price, the cart's two beside the first.
  const Shown buying = run.shown(kShownRows);
  for (u32 r = 0; r < kShopRows; ++r) {
    SCOPED_TRACE(::testing::Message() << "row " << r);
    const u32 kind = run.byte(state + kStockKinds + r), id = run.byte(state + kStockIds + r);
    ASSERT_LT(kind, 3u);
    EXPECT_EQ(slice::screen_text(buying, list_row(r, kNameX, kPriceX)),
              slice::seen(slice::shop_name(kNamedKinds[kind], id)));
    EXPECT_EQ(slice::screen_text(buying, list_row(r, kPriceX, kQuantityX)),
              std::to_string(menu_kit::shop_price(kind, id)));
    EXPECT_EQ(slice::screen_text(buying, list_row(r, kQuantityX, kListRight), slice::sheet_digit),
              r == 0 ? "2" : "");
  }
  // Cross asks whether to drop the cart, its words whole inside the notice; yes leaves for the
  // command window with nothing bought, the gold as it was.
  run.tap(kPadCross);
  ASSERT_GE(run.frames_until([&] { return run.byte(flags + kNoticeShown) == 1; }, 100), 0)
      << run.error;
  run.idle(20);
  const Shown asking = run.shown(kShownRows);
  EXPECT_EQ(slice::read_lines(asking, kNoticeArea, slice::label_white),
            (std::vector<std::string>{slice::seen(menu_kit::label_text(kDropQuestion + 1)),
                                      slice::seen(menu_kit::label_text(kDropQuestion + 2))}));
  EXPECT_EQ(slice::screen_text(asking, kBesideNotice), "") << "no word beside the notice";
  run.tap(kPadLeft);
  run.tap(kPadCircle);
  ASSERT_GE(run.frames_until([&] { return run.byte(state + kTopCursorShown) == kBuy; }, 200), 0)
      << run.error;
  EXPECT_TRUE(run.error.empty()) << run.error;
  EXPECT_EQ(run.word(kGold), gold);
}

}  // namespace
}  // namespace menu_item_shop_disc_test
