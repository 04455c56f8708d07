// The gear shop's label tables: a table rendered pair by pair into the label pages (the shops'
// renderer at base line 2), and one label placed on its highlight entry (mode 0, the table's
// other labels hidden) or at the buy list's place (mode 1). Apart from labels.cc, whose clear
// every menu screen links without the shops' renderer.
#include "gear_shop/gear_shop.h"
#include "item_shop/item_shop.h"
#include "menu/menu.h"
#include "menu/screens/gear_shop.h"
#include "runtime/memory.h"

namespace {

using namespace menu;

constexpr s32 kRenderedBaseLine = 2;
constexpr s32 kHighlightGap = 22, kHighlightRise = 34;
constexpr s32 kBuyFirstLabelX = 236, kBuyLabelX = 206, kBuyLabelY = 126;

}  // namespace

extern "C" {

void gear_shop_label_render_table(s32 count, u32 labels, u32 ids) {
  item_shop_label_render_pairs(labels, ids, kRenderedBaseLine, count);
}

void gear_shop_label_place(s32 count, u32 labels, u32 x_offsets, u32 shown, s32 index,
                           s32 place_base, s32 mode) {
  MenuLabel& l = folded<MenuLabel>(labels + sizeof(MenuLabel) * static_cast<u32>(index));
  const u8 b = layout_copy();
  if (mode == 0) {
    gear_shop_label_clear_shown(count, shown);
    const u32 entry = static_cast<u32>(index + place_base);
    const s32 x = folded<s32>(screens::kGearHighlightXTable + 4 * entry) +
                  folded<s32>(x_offsets + 4 * static_cast<u32>(index)) + kHighlightGap;
    const s32 y =
        table_entry(screens::kGearHighlightYTable, static_cast<s32>(entry)) - kHighlightRise;
    set_line_corners(l.quads[b], x, y, l.width);
  } else if (mode == 1) {
    set_line_corners(l.quads[b], index == 0 ? kBuyFirstLabelX : kBuyLabelX, kBuyLabelY, l.width);
  }
  l.buffer = b;
  folded<u8>(shown + static_cast<u32>(index)) = 1;
}

}  // extern "C"
