// The item shop's sell path on the kit's menu data: the category window's opening, order and
// wraps, a window of fewer rows, each category's sell list with its arguments, and the member
// path with its portrait choice and the member's packed accessory list.
#include <gtest/gtest.h>

#include "menu_item_shop_fixture.h"
#include "mode/global_addresses.h"

namespace menu_item_shop_test {
namespace menu_item_shop_sell_test {
namespace {

constexpr u32 kItemIds = game_globals::game_data + 8230,
              kItemCounts = game_globals::game_data + 8080;
constexpr u32 kWeaponIds = game_globals::game_data + 7580,
              kWeaponCounts = game_globals::game_data + 7480;
constexpr u32 kAccessoryIds = game_globals::game_data + 7880,
              kAccessoryCounts = game_globals::game_data + 7680;
constexpr u32 kCharacters = game_globals::game_data + 620, kAccessoriesOffset = 116;

class SellPath : public ItemShopTest {
 protected:
  // Sell confirmed; `opening` frames later the category loop reads its first action.
  static Script sell(u32 opening = kCategoryOpeningFrames) {
    return Script().after(kOpeningFrames, kDown).then({kCircle}).wait(opening - 1);
  }
  std::vector<u32> highlights() const {
    std::vector<u32> out;
    for (const Call& c : logged({kTagHighlight})) out.push_back(c.args[0]);
    return out;
  }
  // The Sell window's rows after the first `rows`, missing.
  void keep_rows(u32 rows) {
    for (u32 k = rows; k < 4; ++k)
      set(kit::tables::kItemShopChoiceWindowImages + 4 * (8 + 2 * k), 0xFFFF);
  }
  void wear(u32 c, std::array<u8, 3> accessories) {
    for (u32 k = 0; k < 3; ++k)
      set_byte(kCharacters + 164 * c + kAccessoriesOffset + k, accessories[k]);
  }
  std::vector<u8> sell_list_copy(u32 part) const { return bytes(kSellListCopy + 8 * part, 8); }
};

TEST_F(SellPath, TheWindowOpensOnItemsAndDownRunsWeaponsAccessoriesWornThenWrapsAndUpWraps) {
  open(0);
  visit(sell().then({kDown, kDown, kDown, kDown, kUp, kUp, kCross, kCross}));
  // Top Sell (1), then the categories 3, 2, 1, 0, 3 (wrapped), 0 (up wraps), 1, then back on top.
  EXPECT_EQ(highlights(), (std::vector<u32>{1, 6, 5, 4, 3, 6, 3, 4, 1}));
  std::vector<u32> placed;
  for (const Call& c : logged({kTagLabelPlace})) {
    if (c.args[2] == 3) placed.push_back(c.args[1]);
  }
  EXPECT_EQ(placed, (std::vector<u32>{3, 2, 1, 0, 3, 0, 1}));
  EXPECT_EQ(byte(state + st::kChoiceCount), 4);
  EXPECT_EQ(sounds(), (std::vector<u32>{2, 91})) << "Sell's confirm and the zoom-in";
  EXPECT_TRUE(logged({kTagSellList}).empty());
  // Cross hid the category labels; the return from Sell rendered the top ones again.
  const std::vector<Call> labels = logged({kTagRenderOrClear});
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(labels[labels.size() - 2],
            call_of(kTagRenderOrClear, {0, 4, kit::tables::kItemShopSellLabelIds}));
  EXPECT_EQ(labels.back(), call_of(kTagRenderOrClear, {1, 4, kit::tables::kItemShopTopLabelIds}));
  EXPECT_EQ(logged({kTagFrame}).size(), kOpeningFrames + 2 + kCategoryOpeningFrames + 6 + 1 + 4)
      << "one frame a category pass, one for the top's last pass, four to fade out";
}

TEST_F(SellPath, EachInventoryCategoryRunsTheSellListOnItsArraysAndComesBackToTheWindow) {
  struct Case {
    u32 downs;
    std::vector<u32> list, kind;
    const char* what;
  };
  const Case cases[] = {
      {0, {150, kItemIds, kItemCounts}, {2, 1, kItemCounts}, "items"},
      {1, {100, kWeaponIds, kWeaponCounts}, {0, 1, kWeaponCounts}, "weapons"},
      {2, {200, kAccessoryIds, kAccessoryCounts}, {1, 1, kAccessoryCounts}, "accessories"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_log();
    open(0);
    Script s = sell();
    for (u32 k = 0; k < c.downs; ++k) s.then({kDown});
    visit(s.then({kCircle, kCross, kCross}));
    const Call list = logged({kTagSellList}).at(0);
    EXPECT_EQ(list.args, c.list);
    EXPECT_EQ(logged({kTagSellListKind}).at(0).args, c.kind);
    EXPECT_EQ(logged({kTagSellListMember}).at(0).args[0], 0u);
    EXPECT_EQ(logged({kTagHideDetails}), (std::vector<Call>{call_of(kTagHideDetails, {1, 0})}));
    // Back in the window on the same category, redrawn once.
    const std::vector<u32> h = highlights();
    EXPECT_EQ(h[h.size() - 2], 6 - c.downs);
    EXPECT_EQ(h[h.size() - 3], 6 - c.downs);
    EXPECT_EQ(sounds(), (std::vector<u32>{2, 91, 2}));
  }
}

TEST_F(SellPath, AWindowOfOneRowOpensInOneStepAndTheCursorKeepsToTheRowsShown) {
  open(0);
  keep_rows(1);
  // One frame, then four for the one row; the cursor starts on items all the same; up from
  // items goes to row 0, down from row 0 wraps to row 0, and circle there runs the member path.
  visit(sell(1 + 4).then({kUp, kDown, kCircle, kCross, kCross, kCross}));
  EXPECT_EQ(byte(state + st::kChoiceCount), 1);
  EXPECT_EQ(highlights(), (std::vector<u32>{1, 6, 3, 3, 1}));
  EXPECT_EQ(logged({kTagNoticeOpen}), (std::vector<Call>{call_of(kTagNoticeOpen, {152})}));
  EXPECT_EQ(logged({kTagHideDetails}), (std::vector<Call>{call_of(kTagHideDetails, {0, 0})}))
      << "cross in the portrait choice runs no list";
  EXPECT_TRUE(logged({kTagSellList}).empty());
}

TEST_F(SellPath, AWindowWithoutRowsKeepsTheCursorOnItems) {
  open(0);
  keep_rows(0);
  visit(sell(1 + 0).then({kUp, kDown, kCircle, kCross, kCross}));
  EXPECT_EQ(byte(state + st::kChoiceCount), 0);
  EXPECT_EQ(logged({kTagSellList}).at(0).args[0], 150u) << "items";
}

TEST_F(SellPath, TheMemberPathSellsTheChosenMembersAccessoriesPackedInSlotOrder) {
  struct Case {
    u16 present;
    std::vector<u8> moves;  // in the portrait row, before circle
    u32 member;
    std::array<u8, 3> worn;
    std::vector<u8> ids, shown;
    u32 frames;  // shown when the notice closed
    const char* what;
  };
  const Case cases[] = {
      {bits({0, 3, 6}),
       {kRight, kRight, kLeft},
       3,
       {5, 0, 9},
       {5, 9},
       {1, 1},
       0b010,
       "a gap in the slots"},
      {bits({0, 3, 6}), {kLeft}, 6, {0, 0, 0}, {}, {}, 0b100, "left wraps to the last; none worn"},
      {bits({0, 3, 6}),
       {kLeft, kRight},
       0,
       {7, 8, 4},
       {7, 8, 4},
       {1, 1, 1},
       0b001,
       "right wraps to the first"},
      {bits({2, 5}), {}, 2, {11, 0, 0}, {11}, {1}, 0b001, "portrait 0 without character 0"},
      // The frame starts as if on portrait 1, so a first move there lights none.
      {bits({2, 5}), {kRight}, 5, {0, 0, 12}, {12}, {1}, 0, "the second portrait at once"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_log();
    open(0);
    set_members(c.present, c.present);
    wear(c.member, c.worn);
    Script s = sell().then({kDown, kDown, kDown, kCircle});
    for (const u8 m : c.moves) s.then({m});
    visit(s.then({kCircle, kCross, kCross}));
    EXPECT_EQ(logged({kTagSellList}).at(0).args[0], 8u);
    EXPECT_EQ(logged({kTagSellListKind}).at(0).args[0], 1u);
    EXPECT_EQ(logged({kTagSellListKind}).at(0).args[1], 0u) << "a member's list";
    EXPECT_EQ(logged({kTagSellListMember}).at(0).args[0], c.member);
    std::vector<u8> ids = c.ids, shown = c.shown;
    ids.resize(8, 0);
    shown.resize(8, 0);
    EXPECT_EQ(sell_list_copy(0), ids);
    EXPECT_EQ(sell_list_copy(1), std::vector<u8>(8, 1)) << "every count 1";
    EXPECT_EQ(sell_list_copy(2), shown);
    EXPECT_EQ(logged({kTagNoticeClose}), (std::vector<Call>{call_of(kTagNoticeClose, {c.frames})}));
    EXPECT_EQ(logged({kTagHideDetails}), (std::vector<Call>{call_of(kTagHideDetails, {1, 0})}));
  }
}

}  // namespace
}  // namespace menu_item_shop_sell_test
}  // namespace menu_item_shop_test
