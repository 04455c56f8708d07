// The menu frame test module's entry: the frame entries and the widget entries beneath them.
#include "menu_frame_dispatch.h"

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  return menu_frame_test::dispatch(entry);
}
