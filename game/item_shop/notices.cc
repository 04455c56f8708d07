// The item shop's transient elements: the highlight (pointer, bar and its two frame lines) at a
// highlight position; the four half-size selection markers, opened hidden and closed after one
// frame without them; the notice, panel 4 grown open with four labels of the label texts in two
// shared images at video-memory lines 78 and 91, closed with its labels freed; and the hiding of
// the details when the shop leaves a list.
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/screens/shop.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

extern "C" {

using namespace menu;
using namespace menu::screens;

void item_shop_highlight_place(s32 index) {
  lay_out_highlight(table_entry(kShopHighlightXTable, index),
                    table_entry(kShopHighlightYTable, index));
}

void item_shop_markers_open() { open_markers(kShopMarkerXTable, kShopMarkerYTable); }

void item_shop_markers_close() {
  flags().markers_shown = 0;
  item_shop_run_frame();
  heap_free(state().marker_block);
}

void item_shop_notice_open(s32 first_label) {
  open_shop_notice<item_shop_run_frame>(first_label, kItemShopNoticeWidth, kNoticeLabelCount);
}

void item_shop_notice_close() { close_shop_notice<item_shop_run_frame>(); }

void item_shop_hide_details(s32 close_panels, s32 close_side_panel) {
  clear_shop_details();
  if (close_panels == 0) return;
  member_change_panel_close(2);
  member_change_panel_close(3);
  if (close_side_panel != 0) member_change_panel_close(5);
  item_shop_scroll_bar_hide();
  item_shop_list_cursor_free(0);
}

}  // extern "C"
