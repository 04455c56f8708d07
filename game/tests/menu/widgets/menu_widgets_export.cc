// The menu widget test module's entry: the widget entries alone.
#include "menu_widgets_dispatch.h"

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  return menu_widgets_test::dispatch(entry);
}
