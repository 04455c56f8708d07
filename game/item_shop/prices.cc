// The item shop's numbers and lookups: an amount laid out as up to nine digit cells from the
// 10^8 place, one every 8 pixels, blanks taking no quad (the gold, total and new gold of a deal,
// and the total inside the notice); the count owned of an id in an inventory table; and which
// present members wear an id, as a mask of the program's bit masks.
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/screens/shop.h"
#include "runtime/runtime.h"

namespace menu::screens {
namespace {

constexpr s32 kNoticeTotalX = 107, kNoticeTotalY = 84;
constexpr u8 kLastWeaponId = 49;  // above it a weapon is an entry item
constexpr u32 kWeaponSlots = 5, kAccessorySlots = 3;
constexpr u32 kCharacterRecords = 11;  // presence past them reads nothing

// Whether a present character wears the id in the slots its kind names.
bool wears(const CharacterRecord& m, u8 id, s32 kind) {
  const u8* slots = kind == kStockAccessory ? m.accessories
                    : id > kLastWeaponId    ? m.entryItems
                                            : m.weapons;
  const u32 n = kind == kStockAccessory ? kAccessorySlots : kWeaponSlots;
  for (u32 k = 0; k < n; k++) {
    if (slots[k] == id) return true;
    qel_loop_poll();
  }
  return false;
}

}  // namespace
}  // namespace menu::screens

extern "C" {

using namespace menu;
using namespace menu::screens;

void item_shop_layout_gold_numbers(u32 gold, u32 total, u32 new_gold) {
  ShopDetails& d = shop_details();
  u8* const b = d.gold_number_bytes;  // stamp and count of each amount
  lay_out_amount(gold, table_entry(kShopGoldX, 0), table_entry(kShopGoldY, 0), d.gold_digits, b[1],
                 b[0]);
  lay_out_amount(total, table_entry(kShopTotalX, 0), table_entry(kShopTotalY, 0), d.total_digits,
                 b[3], b[2]);
  lay_out_amount(new_gold, table_entry(kShopNewGoldX, 0), table_entry(kShopNewGoldY, 0),
                 d.new_gold_digits, b[5], b[4]);
}

void item_shop_layout_notice_total(u32 value) {
  ShopDetails& d = shop_details();
  lay_out_amount(value, kNoticeTotalX, kNoticeTotalY, d.notice_total_digits, d.notice_total_count,
                 d.notice_total_buffer);
  flags().notice_total_state = kNoticeTotalLaidOut;
}

u8 item_shop_find_inventory_count(u32 ids, u32 counts, s32 length, u8 id) {
  for (s32 i = 0; i < length; i++) {
    if (folded<u8>(ids + static_cast<u32>(i)) == id)
      return folded<u8>(counts + static_cast<u32>(i));
    qel_loop_poll();
  }
  return 0;
}

u16 item_shop_find_item_holders(u8 id, s32 kind) {
  if (id == 0 || kind == kStockItem || kind > kStockItem) return 0;
  u16 mask = 0;
  for (u32 c = 0; c < kCharacterRecords; c++) {
    if (state().member_available[c] == 0) continue;
    if (wears(character(c), id, kind)) {
      mask = static_cast<u16>(mask | item_shop_test_bit(0xFFFF, static_cast<u8>(c)));
    }
  }
  return mask;
}

}  // extern "C"
