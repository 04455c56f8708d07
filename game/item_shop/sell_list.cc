// The item shop's sell list over one source (an inventory, or the accessories one member
// wears), on the shops' sell list: weapons, accessories and items by their names and records,
// items marked never sold left out, the members' frames and marks by character, the view's
// zoom while the list opens, and what a member wore taken off when it is sold.
#include "hooks/hooks.h"
#include "menu/screens/shop_sell_list.h"
#include "runtime/adapters.h"

namespace menu::screens {
namespace {

using sell_list::Record;
using sell_list::SellList;

constexpr u8 kItemNotSold = 0x10;  // byte 6 of an item record
constexpr u8 kLastWeaponId = 49;

MenuTableDirectory& directory() { return folded<MenuTableDirectory>(state().table_directory); }

void clear_first(u8* slots, u32 n, u8 id) {
  for (u32 k = 0; k < n; k++) {
    if (slots[k] == id) {
      slots[k] = 0;
      return;
    }
  }
}

struct ItemShop {
  static constexpr u32 kPortraitXTable = kShopPortraitXTable;
  static constexpr u32 kSellHeadingImages = kShopSellHeadingImages;
  static constexpr u32 kSellHeadingXTable = kShopSellHeadingXTable;
  static constexpr u32 kSellHeadingYTable = kShopSellHeadingYTable;

  static void frame() { item_shop_run_frame(); }
  static u32 name_of(u8 id, u8 category) {
    if (category == kStockAccessory) return text_get_accessory_name(id);
    if (category == kStockItem) return text_get_item_name(id);
    return text_get_weapon_name(id);
  }
  // The category's record of the id: its character mask (none for items) and buy price. The
  // tables and the ids are the game's data: an entry may begin in the last bytes of RAM.
  static Record record_of(u8 id, u8 category) {
    const MenuTableDirectory& d = directory();
    if (category == kStockAccessory) {
      const auto r = folded_copy<ShopAccessoryRecord>(d.accessory_records + 16u * id);
      return {r.equip_mask, r.price};
    }
    if (category == kStockItem) {
      return {0, folded_copy<ShopItemRecord>(d.item_records + 16u * id).price};
    }
    const auto r = folded_copy<ShopWeaponRecord>(d.weapon_records + 16u * id);
    return {r.equip_mask, r.price};
  }
  static u32 holders(u8 id, u8 category) { return item_shop_find_item_holders(id, category); }
  static bool fits(u32 mask, u32 character) {
    return item_shop_test_bit(static_cast<u16>(mask), static_cast<u8>(character)) != 0;
  }
  static bool listable(u8 id, u8 category) {
    return category != kStockItem ||
           (folded<u8>(directory().item_records + 16u * id + 6) & kItemNotSold) == 0;
  }
  static void open_panels(bool uniform) {
    name_entry_view_start_zoom_in();
    if (uniform) item_shop_reveal_portraits();
    while (state().view_zoom != kZoomStill) item_shop_run_frame();
  }
  static void markers_open() { item_shop_markers_open(); }
  static void markers_close() { item_shop_markers_close(); }
  static void layout_notice_total(u32 total) { item_shop_layout_notice_total(total); }
  static bool ask(s32 label) {
    return qel_adapt_item_shop_notice_ask_yes_no_i32_i32i32i32(static_cast<u32>(label), 0, 0) != 0;
  }
  static void layout_gold_numbers(u32 gold, u32 total, u32 gold_after) {
    item_shop_layout_gold_numbers(gold, total, gold_after);
  }
  // What the member wore of the sold entries is taken off; the member list is not written back.
  static void remove_from_member(const SellList& l) {
    if (l.member < 0 || l.member >= 11) return;
    CharacterRecord& m = character(static_cast<u32>(l.member));
    for (u32 q = 0; q < l.capacity; q++) {
      const u8 id = l.sell_ids[q];
      if (id == 0 || l.quantities[q] == 0) continue;
      if (l.categories[q] == kStockAccessory) {
        clear_first(m.accessories, 3, id);
      } else if (l.categories[q] == kStockWeapon) {
        if (id <= kLastWeaponId) {
          m.weapons[0] = 0;
        } else {
          clear_first(m.entryItems, 4, id);
        }
      }
    }
  }
};

}  // namespace
}  // namespace menu::screens

extern "C" void item_shop_sell_list_run(s32 capacity, u32 ids, u32 counts, s32 category,
                                        s32 uniform, u32 categories, s32 member) {
  using namespace menu::screens;
  sell_list::run<ItemShop>(capacity < 0 ? 0 : static_cast<u32>(capacity), ids, counts, category,
                           uniform, categories, member);
}
