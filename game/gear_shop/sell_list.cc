// The gear shop's sell list, on the shops' sell list: an inventory of gear accessories (kind 3)
// or gear parts (kind 4) with their names and records of the gear part and gear weapon tables,
// the members' frames and marks by their gears, the portraits revealed as the list opens, and
// the gear shop's frame, markers, notice and money numbers; and the gears that carry a part,
// over the present members' gears.
#include "gear_shop/gear_shop.h"
#include "menu/global_addresses.h"
#include "menu/menu.h"
#include "menu/screens/gear_shop.h"
#include "menu/screens/shop_sell_list.h"
#include "mode/mode.h"
#include "runtime/memory.h"

namespace {

constexpr u32 kMembers = 16, kGears = 20, kMasks = 32;
constexpr s32 kFirstPartItem = 50;  // gear parts from here on are part items, below weapons

enum Kind : s32 { kFrame = 0, kEngine = 1, kField3 = 2, kAccessory = 3, kPart = 4 };

bool any_of(const u8* slots, u32 count, u8 item) {
  for (u32 k = 0; k < count; k++) {
    if (slots[k] == item) return true;
  }
  return false;
}

bool carries(const GearRecord& g, s32 item, s32 kind) {
  const u8 id = static_cast<u8>(item);
  switch (kind) {
    case kFrame:
      return g.frame == id;
    case kEngine:
      return g.engine == id;
    case kField3:
      return g.field03 == id;
    case kAccessory:
      return any_of(g.parts, 3, id);
    case kPart:
      return item < kFirstPartItem ? any_of(g.weapons, 4, id) : any_of(g.partItems, 4, id);
    default:
      return false;
  }
}

using menu::screens::sell_list::Record;
using menu::screens::sell_list::SellList;

constexpr u32 kPartRecords = 20, kWeaponRecords = 24;  // the table directory's words
constexpr s32 kNoSecondLine = 255;

u32 table(u32 word) { return folded<u32>(menu::state().table_directory + word); }

struct GearShop {
  static constexpr u32 kPortraitXTable = menu::screens::kGearPortraitXTable;
  static constexpr u32 kSellHeadingImages = game_globals::gear_shop_sell_heading_images;
  static constexpr u32 kSellHeadingXTable = game_globals::gear_shop_sell_heading_x_table;
  static constexpr u32 kSellHeadingYTable = game_globals::gear_shop_sell_heading_y_table;

  static void frame() { gear_shop_run_frame(); }
  static u32 name_of(u8 id, u8 kind) {
    return kind == kAccessory ? text_get_gear_accessory_name(id) : text_get_gear_part_name(id);
  }
  // The tables and the ids are the game's data: an entry may begin in the last bytes of RAM.
  static Record record_of(u8 id, u8 kind) {
    if (kind == kAccessory) {
      const u32 e = table(kPartRecords) + sizeof(GearPartEntry) * id;
      return {folded_copy<GearPartEntry>(e).equip_mask, folded_copy<u16>(e + 4)};
    }
    const u32 w = table(kWeaponRecords) + sizeof(GearWeaponRecord) * id;
    return {folded_copy<GearWeaponRecord>(w).equip_mask, folded_copy<u16>(w + 8)};
  }
  static u32 holders(u8 id, u8 kind) { return gear_shop_find_part_holders(id, kind); }
  static bool fits(u32 mask, u32 character) {
    return gear_shop_test_bit32(mask, mode::character_record(character).gearId) != 0;
  }
  static bool listable(u8, u8) { return true; }
  static void open_panels(bool) { gear_shop_reveal_portraits(); }
  static void markers_open() { gear_shop_markers_open(); }
  static void markers_close() { gear_shop_markers_close(); }
  static void layout_notice_total(u32 total) { gear_shop_layout_notice_total(total, 0); }
  static bool ask(s32 label) { return gear_shop_notice_ask_yes_no(label, kNoSecondLine, 1) != 0; }
  static void layout_gold_numbers(u32 gold, u32 total, u32 gold_after) {
    gear_shop_layout_gold_numbers(gold, total, gold_after, 0, 0);
  }
  static void remove_from_member(const SellList&) {}  // the lists sell from inventories only
};

}  // namespace

extern "C" void gear_shop_sell_list_run(s32 capacity, u32 ids, u32 counts, s32 kind) {
  menu::screens::sell_list::run<GearShop>(capacity < 0 ? 0 : static_cast<u32>(capacity), ids,
                                          counts, kind, 1, 0, -1);
}

extern "C" u16 gear_shop_find_part_holders(s32 item, s32 kind) {
  if (item == 0) return 0;
  const MenuState& s = menu::state();
  u32 holders = 0;
  for (u32 c = 0; c < kMembers; c++) {
    if (s.member_available[c] == 0) continue;
    const u32 gear = mode::character_record(c).gearId;
    if (gear >= kGears || !carries(mode::gear_record(gear), item, kind)) continue;
    if (gear < kMasks) holders |= at<u32>(gear_shop::kBitMasks32 + 4 * gear);
  }
  return static_cast<u16>(holders);
}
