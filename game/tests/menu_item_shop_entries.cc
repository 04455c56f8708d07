// The item shop test module's entry: the shop's main routine and its parts from the argument
// block, the heap reservation the menu screens fixture asks for, the widget entries for the rest.
#include "tests/menu_item_shop_entries.h"

#include "item_shop/item_shop.h"
#include "menu/screens/shop.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/system.h"
#include "tests/menu_widgets_dispatch.h"

using namespace menu_item_shop_test;
using namespace menu::screens;

namespace {

u32 arg(u32 i) { return at<u32>(menu_screens_test::kArguments + 4 * i); }

void select_menu_directory() { cd_select_directory(menu::kMenuGroup, 0); }

template <u32 N>
void draw_list(POLY_FT4 (&list)[N][2], u32 count, u8 buffer) {
  item_shop_draw_quads(static_cast<s32>(count), address_of(list), buffer);
}

// What the shop's frame draws of the buy list's lists and lines (the frame itself is the item
// shop program's): the portrait frames shown, the headings, holder marks, cart numbers and
// changes, all into entry 4.
void draw_scene() {
  ShopDetails& d = shop_details();
  const u32 b = static_cast<u32>(menu::state().buffer_index);
  if (menu::flags().portraits_shown != 0) {
    for (u32 p = 0; p < kPortraitSlots; p++) {
      if (d.frame_shown[p] == 0) continue;
      AddPrim(menu::ot_entry(menu::kWidgetDepth), address_of(&d.frame_upper[2 * p + b]));
      AddPrim(menu::ot_entry(menu::kWidgetDepth), address_of(&d.frame_lower[2 * p + b]));
    }
  }
  draw_list(d.headings, d.heading_count, d.heading_buffer);
  draw_list(d.holder_marks, d.holder_count, d.slot_lists_buffer);
  for (u32 r = 0; r < kShopRows; r++)
    draw_list(d.cart_digits[r], d.cart_digit_counts[r], d.cart_digit_buffers[r]);
  for (u32 s = 0; s < kPortraitSlots; s++) {
    draw_list(d.attack_digits[s], d.attack_counts[s], d.attack_buffers[s]);
    draw_list(d.defense_digits[s], d.defense_counts[s], d.defense_buffers[s]);
  }
}

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kItemShopMain:
      select_menu_directory();
      item_shop_main();
      return 0;
    case kSetUp:
      select_menu_directory();
      set_up_item_shop();
      return 0;
    case kBuildDetails:
      return build_details(arg(0));
    case kPriceCodes: {
      u16 codes[7] = {};
      price_codes(static_cast<u16>(arg(0)), codes);
      for (u32 k = 0; k < 5; k++) at<u32>(menu_screens_test::kArguments + 16 + 4 * k) = codes[k];
      return 0;
    }
    case kBuyListStart:
      buy_list_start(folded<BuyList>(kBuyList));
      return 0;
    case kBuyListPass:
      return buy_list_pass(folded<BuyList>(kBuyList)) ? 1 : 0;
    case kClose:
      close_item_shop();
      return 0;
    case kDrawScene:
      draw_scene();
      return 0;
    case menu_screens_test::kReserveTop:
      return heap_alloc(arg(0), heap::kFromTop);
  }
  return menu_widgets_test::dispatch(entry);
}
