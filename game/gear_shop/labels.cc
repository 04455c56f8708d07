// Hiding a group of labels by their shown bytes.
#include "gear_shop/gear_shop.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

extern "C" {

void gear_shop_label_clear_shown(s32 count, u32 shown) {
  for (s32 i = 0; i < count; i++) {
    folded<u8>(shown + static_cast<u32>(i)) = 0;
    qel_loop_poll();
  }
}

}  // extern "C"
