// A character's derived values: the equipment fields rebuilt from the weapon and the three
// accessories (clears, effects, bonuses, the two-weapon character, the status weapon, entries
// across the end of RAM), and the seven shown values with their caps.
#include "menu_equipment_fixture.h"

namespace menu_equipment_test {
namespace {

using Values = MenuEquipmentTest;

// One row of the shown-value table: the record bytes to write, which shown value to read and what
// it must be. Bytes a row leaves out are zero, because the record is cleared before each row.
struct StatsCase {
  const char* name;
  std::vector<std::pair<u32, u8>> fields;  // character record bytes
  u32 index;
  u32 shown;
};

// Speed does not clamp like the others: a sum of 20 stays, but 21 or more falls back to 16. The
// defense row adds 200 three times; the 600 would wrap to 88 in a byte, so the sum must be wider
// than its fields before the cap of 250. In the last row 201 x 3 / 5 is 120.6, cut to 120, and the
// two attack bytes of 90 take no part.
TEST_F(Values, ShownValuesAreTheSumsWithTheirCaps) {
  const StatsCase cases[] = {
      {"speed 20", {{ch::kSpeed, 15}, {ch::kEquipSpeed, 5}}, 6, 20},
      {"speed 21 becomes 16", {{ch::kSpeed, 15}, {ch::kEquipSpeed, 6}}, 6, 16},
      {"speed 250 becomes 16", {{ch::kSpeed, 200}, {ch::kEquipSpeed, 50}}, 6, 16},
      {"120 capped to 99", {{ch::kField5E, 100}, {ch::kEquip5E, 20}}, 1, 99},
      {"99 kept", {{ch::kField5F, 90}, {ch::kEquip5F, 9}}, 3, 99},
      {"attack 251 capped",
       {{ch::kAttack, 200}, {ch::kEquipAttack, 31}, {ch::kEntries + 4, 20}},
       0,
       250},
      {"attack 250 kept",
       {{ch::kAttack, 200}, {ch::kEquipAttack, 30}, {ch::kEntries + 4, 20}},
       0,
       250},
      {"attack 249", {{ch::kAttack, 200}, {ch::kEquipAttack, 29}, {ch::kEntries + 4, 20}}, 0, 249},
      {"three bytes above 255",
       {{ch::kDefense, 200}, {ch::kEquipDefense, 200}, {ch::kBodyDefense, 200}},
       2,
       250},
      {"ether", {{ch::kEther, 100}, {ch::kEquipEther, 7}}, 4, 107},
      {"ether defense", {{ch::kEtherDefense, 240}, {ch::kEquipEtherDefense, 11}}, 5, 250},
      {"character 4: 201 x 3 / 5",
       {{ch::kCharacterId, 4},
        {ch::kEntries + 4, 100},
        {ch::kEntries + 28, 101},
        {ch::kAttack, 90},
        {ch::kEquipAttack, 90}},
       0,
       120},
  };
  for (const StatsCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this a row would inherit the bytes of the row before, the character id among them,
    // which selects the 3 / 5 rule.
    std::memset(memory + character(2), 0, 164);
    for (const auto& [offset, v] : c.fields) set_byte(character(2) + offset, v);
    call(kComputeStats, {dir, 2});
    EXPECT_EQ(shown(c.index), c.shown);
  }
}

// The last two accessory arguments are a bonus amount and a mask of the fields it goes to. Amounts
// add modulo 256, so 0xFB acts as -5: 9 + 251 = 260 leaves 4 in a byte.
TEST_F(Values, BonusTargetsReachEveryBonusFieldAndWrap) {
  const u32 r = character(3);
  set_byte(r + ch::kAccessories, 5);
  set_byte(r + ch::kAccessories + 1, 6);
  set_byte(r + ch::kAccessories + 2, 7);
  set_accessory(5, 3, 0, 0, 9, 0xFF);
  set_accessory(6, 1, 0, 0, 0xFB, 0x82);  // lowers equipAttack and equip5F by 5
  set_accessory(7, 0, 0, 0, 2, 0x01);
  // If the rebuild added to the old contents, 77 would show in each sum, for example 81 instead of
  // 4.
  for (u32 o = ch::kEquipAttack; o <= ch::kEquip5F; ++o) set_byte(r + o, 77);  // cleared first
  call(kComputeEquipment, {dir, 3});
  EXPECT_EQ(byte(r + ch::kEquipAttack), 4u);
  EXPECT_EQ(byte(r + ch::kEquipDefense), 9u);
  EXPECT_EQ(byte(r + ch::kEquipSpeed), 9u);
  EXPECT_EQ(byte(r + ch::kEquipEther), 9u);
  EXPECT_EQ(byte(r + ch::kEquipEtherDefense), 9u);
  EXPECT_EQ(byte(r + ch::kEquip5E), 9u);
  EXPECT_EQ(byte(r + ch::kEquip5F), 4u);
  // Accessory 5 gives its defense 3 and bonus 9, accessory 6 only its defense 1, since 0x82 lacks
  // bit 0x01, and accessory 7 only its bonus 2.
  EXPECT_EQ(byte(r + ch::kBodyDefense), 3u + 9 + 1 + 2) << "defense and bonus bit 0x01";
}

struct EffectCase {
  u8 kind;
  // A 0 equals no offset in the checked list, so such a kind must leave every listed field at
  // zero.
  u32 field;  // 0 for none
  u32 expected;
};

TEST_F(Values, EachEffectKindReachesItsField) {
  // Two accessories of the kind: words 0x0104 and 0x2001 (low bytes 4 and 1).
  const EffectCase cases[] = {
      {0, 0, 0},
      {1, ch::kStatus7E, 0x2105},
      {2, ch::kStatus82, 0x2105},
      {3, ch::kStatus84Permanent, 0x2105},
      {4, ch::kStatus88Permanent, 0x2105},
      {5, ch::kFlags32, 0x2105},
      {6, 0, 0},
      {7, ch::kStatus8CPermanent, 0x2105},
      {8, ch::kHpBonus, 5},
      {9, ch::kHpBonus, 5},
      {10, ch::kFieldA1, 5},
      {11, 0, 0},
      {200, 0, 0},
  };
  // Byte fields take just the low bytes of the effect words, 4 + 1 = 5. The byte after the HP
  // bonus is listed on its own to show that the high bytes 0x01 and 0x20 do not spill into it.
  struct Field {
    u32 offset;
    bool word;
  };
  const Field fields[] = {{ch::kStatus7E, true},          {ch::kStatus82, true},
                          {ch::kStatus84Permanent, true}, {ch::kStatus88Permanent, true},
                          {ch::kStatus8CPermanent, true}, {ch::kFlags32, true},
                          {ch::kHpBonus, false},          {ch::kHpBonus + 1, false},
                          {ch::kFieldA1, false}};
  const u32 r = character(1);
  set_byte(r + ch::kAccessories, 1);
  set_byte(r + ch::kAccessories + 1, 2);
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    set_accessory(1, 0, c.kind, 0x0104, 0, 0);
    set_accessory(2, 0, c.kind, 0x2001, 0, 0);
    // A stale value in each field, so that a zero afterwards proves the rebuild cleared it, even
    // for kinds that write nothing.
    for (const Field& f : fields) set_byte(r + f.offset, 0x55);
    call(kComputeEquipment, {dir, 1});
    for (const Field& f : fields) {
      EXPECT_EQ(f.word ? half(r + f.offset) : byte(r + f.offset),
                f.offset == c.field ? c.expected : 0u)
          << "byte " << f.offset;
    }
  }
}

TEST_F(Values, TheStatusWeaponAddsItsWordAfterTheAccessoriesAndActiveHalvesStay) {
  const u32 r = character(0);
  set_byte(r + ch::kWeapons, 9);
  set_byte(r + ch::kAccessories, 1);
  set_byte(r + ch::kAccessories + 1, 2);
  set_accessory(1, 0, 3, 0x0011, 0, 0);
  set_accessory(2, 0, 3, 0x0300, 0, 0);
  set_accessory(0, 0, 7, 0x4000, 0, 0);  // the third slot's id 0 is used like any other
  const u32 w = weapon(9);
  set_half(w + 8, 0x0880);
  set_byte(w + 10, 33);
  set_byte(w + 11, 100);
  set_byte(w + 12, 61);
  // The active halves lie apart from the permanent ones, and a rebuild must leave them as they
  // are; the marker would reveal a clear or a write.
  for (const u32 active : {132u, 136u, 140u}) set_half(r + active, 0xBEEF);
  call(kComputeEquipment, {dir, 0});
  EXPECT_EQ(half(r + ch::kStatus84Permanent), 0x0311u);
  // The third slot's 0x4000 joined with the weapon's 0x0880, which counts here because the
  // weapon's byte 11 is 100.
  EXPECT_EQ(half(r + ch::kStatus8CPermanent), 0x4880u);
  for (const u32 active : {132u, 136u, 140u}) EXPECT_EQ(half(r + active), 0xBEEFu);
  EXPECT_EQ(half(r + ch::kEntries), 0x0880u);
  EXPECT_EQ(byte(r + ch::kEntries + 2), 33u);
  EXPECT_EQ(byte(r + ch::kEntries + 3), 100u);
  EXPECT_EQ(byte(r + ch::kEntries + 4), 61u);
  // Any other kind adds nothing.
  set_byte(w + 11, 99);
  // A second rebuild on the same record: the weapon's 0x0880 from the first one must disappear,
  // not linger.
  call(kComputeEquipment, {dir, 0});
  EXPECT_EQ(half(r + ch::kStatus8CPermanent), 0x4000u);
}

// The game's data can put a weapon's or an accessory's entry in the last bytes of RAM: its
// fields read on from RAM's start, as the console reads them.
TEST_F(Values, EntriesAcrossTheEndOfRamReadOnFromTheStart) {
  constexpr u32 kRamEnd = 0x80200000, kId = 230;
  const u32 r = character(0);
  // At 15 the tested fields still fit before the end. At 9 the weapon's half at +8 is split, one
  // byte last in RAM and one first. At 1 all of them lie past the end.
  for (const u32 before_end : {15u, 9u, 1u}) {
    SCOPED_TRACE(before_end);
    // The table pointers are moved back by 230 entries, so that id 230 lands exactly on this
    // address.
    const u32 entry = kRamEnd - before_end;
    set(dir + td::kWeapons, entry - mm::kWeaponBytes * kId);
    set(dir + td::kAccessories, kAccessoryTable);
    set_byte(r + ch::kWeapons, kId);
    set_mirrored(entry, 0, mm::kWeaponBytes);
    const u32 weapon_fields[][3] = {{8, 0x0880, 2}, {10, 33, 1}, {11, 100, 1}, {12, 61, 1}};
    for (const auto& f : weapon_fields) set_mirrored(entry + f[0], f[1], f[2]);
    call(kComputeEquipment, {dir, 0});
    EXPECT_EQ(half(r + ch::kEntries), 0x0880u);
    EXPECT_EQ(byte(r + ch::kEntries + 2), 33u);
    EXPECT_EQ(byte(r + ch::kEntries + 3), 100u);
    EXPECT_EQ(byte(r + ch::kEntries + 4), 61u);
    EXPECT_EQ(half(r + ch::kStatus8CPermanent), 0x0880u);
    // The three accessories, the same one.
    set(dir + td::kWeapons, kWeaponTable);
    set(dir + td::kAccessories, entry - mm::kAccessoryBytes * kId);
    for (u32 k = 0; k < 3; ++k) set_byte(r + ch::kAccessories + k, kId);
    set_mirrored(entry, 0, mm::kAccessoryBytes);
    const u32 accessory_fields[][3] = {{8, 5, 1}, {9, 3, 1}, {10, 0x0011, 2}};
    for (const auto& f : accessory_fields) set_mirrored(entry + f[0], f[1], f[2]);
    call(kComputeEquipment, {dir, 0});
    EXPECT_EQ(byte(r + ch::kBodyDefense), 15u);
    // Three equal accessories sum their defense, 3 x 5 = 15, but their status words are merged bit
    // by bit: adding would give 0x0033.
    EXPECT_EQ(half(r + ch::kStatus84Permanent), 0x0011u);
    // The next round's weapon half expects 0x0880 alone, so the accessory slots go back to id 0
    // first.
    for (u32 k = 0; k < 3; ++k) set_byte(r + ch::kAccessories + k, 0);
  }
}

// Entries are 8 bytes apart, so entry 3 starts at +24. Weapon 1 is equipped as a decoy: its 0x100
// and 10 must not turn up in entry 0, which comes from item 2.
TEST_F(Values, CharacterFourTakesEntriesZeroAndThreeFromItsEntryItems) {
  const u32 r = character(4);
  set_byte(r + ch::kCharacterId, 4);
  set_byte(r + ch::kWeapons, 1);
  set_byte(r + ch::kEntryItems, 2);
  set_byte(r + ch::kEntryItems + 3, 3);
  for (u32 id = 1; id <= 3; ++id) {
    set_half(weapon(id) + 8, static_cast<u16>(0x100 * id));
    set_byte(weapon(id) + 12, static_cast<u8>(10 * id));
  }
  call(kComputeEquipment, {dir, 4});
  EXPECT_EQ(half(r + ch::kEntries), 0x200u);
  EXPECT_EQ(byte(r + ch::kEntries + 4), 20u);
  EXPECT_EQ(half(r + ch::kEntries + 24), 0x300u);
  EXPECT_EQ(byte(r + ch::kEntries + 28), 30u);
  // Works on the entries the rebuild just stored, so it has to run second.
  call(kComputeStats, {dir, 4});
  EXPECT_EQ(shown(0), 30u) << "(20 + 30) x 3 / 5";
}

}  // namespace
}  // namespace menu_equipment_test
