// The item shop's data set: the item, weapon and accessory records and their descriptions, each
// unpacked into a block of its own from the data archive (file 2 of the directory the menu mode
// selected), and freed again in the same order; and the screen program's bit test. Kept apart
// from blocks.cc because the shop screens' suite doubles these two and not the allocators.
#include "dialogue/dialogue.h"
#include "item_shop/item_shop.h"
#include "menu/menu.h"
#include "menu/screens/shop.h"
#include "system/cd.h"
#include "system/system.h"

namespace {

using namespace menu;

constexpr s32 kArchiveFile = 2;
constexpr s32 kReadWhole = 128;
constexpr s32 kLoad = 0, kRelease = 16;
constexpr u32 kBitMaskEntries = 16;

// The data set's archive entries; word 0 of the relocated offset table is its count.
enum Entry : u32 {
  kItemRecords = 0,
  kWeaponRecords = 1,
  kAccessoryRecords = 2,
  kWeaponDescriptions = 39,
  kAccessoryDescriptions = 40,
  kItemDescriptions = 41,
};

// The entries in the order of loading and of freeing.
constexpr Entry kOrder[] = {kWeaponRecords,      kAccessoryRecords,      kItemRecords,
                            kWeaponDescriptions, kAccessoryDescriptions, kItemDescriptions};

// The word that keeps an entry's block.
u32& kept(Entry entry) {
  MenuTableDirectory& t = folded<MenuTableDirectory>(state().table_directory);
  screens::ShopDetails& d = screens::shop_details();
  switch (entry) {
    case kWeaponRecords:
      return t.weapon_records;
    case kAccessoryRecords:
      return t.accessory_records;
    case kItemRecords:
      return t.item_records;
    case kWeaponDescriptions:
      return d.weapon_descriptions;
    case kAccessoryDescriptions:
      return d.accessory_descriptions;
    case kItemDescriptions:
      break;
  }
  return d.item_descriptions;
}

void load() {
  const s32 size = cd_get_aligned_file_size(kArchiveFile);
  const u32 archive = heap_alloc(static_cast<u32>(size), heap::kFromTop);
  cd_read_file(kArchiveFile, archive, 0, kReadWhole);
  cd_sync_reads(0);
  text_relocate_offset_table(archive);
  for (const Entry e : kOrder) {
    kept(e) = text_unpack_lzss_alloc(folded<u32>(archive + 4 * (e + 1)), heap::kFirstFit);
  }
  heap_free(archive);
}

}  // namespace

extern "C" {

void item_shop_load_or_release_data_set(s32 mode) {
  if (mode == kLoad) {
    load();
  } else if (mode == kRelease) {
    for (const Entry e : kOrder) heap_free(kept(e));
  }
}

// The table holds sixteen masks: a larger index reads none.
u32 item_shop_test_bit(u16 value, u8 index) {
  if (index >= kBitMaskEntries) return 0;
  return value & folded<u16>(screens::kShopBitMasks + 2u * index);
}

}  // extern "C"
