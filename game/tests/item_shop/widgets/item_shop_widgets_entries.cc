// The item shop widget test module's entries: one case per routine under test, its arguments
// from the argument block; the buy list's frame for the scene on the real GPU device (the frame's
// swap, view and growth, then the drawers in the shop frame's order); the benchmark's layout
// and drawing; the menu widget entries for the rest.
#include "item_shop_widgets_entries.h"

#include "gte/gte.h"
#include "item_shop/item_shop.h"
#include "item_shop_widgets_dispatch.h"
#include "member_change/member_change.h"
#include "menu/menu.h"
#include "menu/screens/shop.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "tests/menu/widgets/menu_widgets_dispatch.h"

using namespace item_shop_widgets_test;
using menu_widgets_test::kArguments;

namespace {

u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

void shop_block(u32 block, s32 allocate) {
  switch (block) {
    case 0:
      item_shop_alloc_or_free_card_state(allocate);
      return;
    case 1:
      item_shop_alloc_or_free_flags(allocate);
      return;
    case 2:
      item_shop_alloc_or_free_screen_images(allocate);
      return;
    case 3:
      item_shop_alloc_or_free_sprite_lists(allocate);
      return;
    case 4:
      item_shop_alloc_or_free_table_directory(allocate);
      return;
    case 5:
      item_shop_alloc_or_free_prims(allocate);
      return;
    case 6:
      item_shop_alloc_or_free_name_entry_block(allocate);
      return;
    case 7:
      item_shop_alloc_or_free_shop_details(allocate);
      return;
  }
}

// The frame's swap: the other draw buffer and half, its table cleared, the view loaded.
void swap_and_load_view() {
  MenuState& s = menu::state();
  const u32 first = address_of(&s.draw_buffers[0]);
  s.draw_buffer = s.draw_buffer == first ? address_of(&s.draw_buffers[1]) : first;
  s.buffer_index = s.buffer_index == 0 ? 1 : 0;
  ClearOTagR(menu::ot_entry(0), 16);
  gpu_build_rotation_matrix(address_of(&s.view_angles), address_of(&s.view_matrix));
  TransMatrix(address_of(&s.view_matrix), address_of(&s.view_offset));
  set_rotation(address_of(&s.view_matrix));
  qel_gte_SetTransMatrix(address_of(&s.view_matrix));
}

// The buy list's widgets in the shop frame's order, front layer first: labels, highlight and
// cursor, the portraits, the thumb, then the panels.
void draw_shop_widgets() {
  item_shop_panel_grow_opening();
  member_change_draw_command_labels();
  member_change_draw_list_labels();
  item_shop_draw_highlight_sprite();
  item_shop_draw_list_cursors();
  const menu::screens::ShopDetails& d = menu::screens::shop_details();
  item_shop_draw_quads(d.portrait_count, address_of(d.portrait_quads), d.portrait_buffer);
  item_shop_draw_scroll_bar();
  item_shop_draw_panels();
}

// The buy list's three panels, its cursor and thumb, and eight labels placed, then drawn.
void bench_shop_widgets() {
  MenuState& s = menu::state();
  swap_and_load_view();
  item_shop_panel_layout(2, 12, 42, 196, 116, 1, 4, 1);
  item_shop_panel_layout(3, 32, 14, 252, 20, 1, 4, 0);
  item_shop_panel_layout(5, 224, 122, 64, 36, 1, 4, 0);
  item_shop_list_cursor_place(3);
  item_shop_scroll_bar_show(20, 6);
  const u32 labels = address_of(s.command_labels);
  const u32 shown = address_of(menu::flags().command_labels_shown);
  for (s32 k = 0; k < 8; k++) {
    item_shop_label_place(8, labels, 0, menu::screens::kShopSellLabelXOffsets, shown, k % 4, 0,
                          k / 4);
  }
  draw_shop_widgets();
}

}  // namespace

namespace item_shop_widgets_test {

u32 dispatch(u32 entry) {
  switch (entry) {
    case kShopBlock:
      shop_block(arg(0), sarg(1));
      return 0;
    case kDataSet:
      item_shop_load_or_release_data_set(sarg(0));
      return 0;
    case kTestBit:
      return item_shop_test_bit(static_cast<u16>(arg(0)), static_cast<u8>(arg(1)));
    case kTintQuads:
      item_shop_tint_quads(sarg(0), arg(1), sarg(2));
      return 0;
    case kPanelOpen:
      item_shop_panel_open(sarg(0), sarg(1), sarg(2), sarg(3), sarg(4), sarg(5), sarg(6));
      return 0;
    case kPanelLayout:
      item_shop_panel_layout(sarg(0), sarg(1), sarg(2), sarg(3), sarg(4), sarg(5), sarg(6),
                             sarg(7));
      return 0;
    case kGrowOpening:
      item_shop_panel_grow_opening();
      return 0;
    case kDrawPanels:
      item_shop_draw_panels();
      return 0;
    case kListCursorAlloc:
      item_shop_list_cursor_alloc();
      return 0;
    case kListCursorPlace:
      item_shop_list_cursor_place(sarg(0));
      return 0;
    case kScrollBarShow:
      item_shop_scroll_bar_show(sarg(0), sarg(1));
      return 0;
    case kLabelRenderPairs:
      item_shop_label_render_pairs(arg(0), arg(1), sarg(2), sarg(3));
      return 0;
    case kLabelRenderOrClear:
      item_shop_label_render_or_clear_shown(sarg(0), sarg(1), arg(2), arg(3), arg(4));
      return 0;
    case kLabelPlace:
      item_shop_label_place(sarg(0), arg(1), arg(2), arg(3), arg(4), sarg(5), sarg(6), sarg(7));
      return 0;
    case kRevealPortraits:
      item_shop_reveal_portraits();
      return 0;
    case kDrawScreenImages:
      item_shop_draw_screen_images();
      return 0;
    case kShopFrame:
      swap_and_load_view();
      draw_shop_widgets();
      return 0;
    case kBenchShopWidgets:
      bench_shop_widgets();
      return 0;
  }
  return menu_widgets_test::dispatch(entry);
}

}  // namespace item_shop_widgets_test
