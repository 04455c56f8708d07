// Opening a window panel under the shops' name: drawn under the view the frame loads, at entry
// 4. The main menu's twin (menu_panel_open) is the body. Apart from panels.cc because the shop
// screens' suite doubles the opening and draws the rest.
#include "item_shop/item_shop.h"
#include "menu/menu.h"

extern "C" void item_shop_panel_open(s32 index, s32 x, s32 y, s32 width, s32 height, s32 animate,
                                     s32 scroll_bar) {
  constexpr s32 kUnderTheView = 1;
  menu_panel_open(index, x, y, width, height, animate, kUnderTheView, scroll_bar);
}
