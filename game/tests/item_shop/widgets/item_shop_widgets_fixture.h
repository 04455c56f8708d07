// The host side of the item shop widget suite: the menu widget suite's compositing set-up (the
// real GPU device, the heap, MenuState with its flag, highlight and marker blocks and panels 0
// and 1, the synthetic sheet and font) with the shops' other blocks allocated, portrait cells
// 334 to 344, the holder mark and the quantity mark on the sheet, and the item shop program's
// position tables and bit masks in place.
#pragma once

#include <array>
#include <cstring>
#include <vector>

#include "item_shop_widgets_entries.h"
#include "menu/global_addresses.h"
#include "tests/menu/widgets/menu_widgets_compositing.h"

namespace item_shop_widgets_test {

using menu_widgets_test::CompositingTest;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;
namespace ms = menu_widgets_test::ms;
namespace fb = menu_widgets_test::fb;
namespace mp = menu_widgets_test::mp;
using menu_widgets_test::kArguments;
using menu_widgets_test::kHeapAlloc;
using menu_widgets_test::kHeapFree;
using menu_widgets_test::kSheet;

// MenuState and shop-details offsets of the shop's widgets.
namespace st {
constexpr u32 kMemberPresent = 780, kShopDetails = 1104, kListCursorBlocks = 1092;
}  // namespace st
namespace sd {
constexpr u32 kPortraitQuads = 0, kWeaponDescriptions = 17972, kAccessoryDescriptions = 17976;
constexpr u32 kItemDescriptions = 17968, kPortraitCount = 18085, kPortraitBuffer = 18086;
}  // namespace sd
// The flags byte of the portraits, and of the `labels` records' shown flags.
constexpr u32 kPortraitsShown = 90, kLabelsShown = 12;

// The item shop program's tables the widgets read (test values).
constexpr std::array<s32, 7> kHighlightXs = {100, 110, 120, 40, 50, 60, 70};
constexpr std::array<s32, 7> kHighlightYs = {60, 80, 100, 120, 140, 160, 180};
constexpr std::array<s32, 9> kPortraitXs = {12, 44, 76, 108, 140, 172, 204, 236, 268};
constexpr std::array<s32, 4> kLabelXOffsets = {0, 4, -6, 10};
constexpr std::array<u16, 16> kBitMasks = {1,   2,   4,    8,    16,    32,    64,     128,
                                           256, 512, 1024, 2048, 0x801, 0x300, 0xF000, 0x8400};

class ItemShopWidgetsTest : public CompositingTest {
 protected:
  void SetUp() override {
    CompositingTest::SetUp();
    make_sheet(shop_cells());
    upload_sheet();
    for (const u32 block : {2u, 3u, 4u, 6u, 7u}) call(kShopBlock, {block, 1});
    details = word(state + st::kShopDetails);
    for (u32 k = 0; k < 7; ++k) {
      set(game_globals::item_shop_highlight_x_table + 4 * k, u(kHighlightXs[k]));
      set(game_globals::item_shop_highlight_y_table + 4 * k, 0xABCD0000u | u(kHighlightYs[k]));
    }
    for (u32 k = 0; k < 9; ++k)
      set(game_globals::item_shop_portrait_x_table + 4 * k, u(kPortraitXs[k]));
    for (u32 k = 0; k < 4; ++k) {
      set(game_globals::item_shop_sell_label_x_offsets + 4 * k, u(kLabelXOffsets[k]));
    }
    for (u32 k = 0; k < 16; ++k) set_half(game_globals::item_shop_bit_masks + 2 * k, kBitMasks[k]);
  }

 public:
  // The widget cells with the portraits (cells 334 to 344), the holder and quantity marks.
  static std::vector<menu_widgets_test::Cell> shop_cells() {
    std::vector<menu_widgets_test::Cell> cells = menu_widgets_test::widget_cells();
    for (u32 c = 0; c < 11; ++c)
      cells.push_back({334 + c, 16, 14, 0, 0, static_cast<u8>(c % 4 + 1)});
    cells.push_back({14, 8, 6, 0, 0, 15});   // the holder mark
    cells.push_back({229, 8, 8, 0, 0, 12});  // the sell list's quantity mark
    return cells;
  }
  // A quad's corners as (x, y) in drawing order, from its positions at 8, 16, 24, 32.
  std::array<s32, 8> corners(u32 quad) const {
    std::array<s32, 8> out{};
    for (u32 i = 0; i < 4; ++i) {
      out[2 * i] = shalf(quad + 8 + 8 * i);
      out[2 * i + 1] = shalf(quad + 10 + 8 * i);
    }
    return out;
  }
  // A vertex rectangle back in screen pixels: (x0, y0, x1, y1) from vertices 0 and 3.
  std::array<s32, 4> rect(u32 verts) const {
    return {vx(verts, 0), vy(verts, 0), vx(verts, 3), vy(verts, 3)};
  }
  void set_present(std::initializer_list<u32> characters) {
    for (u32 c = 0; c < 16; ++c) set_byte(state + st::kMemberPresent + c, 0);
    for (const u32 c : characters) set_byte(state + st::kMemberPresent + c, 1);
  }

  u32 details = 0;
};

}  // namespace item_shop_widgets_test
