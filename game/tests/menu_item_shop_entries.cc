// The item shop test module's entry: the shop's main routine and its parts from the argument
// block, the heap reservation the menu screens fixture asks for, the widget entries for the rest.
#include "tests/menu_item_shop_entries.h"

#include "menu/screens/shop.h"
#include "system/cd.h"
#include "system/system.h"
#include "tests/menu_widgets_dispatch.h"

using namespace menu_item_shop_test;
using namespace menu::screens;

namespace {

u32 arg(u32 i) { return at<u32>(menu_screens_test::kArguments + 4 * i); }

void select_menu_directory() { cd_select_directory(menu::kMenuGroup, 0); }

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
    case menu_screens_test::kReserveTop:
      return heap_alloc(arg(0), heap::kFromTop);
  }
  return menu_widgets_test::dispatch(entry);
}
