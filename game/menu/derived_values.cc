// The values the status page and the equipment screen show: a character's equipment fields
// rebuilt from its weapon and accessories, its seven shown values with their caps, and the
// gear of a party slot brought up to date with its twin record, the gear that follows
// character 7, and the gear's value block.
#include "gear_shop/gear_shop.h"
#include "menu/menu.h"
#include "mode/mode.h"

namespace {

using mode::character_record;
using mode::gear_record;

// A weapon of this kind in entry 0 also adds its entry word to the character's permanent status
// bits.
constexpr u8 kStatusWeapon = 100;
constexpr u8 kTwoWeaponCharacter = 4;
constexpr u16 kAttackCap = 250, kSmallCap = 99;
constexpr u16 kSpeedLimit = 20, kSpeedOverLimit = 16;
constexpr u16 kPilotTenFlag = 0x1000;
constexpr u32 kPilotTenGear = 9, kPilotTen = 10;
constexpr u32 kCharacterGear = 7;  // gear 7 follows character 7

MenuTableDirectory& directory_at(u32 directory) { return folded<MenuTableDirectory>(directory); }

// The tables and the ids are the game's data: an entry may begin in the last bytes of RAM.
MenuAccessoryRecord accessory(const MenuTableDirectory& d, u8 id) {
  return folded_copy<MenuAccessoryRecord>(d.accessory_records + sizeof(MenuAccessoryRecord) * id);
}
MenuWeaponRecord weapon(const MenuTableDirectory& d, u8 id) {
  return folded_copy<MenuWeaponRecord>(d.weapon_records + sizeof(MenuWeaponRecord) * id);
}

// The accessories are added and OR-ed onto these fields, so each must start at zero, or every
// recomputation would count the same equipment again. Of the split status words only the permanent
// half is cleared.
void clear_equipment(CharacterRecord& c) {
  c.equipAttack = c.equipDefense = c.equipSpeed = c.equipEther = 0;
  c.equipEtherDefense = c.bodyDefense = c.equip5E = c.equip5F = 0;
  c.fieldA1 = 0;
  c.status8C.half.permanent = 0;
  c.status88.half.permanent = 0;
  c.status84.half.permanent = 0;
  c.status82 = 0;
  c.status7E = 0;
  c.hpBonus = c.epBonus = 0;
  c.flags32 = 0;
}

// effectKind picks the field. Status and flag words are OR-ed, so the same bit from two
// accessories counts once, while kinds 8 to 10 add the word's low byte, so 0x0105 adds 5. Other
// kinds change nothing.
void apply_effect(CharacterRecord& c, const MenuAccessoryRecord& a) {
  const u16 word = a.effectValue;
  switch (a.effectKind) {
    case 1:
      c.status7E |= word;
      return;
    case 2:
      c.status82 |= word;
      return;
    case 3:
      c.status84.half.permanent |= word;
      return;
    case 4:
      c.status88.half.permanent |= word;
      return;
    case 5:
      c.flags32 |= word;
      return;
    case 7:
      c.status8C.half.permanent |= word;
      return;
    case 8:
    case 9:
      c.hpBonus += static_cast<u8>(word);
      return;
    case 10:
      c.fieldA1 += static_cast<u8>(word);
      return;
    default:
      return;
  }
}

// The bonus's targets, from bit 0x80 down.
void add_bonus(CharacterRecord& c, const MenuAccessoryRecord& a) {
  u8* const targets[8] = {&c.equipAttack,       &c.equipDefense, &c.equipSpeed, &c.equipEther,
                          &c.equipEtherDefense, &c.equip5E,      &c.equip5F,    &c.bodyDefense};
  for (u32 k = 0; k < 8; k++) {
    // The shift binds tighter than the mask. With bonusTargets 0xA0 and bonus 5, k = 0 and k = 2
    // match, so equipAttack and equipSpeed each gain 5. Sums wrap at a byte: 250 + 10 stores 4.
    if (a.bonusTargets & 0x80u >> k) *targets[k] = static_cast<u8>(*targets[k] + a.bonus);
  }
}

void set_entry(CharacterEntry& e, const MenuWeaponRecord& w) {
  e.field0 = w.entryWord;
  e.value2 = w.entryValue;
  e.value3 = w.entryKind;
  e.value4 = w.attackValue;
}

u16 capped(u32 value, u16 cap) {
  // The value is cut to 16 bits before the comparison, so 65546 would come out as 10 and not as
  // the cap.
  const u16 v = static_cast<u16>(value);
  return v > cap ? cap : v;
}

// Gears 0 to 6 have a second record that carries the same parts.
struct Twin {
  u8 twin;
  bool weapon;        // also weapon 0, and the weapon values again
  bool item_weapons;  // also weapon 3 and part items 0 and 3
};
constexpr u32 kTwinnedGears = 7;
// Indexed by gear number: gear 0 copies to record 1, gear 4 to record 12 with weapon 0, gear 5 to
// record 13 with the extra weapon and part items too.
constexpr Twin kTwins[kTwinnedGears] = {{1, false, false},  {15, false, false}, {10, false, false},
                                        {11, false, false}, {12, true, false},  {13, true, true},
                                        {14, false, false}};

void keep_twin(u32 directory, u32 g) {
  // Gears from 7 up have no row in kTwins; the return keeps the index inside the table.
  if (g >= kTwinnedGears) return;
  const Twin& t = kTwins[g];
  const GearRecord& from = gear_record(g);
  GearRecord& to = gear_record(t.twin);
  // The parts are copied before the sums are made for the twin, so the sums work from a record
  // that already matches the gear.
  for (u32 k = 0; k < 3; k++) to.parts[k] = from.parts[k];
  menu_sum_gear_accessories(directory, t.twin);
  // item_weapons has an effect only together with weapon, because this return comes first.
  if (!t.weapon) return;
  to.weapons[0] = from.weapons[0];
  if (t.item_weapons) {
    to.weapons[3] = from.weapons[3];
    to.partItems[0] = from.partItems[0];
    to.partItems[3] = from.partItems[3];
  }
  gear_shop_set_gear_weapon_values(directory, t.twin);
}

// Derives gear 7 from character 7's record, equipment fields included, as they were last computed;
// nothing here rebuilds them. 120 hp give 6000, and defense 20 with equipDefense 5 gives 25 * 12 =
// 300. Attack and speed are kept to a byte.
void follow_character_seven() {
  const CharacterRecord& p = character_record(kCharacterGear);
  GearRecord& g = gear_record(kCharacterGear);
  g.hp = 50u * p.hp;
  g.maxHp = 50u * p.maxHp;
  g.attack = static_cast<u8>(p.attack + p.equipAttack);
  g.bodyDefense = static_cast<u16>((p.defense + p.equipDefense) * 12);
  g.armor = static_cast<u16>((p.etherDefense + p.equipEtherDefense) * 6);
  g.speed = static_cast<u8>(p.speed + p.equipSpeed);
}

}  // namespace

