// The system text's tables by number, and the getters of the tables with fixed roles; each entry
// comes through the text hooks, which prefer the host's translation.
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "runtime/memory.h"

namespace {

u32 system_entry(u32 table, u32 n) { return text_get_system_resource_entry(table, n); }

}  // namespace

extern "C" {

u32 text_get_system_resource_entry(u32 table, u32 n) {
  return text_get_resource_entry(folded<u32>(at<u32>(text::kSystemResources) + 4 * table), n);
}

u32 text_get_accessory_name(u32 n) { return system_entry(text::kAccessoryNames, n); }
u32 text_get_battle_message(u32 n) { return system_entry(text::kBattleMessages, n); }
u32 text_get_character_art_name(u32 n) { return system_entry(text::kCharacterArtNames, n); }
u32 text_get_item_name(u32 n) { return system_entry(text::kItemNames, n); }
u32 text_get_weapon_name(u32 n) { return system_entry(text::kWeaponNames, n); }
u32 text_get_gear_art_name(u32 n) { return system_entry(text::kGearArtNames, n); }
u32 text_get_gear_accessory_name(u32 n) { return system_entry(text::kGearAccessoryNames, n); }
u32 text_get_gear_part_name(u32 n) { return system_entry(text::kGearPartNames, n); }
u32 text_get_gear_fuel_art_name(u32 n) { return system_entry(text::kGearFuelArtNames, n); }

}  // extern "C"
