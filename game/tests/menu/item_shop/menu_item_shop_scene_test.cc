// The buy list's prepared lists and lines through the real GPU device: after a few passes over
// the kit's shop 0 (two cart entries, the cursor on weapon 40, which three members may equip and
// one carries), the headings, cart numbers, holder mark, tinted changes and portrait frames drawn
// as the shop's frame draws them; the picture equals the golden one.
#include <gtest/gtest.h>

#include "menu_item_shop_fixture.h"
#include "qel_toolkit_testkit/golden.h"

namespace menu_item_shop_test {
namespace menu_item_shop_scene_test {
namespace {

constexpr u32 kCharacters = 0x8006D8A0;

class Scene : public ItemShopTest {
 protected:
  void wear(u32 c, u32 slot, u8 weapon) { set_byte(kCharacters + 164 * c + 106 + slot, weapon); }
};

TEST_F(Scene, TheBuyListsListsAndLinesDrawWhereTheyWereLaidOut) {
  open(0);
  wear(0, 0, 42);  // attack bonus 11 against 12: a gain of 1
  wear(1, 0, 41);  // 8: a gain of 4, and carrying weapon 40 as well
  wear(1, 1, 40);
  wear(2, 0, 47);  // 26: a loss of 14
  script({});
  call(kSetUp);
  const u32 weapons = word(word(state + ms::kTableDirectory));
  set_byte(weapons + 16 * 40 + 12, 12);
  std::vector<u8> actions(kZoomFrames, kNone);
  for (const u8 a : {kDown, kRight, kRight, kRight, kUp}) actions.push_back(a);
  actions.insert(actions.end(), 12, kRight);
  script(actions);
  call(kBuyListStart);
  for (u32 k = 0; k < actions.size() - 1; ++k) ASSERT_EQ(call(kBuyListPass), 1u);
  ASSERT_EQ(detail(sd::kCart), 12);
  ASSERT_EQ(detail(sd::kCart + 1), 3);
  call(menu_widgets_test::kClearOt);
  call(kDrawScene);
  call(menu_widgets_test::kSceneShow);
  const auto matched = qel_toolkit_testkit::match_golden(
      picture(), std::filesystem::path(MENU_ITEM_SHOP_GOLDEN) / "menu_item_shop_buy_list.png",
      MENU_ITEM_SHOP_TEST_OUTPUT, {.channel = 0, .differing = 0});
  EXPECT_TRUE(matched.has_value()) << (matched ? "" : matched.error().message);
}

}  // namespace
}  // namespace menu_item_shop_scene_test
}  // namespace menu_item_shop_test