extern "C" {

void menu_compute_character_equipment(u32 directory, u32 character) {
  const MenuTableDirectory& d = directory_at(directory);
  CharacterRecord& c = character_record(character);
  clear_equipment(c);
  for (u32 k = 0; k < 3; k++) {
    const MenuAccessoryRecord a = accessory(d, c.accessories[k]);
    // An accessory's own defense goes to bodyDefense, which add_bonus can also raise through
    // target bit 0x01.
    c.bodyDefense = static_cast<u8>(c.bodyDefense + a.defense);
    apply_effect(c, a);
    add_bonus(c, a);
  }
  // Character 4 fills entries 0 and 3 from its entry items; the others fill entry 0 from weapon 0
  // and leave entry 3 untouched.
  if (c.characterId == kTwoWeaponCharacter) {
    set_entry(c.entries[0], weapon(d, c.entryItems[0]));
    set_entry(c.entries[3], weapon(d, c.entryItems[3]));
  } else {
    set_entry(c.entries[0], weapon(d, c.weapons[0]));
  }
  // Must follow set_entry, which writes the kind and word read here, and clear_equipment, which
  // would wipe the bit. Only entry 0 is tested.
  if (c.entries[0].value3 == kStatusWeapon) c.status8C.half.permanent |= c.entries[0].field0;
}

// Needs menu_compute_character_equipment to have run for this character, since it reads the equip
// fields and entries without rebuilding them. Only the shown values are written, not the
// character.
void menu_compute_character_stats(u32 directory, u32 character) {
  const CharacterRecord& c = character_record(character);
  u16* s = directory_at(directory).shown_values;
  // Character 4 shows three fifths of its two weapon values, rounded down, without its own attack
  // or equipAttack: 60 and 45 give 105 * 3 / 5 = 63. The others add own attack, bonus and one
  // weapon.
  const u32 attack = c.characterId == kTwoWeaponCharacter
                         ? (c.entries[0].value4 + c.entries[3].value4) * 3u / 5u
                         : static_cast<u32>(c.equipAttack + c.entries[0].value4 + c.attack);
  s[0] = capped(attack, kAttackCap);
  s[1] = capped(c.field5E + c.equip5E, kSmallCap);
  s[2] = capped(c.defense + c.equipDefense + c.bodyDefense, kAttackCap);
  s[3] = capped(c.field5F + c.equip5F, kSmallCap);
  s[4] = capped(c.ether + c.equipEther, kAttackCap);
  s[5] = capped(c.etherDefense + c.equipEtherDefense, kAttackCap);
  const u16 speed = static_cast<u16>(c.speed + c.equipSpeed);
  // Not a plain cap: 20 is shown as 20, but 21 and above are shown as 16.
  s[6] = speed > kSpeedLimit ? kSpeedOverLimit : speed;
}

// The slot must hold a member with a gear, since its gearId indexes the records unchecked. Sums
// and weapon values come first, then the twin, the pilot and gear 7, and the summary last so that
// it reads the finished records.
void menu_compute_slot_gear_stats(s32 slot) {
  const u32 directory = menu::state().table_directory;
  const u8 c =
      folded<u8>(menu::state().flag_block + __builtin_offsetof(MenuFlagBlock, party_slot_ids) +
                 static_cast<u32>(slot));
  const u32 g = character_record(c).gearId;
  menu_sum_gear_accessories(directory, g);
  gear_shop_set_gear_weapon_values(directory, g);
  keep_twin(directory, g);
  // Set before the summary, which takes its pilot from this table: for gear 9 it is then given
  // pilot 10.
  if (at<GameData>(mode::kGameData).flags & kPilotTenFlag) {
    at<u8>(menu::kGearPilots + kPilotTenGear) = kPilotTen;
  }
  // Comes after the sums, so the values taken from character 7 are the ones that stand in gear 7's
  // record.
  if (g == kCharacterGear) follow_character_seven();
  MenuTableDirectory& d = directory_at(directory);
  gear_shop::fill_gear_summary(directory, g, folded<u8>(menu::kGearPilots + g), true);
  // These six overwrite the first values left by menu_compute_character_stats in the same array;
  // the seventh is not touched.
  d.shown_values[0] = d.gear_attack;
  d.shown_values[1] = d.gear_defense;
  d.shown_values[2] = d.gear_ether_defense;
  d.shown_values[3] = d.gear_hit_bonus;
  d.shown_values[4] = d.gear_speed;
  d.shown_values[5] = d.gear_frame_factor;
}

}  // extern "C"
