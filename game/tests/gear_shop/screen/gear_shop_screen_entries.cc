// The gear shop screen test module's entries: one case per routine under test, its arguments
// from the argument block; the item shop widget entries for the rest.
#include "gear_shop_screen_entries.h"

#include "gear_shop/gear_shop.h"
#include "menu/screens/gear_shop.h"
#include "runtime/adapters.h"
#include "system/gpu.h"
#include "tests/item_shop/widgets/item_shop_widgets_dispatch.h"
#include "tests/menu/widgets/menu_widgets_entries.h"

using namespace gear_shop_screen_test;
using menu_widgets_test::kArguments;

namespace {

// Arguments are consecutive 32-bit words, so arg(3) reads kArguments + 12. Each call reads memory
// afresh, so a routine that writes to the block changes what later reads return.
u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
// Outlives a single call: kBuyRunStart sets it up and each kBuyRunStep carries on from what the
// previous entry left, so a test must start the run before stepping it.
gear_shop::BuyRun buy_run;
// Same word taken as signed, so 0xFFFFFFFF arrives as -1.
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

// Cases around routines without a result return 0, so a test has to look for their effects in
// memory.
u32 dispatch(u32 entry) {
  switch (entry) {
    case kDataSet:
      gear_shop_load_or_release_data_set(sarg(0));
      return 0;
    case kGearScreenBlock:
      gear_shop_alloc_or_free_gear_screen(sarg(0));
      return 0;
    case kRunFrames:
      // The count is read again before every pass, so the frames must leave argument 0 alone; a
      // count of 0 runs none.
      for (u32 n = 0; n < arg(0); n++) gear_shop_run_frame();
      return 0;
    case kLabelRenderTable:
      gear_shop_label_render_table(sarg(0), arg(1), arg(2));
      return 0;
    case kLabelPlace:
      gear_shop_label_place(sarg(0), arg(1), arg(2), arg(3), sarg(4), sarg(5), sarg(6));
      return 0;
    case kNoticeOpen:
      gear_shop_notice_open(sarg(0));
      return 0;
    case kNoticeClose:
      gear_shop_notice_close();
      return 0;
    case kAskYesNo:
      return static_cast<u32>(gear_shop_ask_yes_no(sarg(0), sarg(1)));
    case kNoticeAskYesNo:
      return static_cast<u32>(gear_shop_notice_ask_yes_no(sarg(0), sarg(1), sarg(2)));
    case kNoticeTotal:
      gear_shop_layout_notice_total(arg(0), sarg(1));
      return 0;
    case kHighlightPlace:
      gear_shop_highlight_place(sarg(0));
      return 0;
    case kMarkersOpen:
      gear_shop_markers_open();
      return 0;
    case kMarkersClose:
      gear_shop_markers_close();
      return 0;
    case kRevealPortraits:
      gear_shop_reveal_portraits();
      return 0;
    case kHideDetails:
      gear_shop_hide_details(sarg(0));
      return 0;
    case kSetRectVerts:
      qel_adapt_gear_shop_set_rect_verts_void_i32i32i32i32i32(arg(0), arg(1), arg(2), arg(3),
                                                              arg(4));
      return 0;
    case kSwitchMember:
      gear_shop_switch_member(sarg(0));
      return 0;
    case kLayoutGearValues:
      gear_shop_layout_gear_values();
      return 0;
    case kLayoutGoldNumbers:
      gear_shop_layout_gold_numbers(arg(0), arg(1), arg(2), arg(3), sarg(4));
      return 0;
    case kRebuildGearValues:
      gear_shop_rebuild_gear_values(arg(0), arg(1));
      return 0;
    case kTestBit32:
      return gear_shop_test_bit32(arg(0), arg(1));
    case kModelReadFiles:
      gear_shop_model_read_files(sarg(0));
      return 0;
    case kModelLoadGear:
      gear_shop_model_load_gear(sarg(0));
      return 0;
    case kGearSummary:
      gear_shop_compute_gear_summary(arg(0), arg(1));
      return 0;
    case kFindPartHolders:
      return gear_shop_find_part_holders(sarg(0), sarg(1));
    case kSellListRun:
      gear_shop_sell_list_run(sarg(0), arg(1), arg(2), sarg(3));
      return 0;
    case kBuyListRun:
      gear_shop_buy_list_run(sarg(0), sarg(1));
      return 0;
    case kBuyRunStart:
      gear_shop::buy_run_start(buy_run, sarg(0), sarg(1));
      return 0;
    case kBuyRunStep:
      // The test picks the row for this step, while the rest of the run's state carries over.
      // Clearing the event first means an event found afterwards was raised by this step, not left
      // from an earlier one.
      buy_run.row = sarg(0);
      menu::state().input_event = menu::kActionNone;
      return gear_shop::buy_run_step(buy_run) ? 1 : 0;
    case kPriceCodes: {
      // The price is cut to 16 bits, so 65537 is laid out as 1. Of the seven codes, the first five
      // are widened to words and written over arguments 4 to 8, where the test reads them back.
      u16 codes[7] = {};
      menu::screens::price_codes(static_cast<u16>(arg(0)), codes);
      for (u32 k = 0; k < 5; k++) at<u32>(kArguments + 16 + 4 * k) = codes[k];
      return 0;
    }
    // Arguments 1 and 2 form the first pair and 3 and 4 the second; the latter of each is narrowed
    // to a byte, so 0x101 becomes 1.
    case kLayOutChanges:
      menu::screens::lay_out_changes(arg(0), {arg(1), static_cast<u8>(arg(2))},
                                     {arg(3), static_cast<u8>(arg(4))});
      return 0;
    case kCameraPlanMove:
      gear_shop_camera_plan_move();
      return 0;
    case kSetUpDrawBuffers:
      // Every buffer gets the same 320 by 224 area at the origin, so drawing and display share one
      // region of video memory.
      for (MenuDisplayBuffer& b : menu::state().draw_buffers) {
        SetDefDrawEnv(address_of(&b.draw), 0, 320, 224);
        SetDefDispEnv(address_of(&b.disp), 0, 320, 224);
      }
      return 0;
  }
  // Reached only by numbers the switch does not claim; a number used in both tables would run the
  // case above.
  return item_shop_widgets_test::dispatch(entry);
}

}  // namespace

// The module's export, called by name from the host. Only the entry number is used; the other
// parameters are ignored, so arguments must be in the block before the call.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  return dispatch(entry);
}
