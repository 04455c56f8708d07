// The list cursors' and the scroll bar's drawing, projected from their vertex rectangles, and
// their frees.
#include "item_shop/item_shop.h"
#include "menu/menu.h"
#include "runtime/runtime.h"
#include "system/system.h"

namespace {
using namespace menu;
}  // namespace

extern "C" {

void item_shop_draw_list_cursors() {
  const MenuState& s = state();
  for (u32 i = 0; i < 2; i++) {
    if (flags().list_cursor_shown[i] != 0) {
      const MenuListCursor& c = folded<MenuListCursor>(s.list_cursor_blocks[i]);
      item_shop_draw_projected_quads(1, address_of(c.verts), address_of(c.quads), c.buffer);
    }
    qel_loop_poll();
  }
}

void item_shop_draw_scroll_bar() {
  if (flags().scroll_bar_shown == 0) return;
  const MenuScrollBar& bar = folded<MenuScrollBar>(state().scroll_bar_block);
  item_shop_draw_projected_quads(1, address_of(bar.verts), address_of(bar.quads), bar.buffer);
}

// The shown byte goes with the block, so a freed cursor is never drawn; the pointer stays.
void item_shop_list_cursor_free(s32 index) {
  flags().list_cursor_shown[index] = 0;
  heap_free(state().list_cursor_blocks[index]);
}

void item_shop_scroll_bar_hide() {
  flags().scroll_bar_shown = 0;
  heap_free(state().scroll_bar_block);
}

}  // extern "C"
