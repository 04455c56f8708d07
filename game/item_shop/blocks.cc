// The blocks of MenuState that the shops allocate zero-filled and free again.
#include "item_shop/item_shop.h"
#include "menu/menu.h"
#include "menu/screens/screens.h"
#include "system/system.h"

namespace {

using namespace menu;

// Pairs an address field of MenuState with a block size and hands both to one helper, which fills
// the field with a zeroed block or frees the block it names. The argument is a switch: 0 frees,
// any other value allocates. MenuState itself must outlive these calls, since the fields lie in
// it.
constexpr u32 kShopDetailsBytes = 18312;

// A free leaves the old address in the field and an allocation overwrites the field unread, so
// calls for one field must alternate, allocation first.
void alloc_or_free(u32& field, u32 size, s32 allocate) {
  if (allocate == 0) {
    heap_free(field);
    return;
  }
  field = alloc_zeroed(size);
}

}  // namespace

extern "C" {

void item_shop_alloc_or_free_card_state(s32 allocate) {
  alloc_or_free(state().card_state, screens::kCardStateBytes, allocate);
}
void item_shop_alloc_or_free_flags(s32 allocate) {
  alloc_or_free(state().flag_block, sizeof(MenuFlagBlock), allocate);
}
void item_shop_alloc_or_free_screen_images(s32 allocate) {
  alloc_or_free(state().screen_images, sizeof(MenuScreenImages), allocate);
}
void item_shop_alloc_or_free_sprite_lists(s32 allocate) {
  alloc_or_free(state().sprite_lists, sizeof(MenuSpriteLists), allocate);
}
void item_shop_alloc_or_free_table_directory(s32 allocate) {
  alloc_or_free(state().table_directory, sizeof(MenuTableDirectory), allocate);
}
void item_shop_alloc_or_free_prims(s32 allocate) {
  alloc_or_free(state().highlight_block, sizeof(MenuHighlight), allocate);
}
void item_shop_alloc_or_free_name_entry_block(s32 allocate) {
  alloc_or_free(state().name_entry_block, sizeof(screens::NameEntryBlock), allocate);
}
void item_shop_alloc_or_free_shop_details(s32 allocate) {
  alloc_or_free(state().shop_details, kShopDetailsBytes, allocate);
}

}  // extern "C"
