// The item shop's frame: the pad read, the swap of draw buffer and half with the view's zoom
// step, and (while the screen is shown) every widget and list of the shop added to entry 4 from
// the front layer to the back one, then the fade, and the frame shown after the vertical blank.
// Markers that follow the file cursor take its card slot's place (the file screens' use); the
// cursor word and the slot tables are bounded so that disc data cannot send a read astray.
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/screens/shop.h"
#include "mode/mode.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "system/boot.h"
#include "system/gpu.h"

namespace menu::screens {
namespace {

constexpr u32 kDebugStop = 0x400;

void add(u32 prim) { AddPrim(ot_entry(kWidgetDepth), prim); }

void draw_portrait_frames(const ShopDetails& d) {
  if (flags().portraits_shown == 0) return;
  const u32 b = static_cast<u32>(state().buffer_index) & 1;
  for (u32 p = 0; p < kPortraitSlots; p++) {
    if (d.frame_shown[p] != 0) {
      add(address_of(&d.frame_upper[2 * p + b]));
      add(address_of(&d.frame_lower[2 * p + b]));
    }
    qel_loop_poll();
  }
}

// The shop-details lists in the frame's order: headings, holder marks, portraits, rows, the
// three detail labels, the underline, the three amounts, the row quantities, the differences,
// the notice total. A question's notice lies behind the rows and the labels, so what it hides
// gives way to it: the headings and the rows (names, prices and quantities) stand on the list
// panel and hide with it, and the portraits with the holder marks and differences under them
// and the detail labels (whose images the notice's text overwrites) hide with the details.
void draw_details(ShopDetails& d) {
  const bool rows = flags().panel_shown[kShopListPanel] != 0;
  const bool details = flags().portraits_shown != 0;
  if (rows) draw_list(d.headings, d.heading_count, d.heading_buffer);
  if (details) {
    draw_list(d.holder_marks, d.holder_count, d.slot_lists_buffer);
    draw_list(d.portrait_quads, d.portrait_count, d.portrait_buffer);
  }
  for (u32 r = 0; r < kShopRows; r++) {
    if (rows && d.row_shown[r] != 0) {
      draw_projected_label(d.row_names[r]);
      draw_projected_label(d.row_prices[r]);
    }
    qel_loop_poll();
  }
  if (details && d.description_shown != 0) draw_projected_label(d.description);
  if (details && d.sell_label_shown != 0) draw_projected_label(d.sell_label);
  if (details && d.held_shown != 0) draw_projected_label(d.held_label);
  if (d.underline_shown != 0) add(address_of(&d.total_underline[state().buffer_index & 1]));
  draw_list(d.gold_digits, d.gold_number_bytes[1], d.gold_number_bytes[0]);
  draw_list(d.total_digits, d.gold_number_bytes[3], d.gold_number_bytes[2]);
  draw_list(d.new_gold_digits, d.gold_number_bytes[5], d.gold_number_bytes[4]);
  for (u32 r = 0; r < kShopRows; r++) {
    if (rows) draw_list(d.cart_digits[r], d.cart_digit_counts[r], d.cart_digit_buffers[r]);
    qel_loop_poll();
  }
  for (u32 s = 0; s < kPortraitSlots; s++) {
    if (details) {
      draw_list(d.attack_digits[s], d.attack_counts[s], d.attack_buffers[s]);
      draw_list(d.defense_digits[s], d.defense_counts[s], d.defense_buffers[s]);
    }
    qel_loop_poll();
  }
  if (flags().notice_total_state == kNoticeTotalShown) {
    draw_list(d.notice_total_digits, d.notice_total_count, d.notice_total_buffer);
  }
  item_shop_draw_scroll_bar();
}

void draw_screen() {
  item_shop_panel_grow_opening();
  draw_shop_markers(kShopFileCursorCardSlots, kShopFileSlotXTable, kShopFileSlotYTable);
  member_change_draw_command_labels();
  member_change_draw_list_labels();
  member_change_draw_row_labels();
  item_shop_draw_extra_labels_empty();
  name_entry_draw_notice_labels();
  item_shop_draw_highlight_sprite();
  item_shop_draw_list_cursors();
  ShopDetails& d = shop_details();
  draw_portrait_frames(d);
  draw_details(d);
  item_shop_draw_screen_images();
  item_shop_draw_sprite_lists();
  item_shop_draw_panels();
}

}  // namespace
}  // namespace menu::screens

extern "C" void item_shop_run_frame() {
  using namespace menu;
  using namespace menu::screens;
  if (folded<s32>(at<u32>(mode::kDiscModePointer)) != -1) qel_debug_break(kDebugStop);
  name_entry_read_input();
  boot_check_soft_reset();
  frames::flip();
  name_entry_view_update();
  if (state().screen_running != 0) draw_screen();
  member_change_draw_fade();
  frames::show();
}
