// The party's items and gold as the field's scripts see them: an item number's category arrays
// in the game data and the slot that holds it, the give, take, test and count commands, and the
// gold commands. Item numbers past the last category name nothing: such an item is absent.
#include "dispatch/routines.h"
#include "field/party/party.h"

using namespace field_party;

namespace {

// An item number is its category times 256 plus its id within the category.
constexpr u32 kLastNumber = 0x4FF;
constexpr u32 kCategoryShift = 8;
constexpr u32 kIdMask = 0xFF;
constexpr u8 kMostHeld = 99;
constexpr u8 kEmptiedId = 0xFF;
constexpr s32 kMostGold = 9999999;

// Per category (items, weapons, accessories, gear parts, gear accessories), its arrays' offsets
// in the game data; each id array follows its count array, so their distance is the slot count.
constexpr u16 field_inventory_id_offsets[5] = {
    __builtin_offsetof(GameData, itemIds), __builtin_offsetof(GameData, weaponIds),
    __builtin_offsetof(GameData, accessoryIds), __builtin_offsetof(GameData, gearPartIds),
    __builtin_offsetof(GameData, gearAccessoryIds)};
constexpr u16 field_inventory_count_offsets[5] = {
    __builtin_offsetof(GameData, itemCounts), __builtin_offsetof(GameData, weaponCounts),
    __builtin_offsetof(GameData, accessoryCounts), __builtin_offsetof(GameData, gearPartCounts),
    __builtin_offsetof(GameData, gearAccessoryCounts)};

bool names_item(s32 number) { return static_cast<u32>(number) <= kLastNumber; }
u32 category(s32 number) { return static_cast<u32>(number) >> kCategoryShift; }
u32 slot_count(s32 number) {
  const u32 c = category(number);
  return static_cast<u32>(field_inventory_id_offsets[c] - field_inventory_count_offsets[c]);
}
u8& count_at(s32 number, u32 slot) {
  return folded<u8>(field_inventory_get_count_array(number) + slot);
}
u8& id_at(s32 number, u32 slot) { return folded<u8>(field_inventory_get_id_array(number) + slot); }

// The slot holding the item, or -1, a number that names no item included.
s32 held_slot(s32 number) { return names_item(number) ? field_inventory_find_slot(number) : -1; }

s32 clamped_gold(s32 v) { return v < 0 ? 0 : v > kMostGold ? kMostGold : v; }

// Gold sums are formed as signed 32-bit numbers, as the console's are.
void change_gold(s32 amount) {
  u32& gold = game_data().gold;
  gold = static_cast<u32>(clamped_gold(static_cast<s32>(gold + static_cast<u32>(amount))));
}

}  // namespace

extern "C" {

u32 field_inventory_get_count_array(s32 number) {
  if (!names_item(number)) return 0;
  return at<u32>(mode::kGameCurrentData) +
         static_cast<u32>(field_inventory_count_offsets[category(number)]);
}

u32 field_inventory_get_id_array(s32 number) {
  if (!names_item(number)) return 0;
  return at<u32>(mode::kGameCurrentData) +
         static_cast<u32>(field_inventory_id_offsets[category(number)]);
}

// A slot with the item's id but no count holds nothing.
s32 field_inventory_find_slot(s32 number) {
  if (!names_item(number)) return 0;
  const u8 id = static_cast<u8>(static_cast<u32>(number) & kIdMask);
  for (u32 i = 0; i < slot_count(number); ++i) {
    if (id_at(number, i) == id && count_at(number, i) != 0) return static_cast<s32>(i);
  }
  return -1;
}

// A held item gains one up to 99; a new one takes the first free slot (no count, or id 0); a
// full category takes nothing.
void field_event_give_item() {
  const s32 number = field_event_read_imm_or_var(1);
  if (names_item(number)) {
    const s32 slot = field_inventory_find_slot(number);
    if (slot >= 0) {
      u8& count = count_at(number, static_cast<u32>(slot));
      if (count < kMostHeld) count += 1;
    } else {
      for (u32 i = 0; i < slot_count(number); ++i) {
        if (count_at(number, i) != 0 && id_at(number, i) != 0) continue;
        id_at(number, i) = static_cast<u8>(static_cast<u32>(number) & kIdMask);
        count_at(number, i) = 1;
        break;
      }
    }
  }
  field_script::advance(3);
}

void field_event_take_item() {
  const s32 number = field_event_read_imm_or_var(1);
  const s32 slot = held_slot(number);
  if (slot >= 0) {
    u8& count = count_at(number, static_cast<u32>(slot));
    count -= 1;
    if (count == 0) id_at(number, static_cast<u32>(slot)) = kEmptiedId;
  }
  field_script::advance(3);
}

void field_event_branch_unless_item() {
  if (held_slot(field_event_read_imm_or_var(1)) < 0) {
    field_script::current().pc = field_event_read_u16(3);
  } else {
    field_script::advance(5);
  }
}

void field_event_store_item_count() {
  const s32 number = field_event_read_imm_or_var(1);
  const s32 slot = held_slot(number);
  field_event_write_variable(field_event_read_u16(3),
                             slot < 0 ? 0 : count_at(number, static_cast<u32>(slot)));
  field_script::advance(5);
}

// A negative amount (from a variable) cannot take gold below 0 or above the cap either.
void field_event_add_gold() {
  change_gold(field_event_read_imm_or_var(1));
  field_script::advance(3);
}

void field_event_remove_gold() {
  change_gold(-field_event_read_imm_or_var(1));
  field_script::advance(3);
}

// The amount is a 32-bit literal, compared unsigned.
void field_event_branch_unless_gold() {
  const u32 amount =
      static_cast<u32>(field_event_read_u16(1)) | static_cast<u32>(field_event_read_u16(3)) << 16;
  if (game_data().gold < amount) {
    field_script::current().pc = field_event_read_u16(5);
  } else {
    field_script::advance(7);
  }
}

}  // extern "C"
