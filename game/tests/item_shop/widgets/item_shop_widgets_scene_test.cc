// The buy list's widgets through the real GPU device: its three panels (the list panel with its
// scroll bar), the animated list cursor moving down the rows, the thumb following the first
// row, the buy label and three members' portraits. Over 40 frames the picture equals the host's
// compositing of the frame's table, the Parts' rectangles show the cells they should, and the
// last frame matches its golden picture.
#include <filesystem>

#include "item_shop_widgets_fixture.h"
#include "qel_toolkit_testkit/golden.h"

namespace item_shop_widgets_test {
namespace item_shop_widgets_scene_test {
namespace {

constexpr u32 kLabels = 1760;

class ItemShopWidgetScene : public ItemShopWidgetsTest {
 protected:
  void SetUp() override {
    ItemShopWidgetsTest::SetUp();
    call(kPanelOpen, {2, 12, 42, 196, 116, 0, 1});
    call(kPanelOpen, {3, 32, 14, 252, 20, 0, 0});
    call(kPanelOpen, {5, 224, 122, 64, 36, 0, 0});
    const u32 ids = kArguments + 0x300;
    set_byte(ids, 6), set_byte(ids + 1, 2);
    const u32 labels = state + kLabels, shown = flags + kLabelsShown;
    call(kLabelRenderOrClear, {1, 2, labels, ids, shown});
    call(kLabelPlace,
         {2, labels, ids, game_globals::item_shop_sell_label_x_offsets, shown, 0, 0, 1});
    set_present({0, 1, 2});
    call(kRevealPortraits);
    call(kListCursorAlloc);
  }

  u16 at(u32 x, u32 y) const { return static_cast<u16>(vram(x, y) & 0x7FFF); }

  qel_toolkit::Frame picture() const {
    qel_toolkit::Frame f;
    f.width = menu_widgets_test::kWidth;
    f.height = menu_widgets_test::kHeight;
    f.rgba.resize(std::size_t{f.width} * f.height * 4);
    for (u32 y = 0; y < menu_widgets_test::kHeight; ++y) {
      for (u32 x = 0; x < menu_widgets_test::kWidth; ++x) {
        u8* out = &f.rgba[(std::size_t{y} * f.width + x) * 4];
        for (u32 i = 0; i < 3; ++i) {
          const u32 c = vram(x, y) >> (5 * i) & 31;
          out[i] = static_cast<u8>(c << 3 | c >> 2);
        }
        out[3] = 255;
      }
    }
    return f;
  }
};

TEST_F(ItemShopWidgetScene, FortyFramesOfTheBuyListsWidgetsComposeAsTheRectanglesSay) {
  using menu_widgets_test::sheet_colour;
  const u16 grey = static_cast<u16>(6 | 6 << 5 | 6 << 10);  // the fill over black
  for (u32 frame = 0; frame < 40; ++frame) {
    SCOPED_TRACE(::testing::Message() << "frame " << frame);
    const u32 row = frame % 8, first = frame % 13;
    // The list's placings of this pass, then the frame, which draws each from its stamped half.
    call(kListCursorPlace, {row});
    call(kScrollBarShow, {20, first});
    call(kShopFrame);
    call(menu_widgets_test::kSceneShow);
    expect_picture();
    // Where the Parts put the pieces.
    EXPECT_EQ(at(100, 100), grey) << "the list panel's fill";
    EXPECT_EQ(at(60, 37), sheet_colour(1)) << "its top edge, from x 20";
    EXPECT_EQ(at(150, 16), sheet_colour(1)) << "the title panel's top edge";
    EXPECT_EQ(at(8, 70), sheet_colour(3)) << "the list panel's left edge, outer half";
    const s32 thumb_top = 50 + static_cast<s32>(first * 100 / 12 * 4000 / 10000);
    EXPECT_EQ(at(16, thumb_top + 1), sheet_colour(11)) << "the thumb";
    EXPECT_EQ(at(16, thumb_top + 59), sheet_colour(11));
    const s32 cursor_top = 51 + 13 * static_cast<s32>(row);
    EXPECT_EQ(at(27, cursor_top), sheet_colour(13)) << "the cursor beside row " << row;
    const u32 buy = state + kLabels, shown_copy = buy + 40 * byte(buy + 125);
    EXPECT_EQ(screen_unlike(shalf(shown_copy + 8), shalf(shown_copy + 10), byte(buy + 126),
                            menu_widgets_test::kPlane0Colour, "6"),
              0u)
        << "the buy label, entry 6";
    for (u32 s = 0; s < 3; ++s) {
      EXPECT_EQ(at(kPortraitXs[s] + 2, 168), sheet_colour(s % 4 + 1)) << "portrait " << s;
    }
    if (HasFailure()) break;
  }
  const auto matched = qel_toolkit_testkit::match_golden(
      picture(), std::filesystem::path(ITEM_SHOP_WIDGETS_GOLDEN) / "item_shop_widgets_buy_list.png",
      ITEM_SHOP_WIDGETS_TEST_OUTPUT, {.channel = 0, .differing = 0});
  EXPECT_TRUE(matched.has_value()) << (matched ? "" : matched.error().message);
}

}  // namespace
}  // namespace item_shop_widgets_scene_test
}  // namespace item_shop_widgets_test
