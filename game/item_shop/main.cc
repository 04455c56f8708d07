// The item shop (menu screen 4): the set-up with the shop's stock list from its record, the
// command window's opening, and the top command loop with its confirm and return steps; Buy runs
// the buy list, Sell the sell path, Leave and cross the close.
#include "dialogue/dialogue.h"
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/screens/shop.h"
#include "mode/mode.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/clib.h"
#include "system/gpu.h"

namespace menu::screens {
namespace {

constexpr u32 kStockTableWord = 7;  // resource file entry 6
constexpr u32 kStockRecordBytes = 92, kStockPlaces = 90, kStockGroupPlaces = 30;
constexpr u32 kCommands = 3;
constexpr s16 kUnderlineLeft = -8, kUnderlineRight = 78, kUnderlineDrop = 9;

u32 shown_labels() { return window_labels_shown(); }

void set_present_members() {
  const u16 mask = present_mask();
  for (u32 i = 0; i < kMembers; i++) {
    state().member_available[i] = item_shop_test_bit(mask, static_cast<u8>(i)) != 0 ? 1 : 0;
  }
}

// The record's non-zero places in order, each with its group as its kind. A shop past the
// table's records has none; a record of more than 48 ids keeps its first 48.
void build_stock_list(u32 table_bytes) {
  MenuState& s = state();
  libc_memset(address_of(s.stock_ids), kStockEntries);
  libc_memset(address_of(s.stock_kinds), kStockEntries);
  const u32 shop = screen_parameter();
  u32 n = 0;
  if (shop < table_bytes / kStockRecordBytes) {
    const u32 record = s.stock_table + kStockRecordBytes * shop;
    for (u32 i = 0; i < kStockPlaces && n < kStockEntries; i++) {
      const u8 id = folded<u8>(record + i);
      if (id == 0) continue;
      s.stock_ids[n] = id;
      s.stock_kinds[n] = static_cast<u8>(i / kStockGroupPlaces);
      n++;
    }
  }
  at<s32>(kShopStockCount) = static_cast<s32>(n);
}

void set_up_total_underline() {
  const s16 x = table_entry(kShopTotalX, 0), y = table_entry(kShopTotalY, 0);
  for (LineF2& line : shop_details().total_underline) {
    SetLineF2(address_of(&line));
    line.r0 = 255, line.g0 = 255, line.b0 = 255;
    line.x0 = static_cast<s16>(x + kUnderlineLeft), line.y0 = static_cast<s16>(y + kUnderlineDrop);
    line.x1 = static_cast<s16>(x + kUnderlineRight), line.y1 = static_cast<s16>(y + kUnderlineDrop);
  }
}

}  // namespace

void set_up_item_shop() {
  MenuState& s = state();
  allocate_shop_blocks();
  set_start_values();
  set_present_members();
  set_working_party();
  const u32 stock_bytes = load_shop_resources(kStockTableWord, heap::kFirstFit, s.stock_table);
  begin_labels();
  item_shop_label_render_pairs(address_of(s.start_labels), kShopCommandLabelIds, 0, kLabelEntries);
  finish_labels();
  build_stock_list(stock_bytes);
  item_shop_load_or_release_data_set(0);
  ShopDetails& d = shop_details();
  set_up_portrait_frames(kShopPortraitXTable, d.frame_upper, d.frame_lower, d.frame_shown);
  set_up_total_underline();
  s.screen_running = 1;
  s.sounds_on = 1;
  s.command_cursor = kShopBuy;
  MenuScreenImages& w = command_lists();
  w.dim_request = 0;
  w.dim_state = 0;
  flags().command_window_shown = 1;
  open_command_strip(kShopCommandImages, kCommands, [] { shop_frame(), shop_frame(); });
  item_shop_label_render_or_clear_shown(1, kLabelEntries, window_labels(), kShopTopLabelIds,
                                        shown_labels());
}

namespace {

// The three commands again, the one under the cursor highlighted, with its label shown.
void redraw_commands() {
  MenuState& s = state();
  shop_draw_rows(command_lists(), kShopCommandImages, kCommands, s.command_cursor);
  item_shop_highlight_place(s.command_cursor);
  flags().highlight_sprite_shown = 1;
  item_shop_label_place(kLabelEntries, window_labels(), kShopTopLabelIds, kShopTopLabelXOffsets,
                        shown_labels(), s.command_cursor, 0, 0);
  s.command_cursor_shown = s.command_cursor;
}

// Every confirmed command ends here: the command window undimmed and redrawn on the next pass.
void return_to_top() {
  if (state().command_cursor == kShopBuy) item_shop_hide_details(1, 1);
  restore_command_strip();
}

// Circle in the top menu; true when the shop is left.
bool confirm_command() {
  MenuState& s = state();
  name_entry_play_sound(kSoundConfirm);
  command_lists().dim_request = 1;
  member_change_highlight_hide();
  item_shop_label_render_or_clear_shown(0, kLabelEntries, window_labels(), kShopTopLabelIds,
                                        shown_labels());
  highlight().width = kChoosingHighlightWidth;
  const u8 command = s.command_cursor;
  if (command == kShopBuy || command == kShopSell) {
    if (command == kShopBuy) {
      item_shop_buy_list_run();
    } else {
      run_sell_path();
    }
    s.view_zoom = kStartZoomOut;
    item_shop_label_render_or_clear_shown(1, kLabelEntries, window_labels(), kShopTopLabelIds,
                                          shown_labels());
  }
  return_to_top();
  return command == kShopLeave;
}

void run_top_loop() {
  MenuState& s = state();
  for (bool leave = false; !leave;) {
    shop_frame();
    switch (s.input_event) {
      case kActionDown:
        s.command_cursor = s.command_cursor == 0 ? kShopBuy : static_cast<u8>(s.command_cursor - 1);
        break;
      case kActionUp:
        s.command_cursor = s.command_cursor >= kShopBuy ? 0 : static_cast<u8>(s.command_cursor + 1);
        break;
      case kActionCross:
        leave = true;
        break;
      case kActionCircle:
        leave = confirm_command();
        break;
      default:
        break;
    }
    if (s.command_cursor != s.command_cursor_shown) redraw_commands();
  }
}

}  // namespace

void shop_frame() {
  item_shop_run_frame();
  qel_loop_poll();
}

}  // namespace menu::screens

extern "C" void item_shop_main() {
  using namespace menu::screens;
  set_up_item_shop();
  run_top_loop();
  close_item_shop();
}
