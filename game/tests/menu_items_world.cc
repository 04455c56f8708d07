// The menu items test module's doubles: the item-name lookup (the kit's names are not in the
// game's system text, so the test writes one-byte names the text double renders by their byte).
#include "runtime/adapters.h"
#include "runtime/memory.h"
#include "tests/menu_items_entries.h"

extern "C" {

u32 qel_adapt_text_get_item_name_i32_i32(u32 n) { return menu_items_test::kItemNames + (n & 0xFF); }

}  // extern "C"
