// The item shop widget test module's entry: the item shop widget entries alone.
#include "item_shop_widgets_dispatch.h"

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  return item_shop_widgets_test::dispatch(entry);
}
