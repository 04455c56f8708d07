// The gear shop's highlight at an entry of its highlight tables, the four markers its notices
// mark the answers with, the present members' portraits revealed over eleven frames (at most
// nine, one portrait slot each), and the withdrawal of the lists' details.
#include "gear_shop/gear_shop.h"
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/screens/gear_shop.h"
#include "runtime/runtime.h"
#include "system/system.h"

namespace {

using namespace menu;
using namespace menu::screens;

constexpr s32 kRevealFrames = 11;
constexpr s32 kListPanel = 2, kHeadingPanel = 3;

}  // namespace

extern "C" {

void gear_shop_highlight_place(s32 index) {
  lay_out_highlight(folded<s32>(kGearHighlightXTable + 4 * static_cast<u32>(index)),
                    table_entry(kGearHighlightYTable, index));
}

void gear_shop_markers_open() { open_markers(kGearMarkerXTable, kGearMarkerYTable); }

// The frame without the markers runs before the block goes, so no frame draws from it freed.
void gear_shop_markers_close() {
  flags().markers_shown = 0;
  gear_shop_run_frame();
  heap_free(state().marker_block);
}

void gear_shop_reveal_portraits() {
  flags().portraits_shown = 1;
  for (s32 n = 1; n <= kRevealFrames; n++) {
    lay_out_portraits(n, kGearPortraitXTable);
    gear_shop_run_frame();
    qel_loop_poll();
  }
}

void gear_shop_hide_details(s32 close) {
  clear_shop_details();
  gear_details().extra_label_shown = 0;
  if (close == 0) return;
  member_change_panel_close(kListPanel);
  member_change_panel_close(kHeadingPanel);
  item_shop_scroll_bar_hide();
  item_shop_list_cursor_free(0);
}

}  // extern "C"
