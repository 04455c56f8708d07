// The buy list's prepared lists and lines through the real GPU device: after a few passes over
// the kit's shop 0 (two cart entries, the cursor on weapon 40, which three members may equip and
// one carries), on the kit's legible sheet with the label planes' palettes where the game loads
// its text palettes from, the panels, the rows' names and prices, the description, headings,
// cart numbers, held count, holder mark, portraits, tinted changes and portrait frames drawn as
// the shop's frame draws them, the headings in the legible sheet's letters; the picture reads as
// laid out and equals the golden one.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "menu_item_shop_fixture.h"
#include "mode/global_addresses.h"
#include "qel_testkit/slice/screen_text.h"
#include "qel_testkit/slice/system_text.h"
#include "qel_toolkit_testkit/golden.h"

namespace menu_item_shop_test {
namespace menu_item_shop_scene_test {
namespace {

constexpr u32 kCharacters = game_globals::game_data + 620;

class Scene : public ItemShopTest {
 protected:
  void wear(u32 c, u32 slot, u8 weapon) { set_byte(kCharacters + 164 * c + 106 + slot, weapon); }
  // Names in letters for the shop's first stock of each kind: a name table holds one text a
  // byte, so each id's name is the tail of the one before it ("ABCDEF", "BCDEF", ...).
  void name_stock() {
    for (const auto& [names, first, letters] : kStockNames) {
      set_bytes(names + first, std::vector<u8>(letters.begin(), letters.end()));
      set_byte(names + first + static_cast<u32>(letters.size()), 0);
    }
  }
  // The label planes' colours as the picture shows them, and the tinted digits.
  static bool plane_0(const u8* c) { return c[0] == 255 && c[1] == 0 && c[2] == 0; }
  static bool plane_1(const u8* c) { return c[0] == 0 && c[1] == 0 && c[2] == 255; }
  static bool redder(const u8* c) { return c[0] > c[2]; }
  static bool bluer(const u8* c) { return c[2] > c[0]; }
  struct StockNames {
    u32 names, first;
    std::string_view letters;
  };
  static constexpr StockNames kStockNames[] = {
      {kWeaponNames, kit::kShopFirstWeapon, "ABCDEF"},
      {kAccessoryNames, kit::kShopFirstAccessory, "GHIJKL"},
      {kItemNames, kit::kShopFirstItem, "MNOPQR"}};
};

TEST_F(Scene, TheBuyListsListsAndLinesDrawWhereTheyWereLaidOut) {
  open(0, qel_testkit::slice::legible_menu());
  decode_figures_as_digits(menu_screens_test::kCodePairs);
  // The label planes' palettes where the game's text palette loading takes them from.
  set_bytes(game_globals::text_palette, bytes(menu_widgets_test::kPalettes + 32, 64));
  name_stock();
  wear(0, 0, 42);  // attack bonus 11 against 12: a gain of 1
  wear(1, 0, 41);  // 8: a gain of 4, and carrying weapon 40 as well
  wear(1, 1, 40);
  wear(2, 0, 47);  // 26: a loss of 14
  script({});
  call(kSetUp);
  const u32 weapons = word(word(state + ms::kTableDirectory));
  set_byte(weapons + 16 * 40 + 12, 12);
  // Weapon 40's description, a text a byte as the name tables hold theirs.
  const std::string_view description = "A FINE BLADE";
  const u32 descriptions = word(details() + sd::kWeaponDescriptions);
  std::vector<u8> text(description.begin(), description.end());
  text.push_back(0);
  set_bytes(descriptions + kit::kShopFirstWeapon, text);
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
  const qel_toolkit::Frame shown = picture();
  namespace slice = qel_testkit::slice;
  // The rows' names and prices in their planes' colours, in stock order.
  std::vector<std::string> names, prices;
  for (u32 i = 0; i < 8; ++i) {
    const u32 id = byte(state + st::kStockIds + i), kind = byte(state + st::kStockKinds + i);
    const StockNames& n = kStockNames[kind];
    names.emplace_back(n.letters.substr(id - n.first));
    prices.push_back(std::to_string(kit::shop_price(kind, id)));
  }
  EXPECT_EQ(slice::read_lines(shown, {30, 48, 130, 160}, plane_0), names);
  EXPECT_EQ(slice::read_lines(shown, {140, 48, 180, 160}, plane_1), prices);
  EXPECT_EQ(slice::read_lines(shown, {180, 48, 210, 160}, slice::sheet_digit),
            (std::vector<std::string>{"12", "3"}))
      << "the cart numbers beside their rows";
  EXPECT_EQ(slice::screen_text(shown, {32, 14, 284, 34}, plane_0),
            slice::seen(std::string(description)));
  EXPECT_EQ(slice::screen_text(shown, {224, 122, 288, 158}, plane_1), "0") << "none held";
  // The headings' words at their places: three over the list's columns, one in the held box.
  for (u32 k = 0; k < 4; ++k) {
    const u32 x = word(kit::tables::kItemShopHeadingX + 4 * k);
    const u32 y = word(kit::tables::kItemShopHeadingY + 4 * k);
    EXPECT_EQ(slice::screen_text(shown, {x, y, x + kit::kLetteredHeadingWidth, y + 8},
                                 slice::sheet_digit),
              kit::kShopHeadingWords[k])
        << "heading " << k;
  }
  // Each present member's portrait (the kit's fill of its own colour) in its slot's frame.
  for (u32 c = 0; c < 3; ++c) {
    const u32 x = static_cast<u32>(shalf(game_globals::item_shop_portrait_x_table + 4 * c));
    EXPECT_EQ(pixel(x + 4, 170) & 0x7FFF, kit::sheet_colour(static_cast<u8>(1 + c)))
        << "the portrait of member " << c;
  }
  // Under the portraits: gains of 1 and 4 tinted red, a loss of 14 blue.
  EXPECT_EQ(slice::screen_text(shown, {60, 180, 170, 205}, redder), "14");
  EXPECT_EQ(slice::screen_text(shown, {60, 180, 170, 205}, bluer), "14");
  const auto matched = qel_toolkit_testkit::match_golden(
      shown, std::filesystem::path(MENU_ITEM_SHOP_GOLDEN) / "menu_item_shop_buy_list.png",
      MENU_ITEM_SHOP_TEST_OUTPUT, {.channel = 0, .differing = 0});
  EXPECT_TRUE(matched.has_value()) << (matched ? "" : matched.error().message);
}

}  // namespace
}  // namespace menu_item_shop_scene_test
}  // namespace menu_item_shop_test
