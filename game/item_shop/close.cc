// The item shop's close: the fade-out frames ending on buffer 0, then every block and table the
// set-up made released, a debug start's effect bank with them, and MenuState last.
#include "item_shop/item_shop.h"
#include "menu/screens/shop.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/system.h"

namespace menu::screens {

// The frames after the content is gone draw the fade from the primitive block and copy the
// background rectangle of the screen-image block, so both stay until the last frame has run.
void close_item_shop() {
  MenuState& s = state();
  shop_frame();
  shop_frame();
  s.screen_running = 0;
  shop_frame();
  for (s32 buffer = 1; buffer != 0;) {
    item_shop_run_frame();
    buffer = s.buffer_index;
    qel_loop_poll();
  }
  item_shop_alloc_or_free_card_state(0);
  item_shop_alloc_or_free_flags(0);
  item_shop_alloc_or_free_sprite_lists(0);
  item_shop_load_or_release_data_set(16);
  item_shop_alloc_or_free_table_directory(0);
  item_shop_alloc_or_free_shop_details(0);
  heap_free(s.sprite_sheet);
  heap_free(s.text_resource);
  heap_free(s.start_labels[0].image);
  if (debug_start() != 0) {
    sound_stop_bank_effects(s.effect_bank);
    shop_frame();
    sound_remove_effect_bank(s.effect_bank);
    shop_frame();
    heap_free(s.effect_bank);
  }
  item_shop_alloc_or_free_screen_images(0);
  item_shop_alloc_or_free_prims(0);
  heap_free(s.stock_table);
  item_shop_alloc_or_free_name_entry_block(0);
  heap_free(at<u32>(kStateCurrent));
}

}  // namespace menu::screens
