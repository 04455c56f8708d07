// The item shop's buy list: the stock eight rows at a time with names, prices and cart numbers,
// darkened where the price is more than what remains; right and left put units into the cart or
// take them out, circle pays for the whole cart after a question and cross leaves, with a
// question when the cart holds anything.
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/screens/shop.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"

namespace menu::screens {
namespace {

// Runs the list as a loop over one BuyList on the stack: buy_list_start resets it, then
// buy_list_pass repeats until act reports the end. A pass runs a frame, lays out again what the
// last input changed, and then handles one input event. The cart is a count per stock entry in
// ShopDetails, while BuyList keeps its total price and the gold that would remain. The player's
// gold and inventories stay untouched until purchase gets a yes, so leaving has nothing to undo.
constexpr u32 kRowImageBytes = 1040;  // 40 x 13 units
constexpr s16 kRowImageUnits = 40;
constexpr s32 kRenderWidth = 36;
constexpr s32 kRowsTop = 54, kNameX = 36, kPriceX = 140;
constexpr s16 kRowImageX = 384, kOddRowImageX = 408, kRowImageY = 128;
constexpr s32 kLabelRows = 128;  // the v base of the rows' label images
constexpr u8 kAffordable = 128;
constexpr u32 kCartMark = 241;
constexpr s32 kCartMarkX = 180, kCartTensX = 188, kCartUnitsX = 196;
constexpr u32 kPriceDigits = 5;
constexpr s32 kMostHeld = 98;  // one more unit may join what is held
constexpr u8 kMostCount = 99;
constexpr u32 kMostGold = 9'999'999;
constexpr s32 kPurchaseQuestion = 143, kLeaveQuestion = 140;
constexpr s32 kSoundPaid = 209;
constexpr u32 kHeadings = 4;
constexpr u8 kPanelDescription = 3, kPanelHeld = 5;

GameData& game_data() { return at<GameData>(mode::kGameData); }
MenuTableDirectory& directory() { return folded<MenuTableDirectory>(state().table_directory); }
s32 stock_count() { return at<s32>(kShopStockCount); }
u16 held_count() { return at<u16>(kShopHeldCount); }
u32 shown_labels() {
  return state().flag_block + __builtin_offsetof(MenuFlagBlock, command_labels_shown);
}

struct Entry {
  u32 name;
  u16 price;
};

// The tables and the ids are the game's data: an entry may begin in the last bytes of RAM.
Entry stock_entry(u8 id, u8 kind) {
  const MenuTableDirectory& d = directory();
  // Records lie 16 bytes apart, so id 3 is read from byte 48 of its table. A kind that is neither
  // weapon nor accessory is looked up as an item.
  switch (kind) {
    case kStockWeapon:
      return {text_get_weapon_name(id),
              folded_copy<ShopWeaponRecord>(d.weapon_records + 16u * id).price};
    case kStockAccessory:
      return {text_get_accessory_name(id),
              folded_copy<ShopAccessoryRecord>(d.accessory_records + 16u * id).price};
    default:
      return {text_get_item_name(id), folded_copy<ShopItemRecord>(d.item_records + 16u * id).price};
  }
}

// The label's vertex rectangle, relative to the screen centre.
void place(MenuLabel& label, s32 x, s32 y, s32 width) {
  item_shop_set_rect_verts(address_of(label.verts), x, y, width, kTextLineHeight);
}

void draw_cart_number(u32 r, u8 n, s32 y) {
  ShopDetails& d = shop_details();
  // For 0 the list keeps the length 0 that build_row gave it, so neither mark nor digits appear. 7
  // gives the mark and a 7 in the units column; 12 puts a 1 at x 188 and the 2 at 196.
  if (n == 0) return;
  shop_draw_into(d.cart_digits[r], d.cart_digit_counts[r], kCartMark, kCartMarkX, y);
  if (n >= 10) shop_draw_into(d.cart_digits[r], d.cart_digit_counts[r], n / 10u, kCartTensX, y);
  shop_draw_into(d.cart_digits[r], d.cart_digit_counts[r], n % 10u, kCartUnitsX, y);
  d.cart_digit_buffers[r] = layout_copy();
}

void build_row(BuyList& list, u32 r, u32 image) {
  MenuState& s = state();
  ShopDetails& d = shop_details();
  MenuLabel& name = d.row_names[r];
  MenuLabel& price = d.row_prices[r];
  const s32 y = kRowsTop + kTextLineHeight * static_cast<s32>(r);
  // Cleared before the test for an empty entry, because act reads it: a press of right on an empty
  // row must find 0 and add nothing.
  list.row_affordable[r] = 0;
  u16 codes[7] = {};
  d.cart_digit_counts[r] = 0;
  const u32 i = static_cast<u32>(list.top) + r;
  const u8 id = s.stock_ids[i];
  if (id == 0) {
    d.row_shown[r] = 0;
    return;
  }
  const Entry e = stock_entry(id, s.stock_kinds[i]);
  name.width = static_cast<u8>(window_render_text_line(e.name, image, kRenderWidth, 0));
  // Compared with what the cart leaves, not with the gold at entry: with 300 remaining, a price of
  // 300 passes and 301 does not. The value also picks the label modes below, 129 and 130 for an
  // affordable row, 1 and 2 for a darkened one.
  list.row_affordable[r] = list.remaining < static_cast<s32>(e.price) ? 0 : kAffordable;
  price_codes(e.price, codes);
  u8 text[2 * kPriceDigits + 1];
  text_decode_codes(address_of(codes), address_of(text), kPriceDigits);
  price.width = static_cast<u8>(window_render_text_line(address_of(text), image, kRenderWidth, 1));
  // Two rows share a line of images: row 5 goes to x 408, two lines below y 128. An image is 40
  // units wide but the columns are 24 apart, so an even row's upload reaches 16 units into the odd
  // column. Building rows in ascending order lets the odd row's upload come last and stay whole.
  RECT rect = {r % 2 == 1 ? kOddRowImageX : kRowImageX,
               static_cast<s16>(kRowImageY + kTextLineHeight * static_cast<s32>(r / 2)),
               kRowImageUnits, kTextLineHeight};
  LoadImage(address_of(&rect), image);
  member_change_label_init_quads(address_of(&name), static_cast<s32>(r), kLabelRows,
                                 list.row_affordable[r] + 1);
  place(name, kNameX, y - 4, name.width);
  LoadImage(address_of(&rect), image);
  // LoadImage can return before the transfer is done, and the next row renders into this same
  // image, or build_rows frees it, so the transfer has to end first.
  _sync();
  member_change_label_init_quads(address_of(&price), static_cast<s32>(r), kLabelRows,
                                 list.row_affordable[r] + 2);
  place(price, kPriceX, y - 4, price.width);
  name.buffer = layout_copy();
  d.row_shown[r] = 1;
  draw_cart_number(r, d.cart[i], y);
}

void build_rows(BuyList& list) {
  const u32 image = heap_alloc(kRowImageBytes, heap::kFirstFit);
  for (u32 r = 0; r < kShopRows; r++) {
    build_row(list, r, image);
    qel_loop_poll();
  }
  heap_free(image);
  item_shop_scroll_bar_show(stock_count(), list.top);
}

// Labels, panels, the zoom, the portraits and the headings; the first buy label shows once the
// zoom has ended.
void first_pass_set_up() {
  MenuState& s = state();
  ShopDetails& d = shop_details();
  const u32 labels = address_of(s.command_labels);
  item_shop_label_render_or_clear_shown(1, 2, labels, kShopBuyLabelIds, shown_labels());
  item_shop_label_place(2, labels, kShopBuyLabelIds, kShopSellLabelXOffsets, shown_labels(), 0, 0,
                        1);
  flags().command_labels_shown[0] = 0;
  item_shop_panel_open(kShopListPanel, 12, 42, 196, 116, 0, 1);
  item_shop_panel_open(kPanelDescription, 32, 14, 252, 20, 0, 0);
  item_shop_panel_open(kPanelHeld, 224, 122, 64, 36, 0, 0);
  name_entry_view_start_zoom_in();
  item_shop_reveal_portraits();
  d.heading_count = 0;
  for (u32 k = 0; k < kHeadings; k++) {
    shop_draw_into(d.headings, d.heading_count, folded<u8>(kShopBuyHeadingImages + k),
                   table_entry(kShopBuyHeadingXTable, static_cast<s32>(k)),
                   table_entry(kShopBuyHeadingYTable, static_cast<s32>(k)));
  }
  d.heading_buffer = layout_copy();
  // The frames of the zoom run in here, so buy_list_pass must have laid out rows, details and
  // cursor before the call. Input waits as well: act comes later in the same pass.
  while (s.view_zoom != kZoomStill) {
    item_shop_run_frame();
    qel_loop_poll();
  }
  flags().command_labels_shown[0] = 1;
}

// The list's elements a question covers, hidden or shown again.
void show_list_elements(u8 shown) {
  MenuFlagBlock& f = flags();
  f.panel_shown[kShopListPanel] = f.panel_shown[kPanelDescription] = f.panel_shown[kPanelHeld] =
      shown;
  f.scroll_bar_shown = shown;
  f.list_cursor_shown[0] = shown;
  f.command_labels_shown[0] = shown;
}

void ask_again_later(BuyList& list) {
  show_list_elements(1);
  // The cursor row is at most 7, so 255 can't match it and the next pass calls build_details. That
  // call sets portraits_shown to 1 again, which show_list_elements does not do after a question
  // has cleared it.
  list.last_top = list.last_row = 255;
}

// Each cart entry joins every slot already holding its id, up to 99, or else the first free
// slot; with no free slot its units are not bought, and the price of those comes back.
u32 add_cart_to_inventories() {
  u32 refund = 0;
  MenuState& s = state();
  GameData& g = game_data();
  const ShopDetails& d = shop_details();
  for (u32 i = 0; i < kStockEntries; i++) {
    const u8 id = s.stock_ids[i], n = d.cart[i];
    if (id == 0 || n == 0) continue;
    u8* ids = g.itemIds;
    u8* counts = g.itemCounts;
    u32 slots = sizeof(g.itemIds);
    if (s.stock_kinds[i] == kStockWeapon) {
      ids = g.weaponIds, counts = g.weaponCounts, slots = sizeof(g.weaponIds);
    } else if (s.stock_kinds[i] == kStockAccessory) {
      ids = g.accessoryIds, counts = g.accessoryCounts, slots = sizeof(g.accessoryIds);
    }
    bool held = false;
    for (u32 k = 0; k < slots; k++) {
      if (ids[k] != id) continue;
      // Added up in 32 bits so that the cap sees the true sum: 60 held and 50 bought make 110,
      // which is stored as 99.
      const u32 sum = counts[k] + n;
      counts[k] = sum > kMostCount ? kMostCount : static_cast<u8>(sum);
      held = true;
    }
    for (u32 k = 0; k < slots && !held; k++) {
      // Id 0 marks a free slot. The loop ends with the first one filled, since held is then true.
      if (ids[k] != 0) continue;
      ids[k] = id;
      counts[k] = n;
      held = true;
    }
    // The whole cart has already been taken off list.remaining, so units without a slot are paid
    // back here: 3 units at 200 return 600.
    if (!held) refund += n * static_cast<u32>(stock_entry(id, s.stock_kinds[i]).price);
    qel_loop_poll();
  }
  return refund;
}

// Circle; false when the list ends.
bool purchase(BuyList& list) {
  if (list.total == 0) {
    name_entry_play_sound(kSoundRefused);
    return true;
  }
  name_entry_play_sound(kSoundConfirm);
  flags().portraits_shown = 0;
  show_list_elements(0);
  item_shop_markers_open();
  item_shop_layout_notice_total(static_cast<u32>(list.total));
  if (item_shop_notice_ask_yes_no(kPurchaseQuestion) == 0) {
    ask_again_later(list);
    item_shop_markers_close();
    return true;
  }
  name_entry_play_sound(kSoundPaid);
  // The remaining gold already has the cart's price taken off. With 1000 gold and a cart of 600
  // this writes 400, or 1000 if none of it found a slot.
  const u32 remaining = static_cast<u32>(list.remaining) + add_cart_to_inventories();
  game_data().gold = remaining < kMostGold ? remaining : kMostGold;
  item_shop_markers_close();
  return false;
}

// Cross; false when the list ends. A yes drops the cart.
bool cancel(BuyList& list) {
  flags().command_labels_shown[0] = 0;
  if (list.total == 0) {
    // One more frame runs after the command label is hidden, so the screen is drawn without it
    // before the list ends.
    item_shop_run_frame();
    return false;
  }
  flags().portraits_shown = 0;
  show_list_elements(0);
  item_shop_markers_open();
  const bool leave = item_shop_notice_ask_yes_no(kLeaveQuestion) != 0;
  if (!leave) ask_again_later(list);
  item_shop_markers_close();
  item_shop_run_frame();
  return !leave;
}

bool act(BuyList& list) {
  // Bound before the switch moves the cursor, so it names the entry that unit_price and held_count
  // were worked out for in this pass.
  u8& in_cart = shop_details().cart[list.top + list.row];
  switch (state().input_event) {
    case kActionRight:
      // Held units and cart units together stop at 99: with 95 held, a fourth unit is accepted at
      // 95 + 3 = 98 and a fifth is refused. The affordable flag is current because rows are
      // rebuilt after a cart change, before act runs again.
      if (list.row_affordable[list.row] != 0 && in_cart + held_count() <= kMostHeld) {
        in_cart++;
        // Total and remaining move by the same amount in opposite directions, so their sum stays
        // at gold_before.
        list.total += list.unit_price;
        list.remaining -= list.unit_price;
        list.rebuild = true;
      }
      return true;
    case kActionLeft:
      if (in_cart > 0) {
        in_cart--;
        list.total -= list.unit_price;
        list.remaining += list.unit_price;
        list.rebuild = true;
      }
      return true;
    case kActionDown:
      // The cursor stops on the last row and the list scrolls under it instead. With 10 entries
      // top goes no further than 2; with 8 or fewer it stays at 0.
      if (++list.row > static_cast<s32>(kShopRows) - 1) {
        list.row = kShopRows - 1;
        if (list.top + 1 <= stock_count() - static_cast<s32>(kShopRows)) list.top++;
      }
      return true;
    case kActionUp:
      if (--list.row < 0) {
        list.row = 0;
        list.top = list.top > 0 ? list.top - 1 : 0;
      }
      return true;
    case kActionCircle:
      return purchase(list);
    case kActionCross:
      return cancel(list);
    default:
      return true;
  }
}

}  // namespace

// The cart is emptied at every entry: what an earlier visit put in it is not kept.
void buy_list_start(BuyList& list) {
  list = {};
  list.gold_before = static_cast<s32>(game_data().gold);
  libc_memset(address_of(shop_details().cart), kStockEntries);
  // Asks for the command window's quads to be dimmed while the list is in front;
  // item_shop_draw_screen_images applies the request when it next draws that window.
  folded<MenuScreenImages>(state().screen_images).dim_request = 1;
  item_shop_list_cursor_alloc();
  // Positions the cursor can't have, so the first pass calls build_details and gets a unit price
  // before act can use one.
  list.last_top = list.last_row = 255;
  list.remaining = list.gold_before;
  list.rebuild = true;
  list.first_pass = true;
}

bool buy_list_pass(BuyList& list) {
  item_shop_run_frame();
  // Settled before last_top is updated below, because the gold numbers further down still need to
  // know whether rows were built. A cart change rebuilds rows too, since what remains decides
  // which prices are darkened.
  const bool rows = list.top != list.last_top || list.rebuild;
  if (rows) build_rows(list);
  if (list.top != list.last_top || list.row != list.last_row) {
    list.unit_price = build_details(static_cast<u32>(list.top + list.row));
    list.last_top = list.top;
    list.last_row = list.row;
  }
  item_shop_list_cursor_place(list.row);
  if (list.first_pass) first_pass_set_up();
  // Scrolling rebuilds rows without touching the gold numbers, which change with the cart and not
  // with the position.
  if (rows && list.rebuild) {
    item_shop_layout_gold_numbers(static_cast<u32>(list.gold_before), static_cast<u32>(list.total),
                                  static_cast<u32>(list.remaining));
  }
  // Must be cleared before act, which sets it again to ask the next pass for a rebuild.
  list.rebuild = false;
  const bool going_on = act(list);
  list.first_pass = false;
  qel_loop_poll();
  return going_on;
}

}  // namespace menu::screens

extern "C" void item_shop_buy_list_run() {
  using namespace menu::screens;
  BuyList list;
  buy_list_start(list);
  while (buy_list_pass(list)) {
  }
  // build_details turns the held number on and the questions don't hide it, so it is turned off
  // here when the list ends.
  shop_details().held_shown = 0;
}
