// A host model of the menu's derived values, written from their formulas on raw bytes of
// console memory: a character's equipment fields and shown values, a gear's part sums, weapon
// values and speed penalty, and a party slot's gear values with its twin record, gear 7 and the
// value block. 8-bit fields wrap when summed, 16-bit fields keep their low 16 bits, caps come
// after the sums, divisions truncate. The equipment and main-menu tests compare the translated
// routines with it.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "menu/global_addresses.h"
#include "mode/global_addresses.h"

namespace menu_model {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;

// Console memory seen from the host: `base` + address is the byte at a console address.
struct Ram {
  u8* base;
  // Returns a reference even from a const Ram, so the routines below write through it as well as
  // read. Addresses index base directly, with no check of their range.
  u8& b(u32 a) const { return base[a]; }
  // Built from two bytes, low byte first, so the address may be odd and the result does not depend
  // on the host's byte order.
  u16 h(u32 a) const { return static_cast<u16>(base[a] | base[a + 1] << 8); }
  u32 w(u32 a) const {
    // The copy through memcpy allows an unaligned address. It takes the host's byte order, so a
    // word agrees with the halves read by h only on a little-endian host.
    u32 v;
    std::memcpy(&v, base + a, 4);
    return v;
  }
  // Keeps the low 16 bits of v: 0x12345 is stored as 0x45, then 0x23. The sums below are made in
  // 32 bits and rely on this to wrap as a 16-bit field does.
  void set_h(u32 a, u32 v) const {
    base[a] = static_cast<u8>(v);
    base[a + 1] = static_cast<u8>(v >> 8);
  }
  void set_w(u32 a, u32 v) const { std::memcpy(base + a, &v, 4); }
  // Wraps within the byte and carries nothing into the next field: 250 plus 10 leaves 4.
  void add_b(u32 a, u32 v) const { base[a] = static_cast<u8>(base[a] + v); }
  void add_h(u32 a, u32 v) const { set_h(a, h(a) + v); }
  void or_h(u32 a, u32 v) const { set_h(a, h(a) | v); }
};

// Places and offsets.
constexpr u32 kGameData = game_globals::game_data, kGameDataBytes = 9048;
// Eleven character records of 164 bytes fill 620 to 2424 exactly, so character 11 would already be
// gear 0.
constexpr u32 kCharacters = kGameData + 620, kGears = kGameData + 2424, kSkills = kGameData + 5824;
constexpr u32 kRecordBytes = 164, kSkillBytes = 32;
constexpr u32 kGameFlags = kGameData + 8886;
constexpr u32 kGearPilots = game_globals::menu_gear_pilots;
constexpr u32 kDirectoryBytes = 204;
constexpr u32 kStateDirectory = 816, kStateFlags = 828, kFlagsSlots = 48;

inline u32 character(u32 c) { return kCharacters + kRecordBytes * c; }
inline u32 gear(u32 g) { return kGears + kRecordBytes * g; }
inline u32 skills(u32 c) { return kSkills + kSkillBytes * c; }

// CharacterRecord.
namespace ch {
// Five 8-byte entries fill the record up to offset 40. The eight equipment bytes from kEquipAttack
// to kEquip5F then lie side by side, which the clearing loop in compute_character_equipment
// depends on.
constexpr u32 kEntries = 0, kEquipAttack = 40, kEquipDefense = 41, kEquipSpeed = 42;
constexpr u32 kEquipEther = 43, kEquipEtherDefense = 44, kBodyDefense = 45, kEquip5E = 46;
constexpr u32 kEquip5F = 47, kHpBonus = 48, kFlags32 = 50, kHp = 76, kMaxHp = 78;
constexpr u32 kCharacterId = 86, kAttack = 88, kDefense = 89, kSpeed = 90, kEther = 91;
constexpr u32 kEtherDefense = 92, kField5E = 94, kField5F = 95, kWeapons = 106;
constexpr u32 kEntryItems = 111, kAccessories = 116, kStatus7E = 126, kStatus82 = 130;
constexpr u32 kStatus84Permanent = 134, kStatus88Permanent = 138, kStatus8CPermanent = 142;
constexpr u32 kGearId = 160, kFieldA1 = 161;
}  // namespace ch
// GearRecord.
namespace gr {
// As in a character's record, five 8-byte entries run from kEntries up to the next field, here
// kFuel at 56.
constexpr u32 kPartItems = 4, kParts = 9, kWeapons = 12, kEntries = 16, kFuel = 56;
constexpr u32 kMaxFuel = 58, kAttack = 60, kEquipBodyDefense = 64, kEquipArmor = 66;
constexpr u32 kEquip68a = 68, kField48 = 72, kSpeedPenalty = 74, kEquipGuard = 76;
constexpr u32 kEquipHitBonus = 77, kEquipSpeed = 78, kField4F = 79, kSpeedBonus = 80;
constexpr u32 kEquipFrameFactor = 84, kPad55 = 85, kEquipAttackScale = 86, kChargeRate = 87;
constexpr u32 kFileVariant = 92, kSpriteVariants = 93, kHp = 96, kMaxHp = 100;
constexpr u32 kField68 = 104, kField6A = 106, kField6E = 110, kBodyDefense = 112, kArmor = 114;
constexpr u32 kField74 = 116, kField75 = 117, kField7E = 126, kStatus82 = 130;
constexpr u32 kStatus84Permanent = 134, kResistances = 136, kSpeed = 152, kGuard = 156;
constexpr u32 kField9D = 157, kFrameFactor = 158, kHitBonus = 159;
}  // namespace gr
// CharacterSkills.
constexpr u32 kUnlocksA = 4, kFlags1A = 26;
// MenuTableDirectory.
namespace td {
// The four offsets on this line hold 32-bit addresses of tables. From kGearHp on, the directory
// holds computed values: two words, then halves, then single bytes, and the halves of the shown
// block from kShown.
constexpr u32 kWeapons = 0, kAccessories = 4, kParts = 20, kGearWeapons = 24;
constexpr u32 kGearHp = 156, kGearMaxHp = 160, kDefense = 164, kEtherDefense = 166;
constexpr u32 kValue68 = 168, kValue6A = 170, kFuel = 172, kMaxFuel = 174, kAttack = 176;
constexpr u32 kHitBonus = 178, kSpeed = 179, kFrameFactor = 180, kValue9D = 181, kGuard = 182;
constexpr u32 kShown = 184;
}  // namespace td
// Table entries: weapon 16 bytes, accessory 16, gear part 28, gear weapon 20.
constexpr u32 kWeaponBytes = 16, kAccessoryBytes = 16, kPartBytes = 28, kGearWeaponBytes = 20;

// ---- A character ----

inline void compute_character_equipment(const Ram& m, u32 directory, u32 c) {
  const u32 r = character(c);
  // Everything that the accessories add to or set bits in is cleared first, so running the routine
  // again gives the same result instead of adding the bonuses twice.
  for (u32 o = ch::kEquipAttack; o <= ch::kEquip5F; ++o) m.b(r + o) = 0;
  m.b(r + ch::kFieldA1) = 0;
  m.set_h(r + ch::kStatus8CPermanent, 0);
  m.set_h(r + ch::kStatus88Permanent, 0);
  m.set_h(r + ch::kStatus84Permanent, 0);
  m.set_h(r + ch::kStatus82, 0);
  m.set_h(r + ch::kStatus7E, 0);
  // The word covers offsets 48 to 51, so this also clears kFlags32 at 50, which case 5 below fills
  // again.
  m.set_w(r + ch::kHpBonus, 0);
  const u32 accessories = m.w(directory + td::kAccessories);
  // Bonus bits 0x80 down to 0x01.
  const u32 targets[8] = {ch::kEquipAttack, ch::kEquipDefense,      ch::kEquipSpeed,
                          ch::kEquipEther,  ch::kEquipEtherDefense, ch::kEquip5E,
                          ch::kEquip5F,     ch::kBodyDefense};
  for (u32 k = 0; k < 3; ++k) {
    // The slot's byte is the index into the accessory table. The same accessory in two slots is
    // counted twice.
    const u32 a = accessories + kAccessoryBytes * m.b(r + ch::kAccessories + k);
    m.add_b(r + ch::kBodyDefense, m.b(a + 8));
    const u32 value = m.h(a + 10);
    // Byte 9 of the accessory picks where its 16-bit value goes: into a status field as bits, or
    // by its low byte into a sum. A kind without a case, such as 6, adds nothing here, but the
    // bonus bits below still apply.
    switch (m.b(a + 9)) {
      case 1:
        m.or_h(r + ch::kStatus7E, value);
        break;
      case 2:
        m.or_h(r + ch::kStatus82, value);
        break;
      case 3:
        m.or_h(r + ch::kStatus84Permanent, value);
        break;
      case 4:
        m.or_h(r + ch::kStatus88Permanent, value);
        break;
      case 5:
        m.or_h(r + ch::kFlags32, value);
        break;
      case 7:
        m.or_h(r + ch::kStatus8CPermanent, value);
        break;
      case 8:
      case 9:
        m.add_b(r + ch::kHpBonus, value & 0xFF);
        break;
      case 10:
        m.add_b(r + ch::kFieldA1, value & 0xFF);
        break;
      default:
        break;
    }
    // One bonus byte goes to each field whose bit is set. With bits 0xC0 and a bonus of 5, attack
    // and defense each gain 5. Bit 0x01 is body defense, out of the order of the offsets, so the
    // table's order matters.
    for (u32 t = 0; t < 8; ++t) {
      if (m.b(a + 13) & (0x80u >> t)) m.add_b(r + targets[t], m.b(a + 12));
    }
  }
  const u32 weapons = m.w(directory + td::kWeapons);
  // Copies the weapon's values into the 8-byte entry e; bytes 5 to 7 of the entry keep what they
  // held.
  const auto entry = [&](u32 e, u32 id) {
    const u32 w = weapons + kWeaponBytes * id, d = r + ch::kEntries + 8 * e;
    m.set_h(d, m.h(w + 8));
    m.b(d + 2) = m.b(w + 10);
    m.b(d + 3) = m.b(w + 11);
    m.b(d + 4) = m.b(w + 12);
  };
  // Character id 4 takes entries 0 and 3 from two item bytes, and its attack in
  // compute_character_stats reads both. Any other id fills entry 0 only.
  if (m.b(r + ch::kCharacterId) == 4) {
    entry(0, m.b(r + ch::kEntryItems));
    entry(3, m.b(r + ch::kEntryItems + 3));
  } else {
    entry(0, m.b(r + ch::kWeapons));
  }
  // This has to follow both the clearing of the status field and the filling of entry 0. An entry
  // 3 of kind 100 adds no status bits.
  if (m.b(r + ch::kEntries + 3) == 100) m.or_h(r + ch::kStatus8CPermanent, m.h(r + ch::kEntries));
}

// The low 16 bits are taken before the comparison: 300 against 250 gives 250, but 0x10005 gives 5.
inline u32 cap(u32 v, u32 limit) { return (v & 0xFFFF) > limit ? limit : v & 0xFFFF; }

// Reads the equipment fields as they stand, so compute_character_equipment must have run for this
// character since its last change of equipment.
inline void compute_character_stats(const Ram& m, u32 directory, u32 c) {
  const u32 r = character(c), s = directory + td::kShown;
  // Widens each byte to 32 bits, so the sums do not wrap before the cap: 200 plus 100 is 300 and
  // is shown as 250, not 44.
  const auto f = [&](u32 o) { return static_cast<u32>(m.b(r + o)); };
  // For id 4 only the two weapon entries count; offset 28 is byte 4 of entry 3. Values of 41 and
  // 30 give 71 * 3 / 5 = 42, truncated after the multiplication.
  const u32 attack = f(ch::kCharacterId) == 4
                         ? (f(ch::kEntries + 4) + f(ch::kEntries + 28)) * 3 / 5
                         : f(ch::kEquipAttack) + f(ch::kEntries + 4) + f(ch::kAttack);
  m.set_h(s, cap(attack, 250));
  m.set_h(s + 2, cap(f(ch::kField5E) + f(ch::kEquip5E), 99));
  m.set_h(s + 4, cap(f(ch::kDefense) + f(ch::kEquipDefense) + f(ch::kBodyDefense), 250));
  m.set_h(s + 6, cap(f(ch::kField5F) + f(ch::kEquip5F), 99));
  m.set_h(s + 8, cap(f(ch::kEther) + f(ch::kEquipEther), 250));
  m.set_h(s + 10, cap(f(ch::kEtherDefense) + f(ch::kEquipEtherDefense), 250));
  const u32 speed = f(ch::kSpeed) + f(ch::kEquipSpeed);
  // A sum up to 20 is stored unchanged and a larger one becomes 16, so 20 gives 20 and 21 gives
  // 16.
  m.set_h(s + 12, speed > 20 ? 16 : speed);
}

// ---- A gear ----

inline u8 gear_speed_penalty(const Ram& m, u32 g) {
  // Signed arithmetic lets a large kField75 give a negative difference, which becomes 0. A sum of
  // 1000 with a kField75 of 3 gives 8 - 3 = 5, then a penalty of 2.
  const s32 d = static_cast<s32>(m.h(gear(g) + gr::kEquip68a) / 120) - m.b(gear(g) + gr::kField75);
  return d < 0 ? 0 : static_cast<u8>(d / 2);
}

// Rebuilds the gear's part sums from zero and also changes the skills record of its pilot, taken
// from the pilot table and not from the party.
inline void sum_gear_accessories(const Ram& m, u32 directory, u32 g) {
  const u32 r = gear(g), pilot = m.b(kGearPilots + g), sk = skills(pilot);
  m.set_h(r + gr::kField6E, 0);
  for (u32 o = gr::kEquipGuard; o <= gr::kField4F; ++o) m.b(r + o) = 0;
  m.set_h(r + gr::kField48, 0);
  m.set_h(r + gr::kEquip68a, 0);
  // One word clears both kEquipBodyDefense and kEquipArmor, which are neighbouring halves.
  m.set_w(r + gr::kEquipBodyDefense, 0);
  for (u32 k = 0; k < 16; ++k) m.b(r + gr::kResistances + k) = 0;
  m.b(r + gr::kEquipFrameFactor) = 0;
  for (u32 k = 0; k < 4; ++k) m.b(r + gr::kSpeedBonus + k) = 0;
  m.b(r + gr::kPad55) = m.b(r + gr::kEquipAttackScale) = m.b(r + gr::kChargeRate) = 0;
  m.set_h(r + gr::kStatus82, 0);
  m.set_h(r + gr::kField7E, 0);
  // The top four bits survive because they come from the weapon, through set_gear_weapon_values,
  // and not from the parts.
  m.set_h(r + gr::kStatus84Permanent, m.h(r + gr::kStatus84Permanent) & 0xF000);
  // Clears just 0x0400, 0x0080 and 0x0010, the three bits that cases 6 to 8 below can grant, so
  // they last only while a part grants them.
  m.set_h(sk + kUnlocksA, m.h(sk + kUnlocksA) & 0xFB6F);
  const u32 parts = m.w(directory + td::kParts);
  for (u32 i = 0; i < 3; ++i) {
    const u32 e = parts + kPartBytes * m.b(r + gr::kParts + i);
    m.add_h(r + gr::kEquipBodyDefense, m.b(e + 13));
    m.add_h(r + gr::kEquipArmor, m.b(e + 14));
    m.add_h(r + gr::kEquip68a, m.h(e + 6));
    m.add_b(r + gr::kEquipGuard, m.b(e + 24));
    m.add_b(r + gr::kEquipHitBonus, m.b(e + 20));
    m.add_b(r + gr::kEquipFrameFactor, m.b(e + 27));
    for (u32 j = 0; j < 4; ++j) m.add_b(r + gr::kSpeedBonus + j, m.b(e + 16 + j));
    const u32 value = m.h(e + 22), low = m.b(e + 22), unlocks = m.h(sk + kUnlocksA);
    // True only when every bit of the pair is set; one of the two is not enough.
    const auto both = [&](u32 bits) { return (unlocks & bits) == bits; };
    switch (m.b(e + 21)) {
      case 1:
        m.or_h(r + gr::kField7E, value);
        break;
      case 2:
        m.or_h(r + gr::kStatus82, value);
        break;
      case 3:
        m.or_h(r + gr::kStatus84Permanent, value);
        break;
      case 4:
        m.or_h(r + gr::kField6E, value);
        // The bits map to the bytes in reverse: a value of 0x8001 adds byte 26 of the part to
        // resistances 0 and 15.
        for (u32 k = 0; k < 16; ++k) {
          if (value & (1u << k)) m.add_b(r + gr::kResistances + 15 - k, m.b(e + 26));
        }
        break;
      case 5:
        m.add_b(r + gr::kField4F, low);
        break;
      case 6:
        if (both(0x1800)) m.or_h(sk + kUnlocksA, 0x0400);
        break;
      case 7:
        if (both(0x0300)) m.or_h(sk + kUnlocksA, 0x0080);
        break;
      case 8:
        if (both(0x0060)) m.or_h(sk + kUnlocksA, 0x0010);
        break;
      case 9:
        m.or_h(r + gr::kField48, value);
        m.add_b(r + gr::kEquipAttackScale, low);
        break;
      case 10:
        m.add_b(r + gr::kEquipAttackScale, low);
        break;
      case 11:
        m.add_b(r + gr::kChargeRate, low);
        break;
      default:
        break;
    }
  }
  // Must follow the loop, since the penalty is taken from the finished sum in kEquip68a.
  m.b(r + gr::kSpeedPenalty) = gear_speed_penalty(m, g);
  // The pilot's flag is set for any gear with a nonzero sum, but cleared only when g is the gear
  // in the pilot's own record. Summing another gear listed under the same pilot therefore cannot
  // drop it.
  if (m.b(r + gr::kField4F) != 0) {
    m.or_h(sk + kFlags1A, 0x8000);
  } else if (m.b(character(pilot) + ch::kGearId) == g) {
    m.set_h(sk + kFlags1A, m.h(sk + kFlags1A) & 0x7FFF);
  }
}

// Run after sum_gear_accessories, which clears the low twelve status bits that a weapon of kind
// 100 may add to.
inline void set_gear_weapon_values(const Ram& m, u32 directory, u32 g) {
  const u32 r = gear(g), table = m.w(directory + td::kGearWeapons);
  const auto entry = [&](u32 e, u32 id) {
    const u32 w = table + kGearWeaponBytes * id, d = r + gr::kEntries + 8 * e;
    m.b(d + 2) = m.b(w + 14);
    m.set_h(d, m.h(w + 18));
    m.b(d + 3) = m.b(w + 16);
    m.b(d + 4) = m.b(w + 17);
    return w;
  };
  const u32 w = entry(0, m.b(r + gr::kWeapons));
  m.b(r + gr::kFileVariant) = m.b(w);
  for (u32 j = 0; j < 3; ++j) m.b(r + gr::kSpriteVariants + j) = m.b(w + 1 + j);
  if (m.b(w + 17) == 100) {
    // Replaces the top four bits with the weapon's and keeps the bits that the parts gave. With
    // any other kind of weapon the old top bits stay.
    m.set_h(r + gr::kStatus84Permanent, m.h(w + 18) | (m.h(r + gr::kStatus84Permanent) & 0x0FFF));
  }
  // Masking out bit 8 matches gear 5 and its twin, gear 13. The other gears are done here.
  if ((g & 0xF7) != 5) return;
  const u32 items[3] = {0, 1, 3};
  for (u32 j = 0; j < 3; ++j) {
    // Entry 0 is written a second time, now from a part item, while the file variant and status
    // bits set from the weapon above remain. Items 0, 1 and 3 fill entries 0, 1 and 2, and each
    // supplies one sprite variant.
    const u32 v = entry(j, m.b(r + gr::kPartItems + items[j]));
    m.b(r + gr::kSpriteVariants + j) = m.b(v + j + 1);
  }
}

// The party slot's gear, as MenuState at `state` names its directory and slot characters.
inline void compute_slot_gear_stats(const Ram& m, u32 state, u32 slot) {
  const u32 directory = m.w(state + kStateDirectory);
  const u32 c = m.b(m.w(state + kStateFlags) + kFlagsSlots + slot);
  const u32 g = m.b(character(c) + ch::kGearId);
  sum_gear_accessories(m, directory, g);
  set_gear_weapon_values(m, directory, g);
  // Indexed by gear: gear 0 has twin 1, gear 1 has twin 15, and gears 2 to 6 have twins 10 to 14.
  // The step is not repeated for the twin, so a slot with gear 0 updates gear 1 but not gear 15.
  const u32 twins[7] = {1, 15, 10, 11, 12, 13, 14};
  if (g < 7) {
    const u32 t = twins[g];
    // The parts are copied before the twin is summed, so its sums come from the same parts, but
    // with the twin's own pilot.
    for (u32 k = 0; k < 3; ++k) m.b(gear(t) + gr::kParts + k) = m.b(gear(g) + gr::kParts + k);
    sum_gear_accessories(m, directory, t);
    if (g == 4 || g == 5) {
      m.b(gear(t) + gr::kWeapons) = m.b(gear(g) + gr::kWeapons);
      if (g == 5) {
        for (const u32 o : {gr::kWeapons + 3, gr::kPartItems, gr::kPartItems + 3}) {
          m.b(gear(t) + o) = m.b(gear(g) + o);
        }
      }
      set_gear_weapon_values(m, directory, t);
    }
  }
  // Comes after the sums, which used the pilot listed before, and ahead of the pilot lookup for
  // the ether defense below.
  if (m.h(kGameFlags) & 0x1000) m.b(kGearPilots + 9) = 10;
  // Gear 7 takes its values from character 7, whose equipment fields must be current. An HP of 300
  // becomes 15000. This precedes the value block, which reads them back from the gear's record.
  if (g == 7) {
    const u32 p = character(7), r = gear(7);
    m.set_w(r + gr::kHp, m.h(p + ch::kHp) * 50u);
    m.set_w(r + gr::kMaxHp, m.h(p + ch::kMaxHp) * 50u);
    m.b(r + gr::kAttack) = static_cast<u8>(m.b(p + ch::kAttack) + m.b(p + ch::kEquipAttack));
    m.set_h(r + gr::kBodyDefense, (m.b(p + ch::kDefense) + m.b(p + ch::kEquipDefense)) * 12u);
    m.set_h(r + gr::kArmor, (m.b(p + ch::kEtherDefense) + m.b(p + ch::kEquipEtherDefense)) * 6u);
    m.b(r + gr::kSpeed) = static_cast<u8>(m.b(p + ch::kSpeed) + m.b(p + ch::kEquipSpeed));
  }
  const u32 r = gear(g), pilot = character(m.b(kGearPilots + g)), d = directory;
  m.set_w(d + td::kGearHp, m.w(r + gr::kHp));
  m.set_w(d + td::kGearMaxHp, m.w(r + gr::kMaxHp));
  m.set_h(d + td::kDefense, m.h(r + gr::kEquipBodyDefense) + m.h(r + gr::kBodyDefense));
  m.set_h(d + td::kEtherDefense, m.h(r + gr::kEquipArmor) + m.h(r + gr::kArmor) +
                                     m.b(pilot + ch::kEquipEtherDefense) +
                                     m.b(pilot + ch::kEtherDefense));
  m.set_h(d + td::kValue68, m.h(r + gr::kEquip68a) + m.h(r + gr::kField68));
  m.set_h(d + td::kValue6A, m.h(r + gr::kField6A));
  m.set_h(d + td::kFuel, m.h(r + gr::kFuel));
  m.set_h(d + td::kMaxFuel, m.h(r + gr::kMaxFuel));
  const u32 e0 = m.b(r + gr::kEntries + 2), e2 = m.b(r + gr::kEntries + 16 + 2);
  // Gears 5 and 13 combine entries 0 and 2: 40 and 35 give 75 * 6 / 10 = 45. The others use entry
  // 0 alone.
  const u32 weapons = (g & 0xF7) == 5 ? (e0 + e2) * 6 / 10 : e0;
  m.set_h(
      d + td::kAttack,
      (m.b(r + gr::kField74) + m.b(r + gr::kEquipAttackScale)) * m.b(r + gr::kAttack) + weapons);
  m.b(d + td::kHitBonus) = static_cast<u8>(m.b(r + gr::kEquipHitBonus) + m.b(r + gr::kHitBonus));
  m.b(d + td::kSpeed) = static_cast<u8>(m.b(r + gr::kSpeed) - m.b(r + gr::kSpeedPenalty));
  m.b(d + td::kFrameFactor) =
      static_cast<u8>(m.b(r + gr::kEquipFrameFactor) + m.b(r + gr::kFrameFactor));
  m.b(d + td::kValue9D) = m.b(r + gr::kField9D);
  m.b(d + td::kGuard) = m.b(r + gr::kGuard);
  const u32 shown[3] = {td::kAttack, td::kDefense, td::kEtherDefense};
  // Copied last, from the finished values: three halves, then three bytes widened to halves. The
  // block is the one compute_character_stats fills, so whichever routine ran last decides its
  // first six values.
  for (u32 k = 0; k < 3; ++k) m.set_h(d + td::kShown + 2 * k, m.h(d + shown[k]));
  const u32 bytes[3] = {td::kHitBonus, td::kSpeed, td::kFrameFactor};
  for (u32 k = 0; k < 3; ++k) m.set_h(d + td::kShown + 6 + 2 * k, m.b(d + bytes[k]));
}

}  // namespace menu_model
