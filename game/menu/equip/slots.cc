// The equipment screen's slots: which field of the character's or the gear's record each page
// and slot edits, which list kind it takes, its kept item, and the inventory and names of a
// kind in each mode.
#include "dialogue/dialogue.h"
#include "menu/equip/equip.h"

namespace menu::equip {

namespace {

constexpr u32 kCharacters = __builtin_offsetof(GameData, characters);
constexpr u32 kGears = __builtin_offsetof(GameData, gears);

// A member outside the party falls back to slot 0, so -1 reads the first member.
u32 party_slot(s32 member) {
  return member < 0 || member >= static_cast<s32>(kPartySlots) ? 0 : static_cast<u32>(member);
}

// The mask wraps a slot number into range and relies on kSlots being a power of two.
u32 slot_index(s32 part) { return static_cast<u32>(part) & (kSlots - 1); }

}  // namespace

// The entry is scroll plus row: scroll 2 and row 3 give entry 5. Anything outside the candidates
// gives 0, the empty id.
u8 candidate_under(s32 scroll, s32 row) {
  const s32 k = scroll + row;
  return k < 0 || k >= static_cast<s32>(kCandidateEntries) ? 0 : candidate_id(static_cast<u32>(k));
}

u8 member_character(s32 member) { return flags().party_slot_ids[party_slot(member)]; }

CharacterRecord& character_record(u32 c) {
  return folded<CharacterRecord>(mode::kGameData + kCharacters + sizeof(CharacterRecord) * c);
}

// The gear is reached through the character's gearId, so characters with the same number share one
// record.
GearRecord& gear_record(u32 c) {
  const u32 g = character_record(c).gearId;
  return folded<GearRecord>(mode::kGameData + kGears + sizeof(GearRecord) * g);
}

Kind slot_kind(s32 part_page, s32 part) {
  // On the second page slot 0 is kind 1, slot 1 is kind 2 and so on.
  if (part_page != 0) return static_cast<Kind>(slot_index(part) + 1);
  return part == 0 ? kWeapon : kAccessory;
}

// Returns a reference into the live record, so preview and confirm change the equipment by
// assigning to it. On the first page slot 0 is the weapon and slot 1 is accessories[0].
u8& slot_field(s32 member, s32 gear_mode, s32 part_page, s32 part) {
  const u32 c = member_character(member);
  const u32 p = slot_index(part);
  if (gear_mode == 0) {
    CharacterRecord& r = character_record(c);
    if (part_page != 0) return r.entryItems[p];
    return p == 0 ? r.weapons[0] : r.accessories[p - 1];
  }
  GearRecord& g = gear_record(c);
  if (part_page != 0) return g.partItems[p];
  return p == 0 ? g.weapons[0] : g.parts[p - 1];
}

// Must map pages and slots just as slot_field does, since confirm puts this id back into that
// field or the inventory. No mode is needed because the kept arrays serve both.
u8 kept_item(s32 part_page, s32 part) {
  const MenuEquipKept& k = kept();
  const u32 p = slot_index(part);
  if (part_page != 0) return k.kept_entry_items[p];
  return p == 0 ? k.kept_weapons[0] : k.kept_accessories[p - 1];
}

// Every kind but the accessory shares the weapon arrays, so ammunition and weapons compete for the
// same entries. The ids are single bytes, which lets sizeof give the entry count.
Inventory inventory(s32 gear_mode, Kind kind) {
  GameData& d = game_data();
  if (gear_mode == 0) {
    if (kind == kAccessory) {
      return {address_of(d.accessoryIds), address_of(d.accessoryCounts), sizeof(d.accessoryIds)};
    }
    return {address_of(d.weaponIds), address_of(d.weaponCounts), sizeof(d.weaponIds)};
  }
  if (kind == kAccessory) {
    return {address_of(d.gearAccessoryIds), address_of(d.gearAccessoryCounts),
            sizeof(d.gearAccessoryIds)};
  }
  return {address_of(d.gearPartIds), address_of(d.gearPartCounts), sizeof(d.gearPartIds)};
}

// Splits modes and kinds as inventory does. The same id names different items in each split, so
// both must match the list it came from.
u32 item_name(s32 gear_mode, Kind kind, u8 id) {
  if (gear_mode == 0)
    return kind == kAccessory ? text_get_accessory_name(id) : text_get_weapon_name(id);
  return kind == kAccessory ? text_get_gear_accessory_name(id) : text_get_gear_part_name(id);
}

}  // namespace menu::equip
