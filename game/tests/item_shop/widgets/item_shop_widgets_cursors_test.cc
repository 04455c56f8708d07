// The shops' list cursor and scroll bar thumb: the thumb's length and drop for lists that fit
// and lists that scroll, re-placed without a new block; the cursor's cells 351 down to 347 and
// round again, six placings each after the first five, 13 pixels a row beside the list panel;
// and a cursor whose shown byte is clear not drawn.
#include "item_shop_widgets_fixture.h"

namespace item_shop_widgets_test {
namespace {

class ItemShopCursors : public ItemShopWidgetsTest {
 protected:
  u32 bar() const { return word(state + ms::kScrollBar); }
  u32 cursor() const { return word(state + ms::kListCursors); }
  // The cell a cursor placing drew: the synthetic cells 347 + f are 8 + 2 f wide.
  u32 cursor_cell() const {
    const u32 v = cursor() + 80;
    return 347 + static_cast<u32>(vx(v, 1) - vx(v, 0) - 8) / 2;
  }
};

TEST_F(ItemShopCursors, TheThumbFillsTheTrackOrDropsWithTheFirstRow) {
  struct Case {
    u32 total, first;
    s32 offset, height;
  };
  const Case cases[] = {{0, 0, 0, 100},  {8, 0, 0, 100},  {8, 3, 0, 100},  {9, 0, 0, 60},
                        {9, 1, 40, 60},  {11, 1, 13, 60}, {11, 2, 26, 60}, {11, 3, 40, 60},
                        {20, 6, 20, 60}, {20, 12, 40, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.total << " rows from " << c.first);
    call(kScrollBarShow, {c.total, c.first});
    EXPECT_EQ(flag(fb::kScrollBarShown), 1u);
    EXPECT_EQ(rect(bar() + 80),
              (std::array<s32, 4>{12, 50 + c.offset, 20, 50 + c.offset + c.height}));
    EXPECT_EQ(byte(bar() + 112), buffer_index());
    set_buffer_index(1 - buffer_index());
  }
}

TEST_F(ItemShopCursors, ReShowingThePlacedThumbTakesNoNewBlock) {
  call(kScrollBarShow, {20, 0});
  const u32 block = bar();
  const u32 next_free = call(menu_widgets_test::kHeapAlloc, {16});
  call(menu_widgets_test::kHeapFree, {next_free});
  call(kScrollBarShow, {20, 12});
  EXPECT_EQ(bar(), block);
  EXPECT_EQ(call(menu_widgets_test::kHeapAlloc, {16}), next_free) << "nothing more allocated";
  EXPECT_EQ(vy(bar() + 80, 0), 90);
}

TEST_F(ItemShopCursors, TheCursorRunsThroughItsCellsSixPlacingsEach) {
  call(kListCursorAlloc);
  EXPECT_EQ(flag(fb::kListCursorShown), 0u) << "allocated, not shown";
  EXPECT_EQ(word(cursor() + 112), 4u);
  std::vector<u32> drawn;
  for (u32 k = 0; k < 36; ++k) {
    call(kListCursorPlace, {0});
    drawn.push_back(cursor_cell());
  }
  std::vector<u32> want(5, 351);
  for (const u32 cell : {350u, 349u, 348u, 347u, 351u}) want.insert(want.end(), 6, cell);
  want.push_back(350);
  EXPECT_EQ(drawn, want);
  EXPECT_EQ(flag(fb::kListCursorShown), 1u);
}

TEST_F(ItemShopCursors, RowsAreThirteenPixelsApartBesideTheListPanel) {
  call(kListCursorAlloc);
  call(kListCursorPlace, {0});
  const std::array<s32, 4> row0 = rect(cursor() + 80);
  // The cell's own offset (-2, 1) and size (16 x 8) at full scale.
  EXPECT_EQ(row0, (std::array<s32, 4>{26, 51, 42, 59}));
  set_buffer_index(1);
  call(kListCursorPlace, {7});
  EXPECT_EQ(vy(cursor() + 80, 0) - row0[1], 91);
  EXPECT_EQ(vx(cursor() + 80, 0), row0[0]);
  EXPECT_EQ(byte(cursor() + 117), 1u);
}

TEST_F(ItemShopCursors, ACursorWhoseShownByteIsClearIsNotDrawn) {
  call(kListCursorAlloc);
  call(kListCursorPlace, {2});
  call(menu_widgets_test::kDrawListCursors);
  EXPECT_EQ(added(), (std::vector<u32>{cursor() + 40 * buffer_index()}));
  call(menu_widgets_test::kClearOt);
  set_flag(fb::kListCursorShown, 0);
  call(menu_widgets_test::kDrawListCursors);
  EXPECT_TRUE(added().empty());
}

}  // namespace
}  // namespace item_shop_widgets_test
