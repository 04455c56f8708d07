// The two gear values the menu's equipment pages share with the shop: a gear's weapon entries
// from the gear weapon table, and its speed penalty from the load of its parts.
#include "gear_shop/gear_shop.h"
#include "mode/mode.h"
#include "runtime/memory.h"

namespace {

constexpr u32 kGearWeaponRecords = 24;  // the table directory's word
constexpr u8 kStatusWeapon = 100;
constexpr u16 kPartBits = 0x0FFF;
constexpr s32 kLoadPerStep = 120;

using mode::gear_record;

const GearWeaponRecord& weapon_record(u32 directory, u8 id) {
  return folded<GearWeaponRecord>(folded<u32>(directory + kGearWeaponRecords) +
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

}  // namespace

extern "C" {

void gear_shop_set_gear_weapon_values(u32 directory, u32 gear) {
  GearRecord& g = gear_record(gear);
  const GearWeaponRecord& w = weapon_record(directory, g.weapons[0]);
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
    const GearWeaponRecord& v = weapon_record(directory, g.partItems[kItems[j]]);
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
