// The item shop screen test module's entry: one case per routine under test, its arguments from
// the widget suite's argument block; the item shop widget entries for the rest.
#include "item_shop_screen_entries.h"

#include "item_shop/item_shop.h"
#include "menu/screens/shop.h"
#include "runtime/adapters.h"
#include "system/gpu.h"
#include "tests/item_shop/widgets/item_shop_widgets_dispatch.h"

using namespace item_shop_screen_test;
using menu_widgets_test::kArguments;

namespace {
// Reads the word the host stored in the argument block before the call; sarg gives the same bits
// as a signed value, so negative arguments survive.
u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }
}  // namespace

// The host picks a routine by its entry number and leaves the arguments in memory, which is why
// the other three parameters are ignored. Routines without a result answer 0, and a number not
// handled here goes on to the widget suite's dispatch, so the two sets of numbers must not
// overlap.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kRunFrame:
      item_shop_run_frame();
      return 0;
    case kHighlightPlace:
      item_shop_highlight_place(sarg(0));
      return 0;
    case kMarkersOpen:
      item_shop_markers_open();
      return 0;
    case kMarkersClose:
      item_shop_markers_close();
      return 0;
    case kNoticeOpen:
      item_shop_notice_open(sarg(0));
      return 0;
    case kNoticeClose:
      item_shop_notice_close();
      return 0;
    case kHideDetails:
      item_shop_hide_details(sarg(0), sarg(1));
      return 0;
    case kGoldNumbers:
      item_shop_layout_gold_numbers(arg(0), arg(1), arg(2));
      return 0;
    case kNoticeTotal:
      item_shop_layout_notice_total(arg(0));
      return 0;
    case kFindCount:
      return item_shop_find_inventory_count(arg(0), arg(1), sarg(2), static_cast<u8>(arg(3)));
    case kFindHolders:
      return item_shop_find_item_holders(static_cast<u8>(arg(0)), sarg(1));
    case kSellList:
      item_shop_sell_list_run(sarg(0), arg(1), arg(2), sarg(3), sarg(4), arg(5), sarg(6));
      return 0;
    case kAskYesNo:
      // A signed answer is returned as its bit pattern, so the host must convert it back to see a
      // negative one.
      return static_cast<u32>(item_shop_notice_ask_yes_no(sarg(0)));
    case kAskByAdapter:
      return qel_adapt_item_shop_notice_ask_yes_no_i32_i32i32i32(arg(0), arg(1), arg(2));
    case kSetUpDrawBuffers:
      // Both buffers get the same area for drawing and display, so a frame's place does not depend
      // on which buffer is current.
      for (MenuDisplayBuffer& b : menu::state().draw_buffers) {
        SetDefDrawEnv(address_of(&b.draw), 0, 320, 224);
        SetDefDispEnv(address_of(&b.disp), 0, 320, 224);
      }
      return 0;
  }
  return item_shop_widgets_test::dispatch(entry);
}
