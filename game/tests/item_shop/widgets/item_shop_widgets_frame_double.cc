// The item shop widget module's frame double: the shop's frame logs the portraits it finds and
// flips the half, as a frame's swap does.
#include "item_shop_widgets_entries.h"
#include "menu/menu.h"
#include "menu/screens/shop.h"
#include "runtime/memory.h"

using namespace item_shop_widgets_test;

extern "C" {

void item_shop_run_frame() {
  const u32 n = at<u32>(kFrames);
  at<u32>(kFrames) = n + 1;
  if (n < kFrameLogCapacity) {
    const menu::screens::ShopDetails& d = menu::screens::shop_details();
    at<u8>(kFrameLog + 2 * n) = d.portrait_count;
    at<u8>(kFrameLog + 2 * n + 1) = d.portrait_buffer;
  }
  MenuState& s = menu::state();
  s.buffer_index = 1 - s.buffer_index;
}

}  // extern "C"
