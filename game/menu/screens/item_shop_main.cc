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
constexpr u32 kSaveNamePrefix = 20430;
constexpr s32 kSaveNamePrefixBytes = 13;
constexpr u8 kTopHighlightWidth = 64, kCommandHighlightWidth = 76;
constexpr s32 kCommands = 3;
constexpr s32 kOpeningSteps = 4;
constexpr s16 kFrameTop = 166, kFrameBottom = 188, kFrameWidth = 24;
constexpr s16 kUnderlineLeft = -8, kUnderlineRight = 78, kUnderlineDrop = 9;

u32 entry(u32 file, u32 k) { return folded<u32>(file + 4 * k); }
MenuScreenImages& command_lists() { return folded<MenuScreenImages>(state().screen_images); }
const MenuCommandImages& command(s32 k) {
  return folded<MenuCommandImages>(kShopCommandImages +
                                   sizeof(MenuCommandImages) * static_cast<u32>(k));
}
u32 shown_labels() {
  return state().flag_block + __builtin_offsetof(MenuFlagBlock, command_labels_shown);
}
u32 window_labels() { return address_of(state().command_labels); }
MenuHighlight& highlight() { return folded<MenuHighlight>(state().highlight_block); }

void allocate_blocks() {
  item_shop_alloc_or_free_card_state(1);
  item_shop_alloc_or_free_flags(1);
  item_shop_alloc_or_free_screen_images(1);
  item_shop_alloc_or_free_sprite_lists(1);
  item_shop_alloc_or_free_table_directory(1);
  item_shop_alloc_or_free_prims(1);
  item_shop_alloc_or_free_name_entry_block(1);
  item_shop_alloc_or_free_shop_details(1);
}

void set_present_members() {
  const u16 mask = present_mask();
  for (u32 i = 0; i < kMembers; i++) {
    state().member_available[i] = item_shop_test_bit(mask, static_cast<u8>(i)) != 0 ? 1 : 0;
  }
}

// The save icon with the program's save name prefix, the images, sheet and texts, the party's
// portraits, a debug start's bank and the stock table; the stock table's size in bytes.
u32 load_resources() {
  MenuState& s = state();
  const u32 file = at<u32>(kStateResourceFile);
  const u32 icon = read_save_icon();
  libc_memmove(s.card_state + kSaveNamePrefix, kScreenProgram, kSaveNamePrefixBytes);
  finish_shared_resources(icon);
  load_party_portraits(file);
  if (debug_start() != 0) add_debug_effect_bank();
  s.effect_bank = at<u32>(kSoundEffectBank);
  const u32 packed = entry(file, kStockTableWord);
  const u32 size = folded<u32>(packed);
  s.stock_table = text_unpack_lzss_alloc(packed, heap::kFirstFit);
  heap_free(file);
  return size;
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

void set_red(LINE_F3& line) { line.r0 = 255, line.g0 = 0, line.b0 = 0; }

// Two lines per portrait place and half: the top and right sides, and the left and bottom ones.
void set_up_portrait_frames() {
  ShopDetails& d = shop_details();
  for (u32 p = 0; p < kPortraitSlots; p++) {
    const s16 x = table_entry(kShopPortraitXTable, static_cast<s32>(p));
    for (u32 b = 0; b < 2; b++) {
      LINE_F3& upper = d.frame_upper[2 * p + b];
      LINE_F3& lower = d.frame_lower[2 * p + b];
      SetLineF3(address_of(&upper));
      set_red(upper);
      upper.x0 = x, upper.y0 = kFrameTop;
      upper.x1 = static_cast<s16>(x + kFrameWidth), upper.y1 = kFrameTop;
      upper.x2 = static_cast<s16>(x + kFrameWidth), upper.y2 = kFrameBottom;
      SetLineF3(address_of(&lower));
      set_red(lower);
      lower.x0 = x, lower.y0 = kFrameTop;
      lower.x1 = x, lower.y1 = kFrameBottom;
      lower.x2 = static_cast<s16>(x + kFrameWidth), lower.y2 = kFrameBottom;
    }
    d.frame_shown[p] = 0;
  }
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

// The cursor column leads the label column by one step; after the last step both hold the three
// commands, none highlighted.
void open_command_window() {
  MenuScreenImages& w = command_lists();
  for (s32 step = 1; step <= kOpeningSteps; step++) {
    if (step < kOpeningSteps) {
      w.cursor_count = 0;
      for (s32 k = 0; k < step && k < kCommands; k++) {
        shop_draw_into(w.cursor_quads, w.cursor_count, static_cast<u32>(command(k).cursor),
                       kShopCellX, kShopCellY);
      }
      w.cursor_buffer = layout_copy();
    }
    w.label_count = 0;
    if (step >= 2) {
      for (s32 k = 0; k < step - 1 && k < kCommands; k++) {
        shop_draw_into(w.label_quads, w.label_count, static_cast<u32>(command(k).label), kShopCellX,
                       kShopCellY);
      }
      w.label_buffer = layout_copy();
    }
    shop_frame();
    shop_frame();
  }
}

}  // namespace

void set_up_item_shop() {
  MenuState& s = state();
  allocate_blocks();
  set_start_values();
  set_present_members();
  set_working_party();
  const u32 stock_bytes = load_resources();
  begin_labels();
  item_shop_label_render_pairs(address_of(s.start_labels), kShopCommandLabelIds, 0, kLabelEntries);
  finish_labels();
  build_stock_list(stock_bytes);
  item_shop_load_or_release_data_set(0);
  set_up_portrait_frames();
  set_up_total_underline();
  s.screen_running = 1;
  s.sounds_on = 1;
  s.command_cursor = kShopBuy;
  MenuScreenImages& w = command_lists();
  w.dim_request = 0;
  w.dim_state = 0;
  flags().command_window_shown = 1;
  open_command_window();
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
  MenuState& s = state();
  if (s.command_cursor == kShopBuy) item_shop_hide_details(1, 1);
  MenuScreenImages& w = command_lists();
  w.dim_request = 0;
  w.dim_state = 1;
  MenuFlagBlock& f = flags();
  f.highlight_sprite_shown = 1;
  f.highlight_shown = 1;
  s.command_cursor_shown = 255;
  f.choice_window_shown = 0;
  highlight().width = kTopHighlightWidth;
}

// Circle in the top menu; true when the shop is left.
bool confirm_command() {
  MenuState& s = state();
  name_entry_play_sound(kSoundConfirm);
  command_lists().dim_request = 1;
  member_change_highlight_hide();
  item_shop_label_render_or_clear_shown(0, kLabelEntries, window_labels(), kShopTopLabelIds,
                                        shown_labels());
  highlight().width = kCommandHighlightWidth;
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
