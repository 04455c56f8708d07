// The menu test module's entry: the menu mode's routines one by one, and the debug console
// the kernel menu would have opened before a mode entry.
#include "menu/menu.h"
#include "menu_ids.h"
#include "system/console.h"
#include "system/system.h"

using namespace menu_test;

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  const s32 sa = static_cast<s32>(a);
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapAlloc:
      return heap_alloc(a, static_cast<s32>(b));
    case kRunMenu:
      mode_run_menu();
      return 0;
    case kOpenConsole:
      console_open(8, 16, 368, 480, 1000, 1, 960, 256, 960, 511);
      return 0;
    case kSelectionFrame:
      return menu::run_debug_selection_frame(at<menu::DebugSelection>(kSelection)) ? 1 : 0;
    case kInitBuffer:
      menu_state_init_buffer(a);
      return 0;
    case kPlaySound:
      menu_play_sound(sa);
      return 0;
    case kStartZoomIn:
      menu_view_start_zoom_in();
      return 0;
    case kTestBit:
      return static_cast<u32>(menu_test_bit(sa, b));
    case kTestBitMsbFirst:
      return static_cast<u32>(menu_test_bit_msb_first(sa, b));
    case kTestBit32:
      return static_cast<u32>(menu_test_bit32(sa, b));
  }
  return 0xFFFFFFFF;
}
