// The gear values the menu's equipment pages share with the shop: a gear's weapon entries from
// the gear weapon table, its speed penalty from the load of its parts, and the block of values
// the pages and the shop's comparison read.
#include "gear_shop/gear_shop.h"
#include "menu/menu.h"
#include "mode/mode.h"
#include "runtime/memory.h"

namespace {

constexpr u32 kGearWeaponRecords = 24;  // the table directory's word
constexpr u8 kStatusWeapon = 100;
constexpr u16 kPartBits = 0x0FFF;
constexpr s32 kLoadPerStep = 120;

using mode::character_record;
using mode::gear_record;

constexpr u32 kGears = 20, kCharacters = 11;

// The table and the ids are the game's data: an entry may begin in the last bytes of RAM.
GearWeaponRecord weapon_record(u32 directory, u8 id) {
  return folded_copy<GearWeaponRecord>(folded<u32>(directory + kGearWeaponRecords) +
                                       sizeof(GearWeaponRecord) * id);
}

void set_entry(GearEntry& e, const GearWeaponRecord& w) {
  e.valueE = w.valueE;
  e.field0 = w.field0;
  e.value10 = w.value10;
  e.value11 = w.value11;
}

// Gears 5 and 13 carry three weapons of their part items instead.
bool has_item_weapons(u32 gear) { return (gear & 0xF7) == 5; }

// The attack: the scaled attack and the first weapon, or for gears 5 and 13 six tenths of their
// first and third.
u16 gear_attack(const GearRecord& g, u32 gear) {
  const u32 scaled = static_cast<u32>(g.field74 + g.equipAttackScale) * g.attack;
  const u32 weapons = has_item_weapons(gear)
                          ? (g.entries[0].valueE + g.entries[2].valueE) * 6u / 10u
                          : g.entries[0].valueE;
  return static_cast<u16>(scaled + weapons);
}

}  // namespace

namespace gear_shop {

// A pilot past the characters adds no ether defence.
void fill_gear_summary(u32 directory, u32 gear, u32 pilot, bool with_frame_factor) {
  if (gear >= kGears) return;
  MenuTableDirectory& d = folded<MenuTableDirectory>(directory);
  const GearRecord& g = gear_record(gear);
  u32 pilot_ether = 0;
  if (pilot < kCharacters) {
    const CharacterRecord& p = character_record(pilot);
    pilot_ether = static_cast<u32>(p.equipEtherDefense + p.etherDefense);
  }
  d.gear_hp = g.hp;
  d.gear_max_hp = g.maxHp;
  d.gear_defense = static_cast<u16>(g.equipBodyDefense + g.bodyDefense);
  d.gear_ether_defense = static_cast<u16>(g.equipArmor + g.armor + pilot_ether);
  d.gear_value68 = static_cast<u16>(g.equip68a + g.field68);
  d.gear_value6a = g.field6A;
  d.gear_fuel = g.fuel;
  d.gear_max_fuel = g.maxFuel;
  d.gear_attack = gear_attack(g, gear);
  d.gear_hit_bonus = static_cast<u8>(g.equipHitBonus + g.hitBonus);
  d.gear_speed = static_cast<u8>(g.speed - g.speedPenalty);
  d.gear_frame_factor =
      static_cast<u8>((with_frame_factor ? g.equipFrameFactor : 0) + g.frameFactor);
  d.gear_value9d = g.field9D;
  d.gear_guard = g.guard;
}

}  // namespace gear_shop

extern "C" {

void gear_shop_set_gear_weapon_values(u32 directory, u32 gear) {
  GearRecord& g = gear_record(gear);
  const GearWeaponRecord w = weapon_record(directory, g.weapons[0]);
  set_entry(g.entries[0], w);
  g.fileVariant = w.fileVariant;
  for (u32 j = 0; j < 3; j++) g.spriteVariants[j] = w.spriteVariants[j];
  if (w.value11 == kStatusWeapon) {
    u16& permanent = g.status84.half.permanent;
    permanent = static_cast<u16>(w.field0 | (permanent & kPartBits));
  }
  if (!has_item_weapons(gear)) return;
  constexpr u32 kItems[3] = {0, 1, 3};
  for (u32 j = 0; j < 3; j++) {
    const GearWeaponRecord v = weapon_record(directory, g.partItems[kItems[j]]);
    set_entry(g.entries[j], v);
    g.spriteVariants[j] = v.spriteVariants[j];
  }
}

u8 gear_shop_compute_gear_speed_penalty(u32 gear) {
  const GearRecord& g = gear_record(gear);
  const s32 d = g.equip68a / kLoadPerStep - g.field75;
  if (d < 0) return 0;
  return static_cast<u8>(d / 2);
}

}  // extern "C"
