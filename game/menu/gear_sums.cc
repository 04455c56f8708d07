// A gear's part sums: every value its three parts give, rebuilt from zero, with the flags and
// skill bits some parts switch on and the speed penalty of their summed load; the menu's sums
// (with the parts' frame factor) and the gear shop's rebuild (without it) share the body. A
// pilot past the eleven characters (the pilot tables are disc data) has no skills to change.
#include "gear_shop/gear_shop.h"
#include "menu/menu.h"
#include "mode/mode.h"

namespace {

constexpr u32 kResistances = 16;
constexpr u16 kWeaponStatusBits = 0xF000;
constexpr u16 kDerivedUnlocks = 0xFB6F;  // bits 4, 7 and 10 come from parts
constexpr u16 kPilotFlag = 0x8000;

using mode::character_record;
using mode::character_skills;
using mode::gear_record;

void clear_sums(GearRecord& r) {
  r.field6E = 0;
  r.equipGuard = r.equipHitBonus = r.equipSpeed = r.field4F = 0;
  r.field48 = 0;
  r.equip68a = 0;
  r.equipBodyDefense = r.equipArmor = 0;
  for (u32 k = 0; k < kResistances; k++) r.resistances[k] = 0;
  r.equipFrameFactor = 0;
  for (u8& b : r.speedBonus) b = 0;
  r.pad55 = r.equipAttackScale = r.chargeRate = 0;
  r.status82 = 0;
  r.field7E = 0;
  r.status84.half.permanent &= kWeaponStatusBits;
}

// Kinds 6 to 8 grant a skill bit when the pilot holds both bits beneath it.
void unlock_above(u16& unlocks, u32 low_bit) {
  const u16 pair = static_cast<u16>(3u << low_bit);
  if ((unlocks & pair) == pair) unlocks = static_cast<u16>(unlocks | 1u << (low_bit - 1));
}

void apply_effect(GearRecord& r, const GearPartEntry& e, u16& unlocks) {
  const u16 word = e.effect_value;
  const u8 amount = static_cast<u8>(word);
  switch (e.effect_kind) {
    case 1:
      r.field7E |= word;
      return;
    case 2:
      r.status82 |= word;
      return;
    case 3:
      r.status84.half.permanent |= word;
      return;
    case 4:
      r.field6E |= word;
      for (u32 k = 0; k < kResistances; k++) {
        if (word & 1u << k) r.resistances[15 - k] += e.resistance_bonus;
      }
      return;
    case 5:
      r.field4F += amount;
      return;
    case 6:
      unlock_above(unlocks, 11);
      return;
    case 7:
      unlock_above(unlocks, 8);
      return;
    case 8:
      unlock_above(unlocks, 5);
      return;
    case 9:
      r.field48 |= word;
      r.equipAttackScale += amount;
      return;
    case 10:
      r.equipAttackScale += amount;
      return;
    case 11:
      r.chargeRate += amount;
      return;
    default:
      return;
  }
}

// The part's entry a byte at a time through the fold, as the console reads its fields: the table
// and the id are the game's data, and an entry that begins in the last bytes of RAM reads on
// from RAM's start.
GearPartEntry part_entry(u32 part_table, u8 id) {
  GearPartEntry e;
  u8* bytes = reinterpret_cast<u8*>(&e);
  const u32 entry = part_table + sizeof(GearPartEntry) * id;
  for (u32 k = 0; k < sizeof e; k++) bytes[k] = folded<u8>(entry + k);
  return e;
}

void add_part(GearRecord& r, const GearPartEntry& e, u16& unlocks, bool with_frame_factor) {
  r.equipBodyDefense += e.bodyDefense;
  r.equipArmor += e.armor;
  r.equip68a += e.load;
  r.equipGuard += e.guard;
  r.equipHitBonus += e.hitBonus;
  if (with_frame_factor) r.equipFrameFactor += e.frameFactor;
  for (u32 j = 0; j < 4; j++) r.speedBonus[j] += e.speedBonus[j];
  apply_effect(r, e, unlocks);
}

}  // namespace

namespace gear_shop {

void sum_parts(u32 part_table, u32 gear, u32 pilot, bool with_frame_factor) {
  constexpr u32 kCharacters = 11;
  GearRecord& r = gear_record(gear);
  u16 no_skills = 0;
  const bool has_skills = pilot < kCharacters;
  CharacterSkills* s = has_skills ? &character_skills(pilot) : nullptr;
  u16& unlocks = has_skills ? s->unlocksA : no_skills;
  clear_sums(r);
  unlocks &= kDerivedUnlocks;
  for (u32 i = 0; i < 3; i++) {
    add_part(r, part_entry(part_table, r.parts[i]), unlocks, with_frame_factor);
  }
  r.speedPenalty = gear_shop_compute_gear_speed_penalty(gear);
  if (!has_skills) return;
  if (r.field4F != 0) {
    s->flags1A |= kPilotFlag;
  } else if (character_record(pilot).gearId == gear) {
    s->flags1A &= static_cast<u16>(~kPilotFlag);
  }
}

}  // namespace gear_shop

extern "C" {

void menu_sum_gear_accessories(u32 directory, u32 gear) {
  gear_shop::sum_parts(folded<MenuTableDirectory>(directory).gear_part_records, gear,
                       folded<u8>(menu::kGearPilots + gear), true);
}

}  // extern "C"
