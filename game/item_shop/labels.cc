// The shops' labels and portraits: a label table rendered pair by pair into the label pages
// (the main menu's renderer, one body), shown bytes cleared, one label placed beside a highlight
// position or at the buy label's place; and the present members' portraits revealed over eleven
// frames, one character index more a frame (`portraits.cc` lays out each frame's).
#include "gear_shop/gear_shop.h"
#include "item_shop/item_shop.h"
#include "menu/menu.h"
#include "menu/screens/shop.h"
#include "menu/sheet_cells.h"
#include "runtime/runtime.h"

namespace {

using namespace menu;

constexpr s32 kRenderedBaseLine = 2;
constexpr s32 kHighlightGap = 22, kHighlightRise = 34;
constexpr s32 kBuyLabelX = 236, kBuyLabelY = 126;
constexpr s32 kRevealFrames = 11;

MenuLabel& label_at(u32 labels, s32 index) {
  return folded<MenuLabel>(labels + sizeof(MenuLabel) * static_cast<u32>(index));
}

}  // namespace

extern "C" {

void item_shop_label_render_pairs(u32 labels, u32 ids, s32 base_line, s32 count) {
  menu_label_render_pairs(labels, ids, base_line, count);
}

void item_shop_label_render_or_clear_shown(s32 render, s32 count, u32 labels, u32 ids, u32 shown) {
  if (render != 0) {
    item_shop_label_render_pairs(labels, ids, kRenderedBaseLine, count);
  } else {
    gear_shop_label_clear_shown(count, shown);
  }
}

// Mode 0 shows the label alone, beside highlight position `position_base` + `index`; mode 1
// adds the label at the buy label's place.
void item_shop_label_place(s32 count, u32 labels, u32 ids, u32 x_offsets, u32 shown, s32 index,
                           s32 position_base, s32 mode) {
  MenuLabel& l = label_at(labels, index);
  if (mode == 0) {
    item_shop_label_render_or_clear_shown(0, count, labels, ids, shown);
    const s32 i = position_base + index;
    const s32 x = folded<s32>(screens::kShopHighlightXTable + 4 * static_cast<u32>(i)) +
                  folded<s32>(x_offsets + 4 * static_cast<u32>(index)) + kHighlightGap;
    set_line_corners(l.quads[layout_copy()], x,
                     table_entry(screens::kShopHighlightYTable, i) - kHighlightRise, l.width);
  } else if (mode == 1) {
    set_line_corners(l.quads[layout_copy()], kBuyLabelX, kBuyLabelY, l.width);
  }
  l.buffer = layout_copy();
  folded<u8>(shown + static_cast<u32>(index)) = 1;
}

void item_shop_reveal_portraits() {
  flags().portraits_shown = 1;
  for (s32 n = 1; n <= kRevealFrames; n++) {
    screens::lay_out_portraits(n, screens::kShopPortraitXTable);
    item_shop_run_frame();
    qel_loop_poll();
  }
}

}  // extern "C"
