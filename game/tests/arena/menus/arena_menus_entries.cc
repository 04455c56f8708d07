// The arena menus test module's entry: the glyph text, menus, pause screen, settings, HUD and
// move information routines one by one, the handlers and draw routines through the dispatcher
// the menus call them by.
#include "arena/hud.h"
#include "arena/menus.h"
#include "arena_menus_ids.h"
#include "dispatch/dispatchers.h"
#include "runtime/memory.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace arena_menus_test;

namespace {
// Arguments are words the host writes into module memory before the call. Their number is not
// checked, so an entry called with too few reads whatever the words already hold.
u32 arg(u32 k) { return at<u32>(kArgs + 4 * k); }
// The same word read as signed: 0xFFFFFFFF arrives as -1.
s32 sarg(u32 k) { return static_cast<s32>(arg(k)); }
}  // namespace

// The one export through which the host reaches the routines: the first parameter picks the
// routine, the other three are ignored, and its arguments come from the argument words. Routines
// without a result answer 0.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    // The address comes back to the host, which lays its own records in the block.
    case kHeapAlloc:
      return heap_alloc(arg(0), sarg(1));
    case kInstallFixedTables:
      arena_install_fixed_tables();
      return 0;
    case kFindGlyph:
      return arena_text_find_glyph(arg(0));
    case kMeasure:
      return static_cast<u32>(arena_text_measure_width(arg(0)));
    case kDrawChar:
      arena_text_draw_char(arg(0));
      return 0;
    case kDrawLine:
      arena_text_draw_line(arg(0));
      return 0;
    case kDrawCentered:
      arena_text_draw_line_centered(arg(0));
      return 0;
    case kDrawRight:
      arena_text_draw_line_right_aligned(arg(0));
      return 0;
    case kMoveCursor:
      arena_text_move_cursor(sarg(0), sarg(1));
      return 0;
    case kSetHighlight:
      arena_text_set_highlight(sarg(0));
      return 0;
    case kSetBlue:
      arena_text_set_blue_highlight(sarg(0));
      return 0;
    case kSetScale:
      arena_text_set_width_scale(sarg(0));
      return 0;
    case kDropQuads:
      arena_text_drop_quads();
      return 0;
    case kLayout:
      arena_menu_layout_page(arg(0));
      return 0;
    case kShowPage:
      arena_menu_show_page(arg(0));
      return 0;
    case kUpdate:
      arena_menu_update();
      return 0;
    case kApplyInput:
      arena_menu_apply_pad_input(arg(0), arg(1));
      return 0;
    case kDrawOverlay:
      arena_menu_draw_overlay(arg(0));
      return 0;
    case kShowCaption:
      arena_menu_show_caption(sarg(0), sarg(1));
      return 0;
    case kHideCaptions:
      arena_menu_hide_captions();
      return 0;
    case kOpenPause:
      arena_menu_open_pause(sarg(0));
      return 0;
    case kBlur:
      arena_menu_blur_screen_copy();
      return 0;
    case kFreeCopy:
      arena_menu_free_screen_copy(sarg(0));
      return 0;
    case kResetBackground:
      arena_menu_reset_background();
      return 0;
    case kDispatch:
      qel_icall_void_i32_67cb7ab2(arg(0), arg(1));
      return 0;
    case kStepSetting:
      return static_cast<u32>(arena_menu_step_setting(sarg(0), sarg(1), arg(2)));
    case kLevelName:
      return arena_menu_get_level_name();
    case kBuildTimQuad:
      arena_hud_build_tim_quad(arg(0), sarg(1), arg(2));
      return 0;
    case kBuildMirrored:
      arena_hud_build_mirrored_tim_quad(arg(0), sarg(1), sarg(2), arg(3));
      return 0;
    // The result says whether the mark shows; the colour is left in the record at the second
    // argument, where the host reads it.
    case kChargeMark:
      return static_cast<u32>(arena_hud_color_charge_mark(arg(0), arg(1)));
    case kGaugeBar:
      arena_hud_draw_gauge_bar(arg(0), arg(1), arg(2), sarg(3));
      return 0;
    case kLinkOverlayTpage:
      arena_hud_link_overlay_tpage();
      return 0;
    case kPlaceLeft:
      arena_hud_place_left_gauge_point(arg(0), arg(1));
      return 0;
    // The side chooses the routine, 0 for left and any other value for right, so one test loop can
    // cover both; the point and the vertex to write follow in arguments 1 and 2.
    case kPlacePoint:
      if (arg(0) == 0)
        arena_hud_place_left_gauge_point(arg(1), arg(2));
      else
        arena_hud_place_right_gauge_point(arg(1), arg(2));
      return 0;
    case kMoveInfo:
      arena_actor_draw_move_info(arg(0));
      return 0;
    case kLoadImage:
      return static_cast<u32>(LoadImage(arg(0), arg(1)));
    case kStoreImage:
      StoreImage(arg(0), arg(1));
      return 0;
    // The benchmark also uses this as its empty entry, to show what crossing into the module costs
    // by itself.
    case kSync:
      return static_cast<u32>(_sync());
    // Both steps share one entry so that a timed frame crosses into the module once. The update
    // must run first, because the overlay links the text quads the update queued.
    case kBenchMenuFrame:
      arena_menu_update();
      arena_menu_draw_overlay(arg(0));
      return 0;
    case kHeapQuiet:
      return static_cast<u32>(heap_set_quiet_failures(sarg(0)));
  }
  // An unknown number gives all ones, which sets it apart from the 0 of a routine without a
  // result.
  return 0xFFFFFFFF;
}
