// A gear's values: the part sums with their effects, skill bits and pilot flag, a part entry
// across the end of RAM, the speed penalty, the weapon values (the status weapon, gears 5 and
// 13, an entry across the end of RAM), and a party slot's gear with its twin record, the gear
// that follows character 7, the pilot of gear 9 and the value block.
#include "menu_equipment_fixture.h"

namespace menu_equipment_test {
namespace menu_equipment_gear_test {
namespace {

using Gear = MenuEquipmentTest;

// All three part ids of the gear are 0, so each sum is three times a field of part 0. Two of the
// bytes pass 255 that way: 3 x 100 = 300 is kept as 44 and 3 x 90 = 270 as 14.
TEST_F(Gear, NoPartsAddPartZeroThreeTimesToClearedFields) {
  const u32 p = part(0), g = gear(2);
  set_half(p + 6, 100);
  const u8 bytes[][2] = {{13, 3},  {14, 4}, {16, 1},   {17, 2}, {18, 3},
                         {19, 90}, {20, 5}, {24, 100}, {27, 7}};
  for (const auto& b : bytes) set_byte(p + b[0], b[1]);
  // Old contents are made nonzero first. A field that was added to without being cleared would
  // come out 0x11 too high, and one the sums leave alone still reads 0x11.
  for (u32 o = 64; o < 152; ++o) set_byte(g + o, 0x11);
  set_byte(g + gr::kField75, 1);
  set_half(g + gr::kStatus84Permanent, 0xA123);
  call(kSumGearAccessories, {dir, 2});
  EXPECT_EQ(half(g + gr::kEquipBodyDefense), 9u);
  EXPECT_EQ(half(g + gr::kEquipArmor), 12u);
  // The load is a 16-bit sum, so the same 300 that wraps in the guard byte stays whole here.
  EXPECT_EQ(half(g + gr::kEquip68a), 300u);
  EXPECT_EQ(half(g + 70), 0x1111u) << "equip68b is not touched";
  EXPECT_EQ(byte(g + gr::kEquipHitBonus), 15u);
  EXPECT_EQ(byte(g + gr::kEquipGuard), 300u % 256) << "the guard sum wraps";
  EXPECT_EQ(byte(g + gr::kEquipFrameFactor), 21u);
  EXPECT_EQ(byte(g + gr::kSpeedBonus + 3), 270u % 256);
  EXPECT_EQ(byte(g + gr::kEquipSpeed), 0u);
  EXPECT_EQ(half(g + gr::kStatus84Permanent), 0xA000u) << "the weapon's top bits stay";
  EXPECT_EQ(byte(g + gr::kSpeedPenalty), 0u) << "300 / 120 - 1 = 1, halved to 0";
  // No effect kind is set on part 0, so these words must end at 0 and not at the 0x1111 written
  // above.
  for (const u32 o : {gr::kField6E, gr::kField48, gr::kField7E, gr::kStatus82}) {
    EXPECT_EQ(half(g + o), 0u) << o;
  }
  for (u32 k = 0; k < 16; ++k) EXPECT_EQ(byte(g + gr::kResistances + k), 0u);
}

// The game's data can put a part's entry in the last bytes of RAM: the console reads its fields
// on from RAM's start, as the sums do, three parts of it.
TEST_F(Gear, APartEntryAcrossTheEndOfRamReadsOnFromTheStart) {
  constexpr u32 kRamEnd = 0x80200000, kId = 200;
  // The three distances split the 28-byte entry at different fields. With 27 only the last byte,
  // the frame factor, wraps to RAM's start; with 12 the load at byte 6 is still before the end and
  // bytes 12 on are past it; with 1 everything but byte 0 has wrapped.
  for (const u32 before_end : {27u, 12u, 1u}) {
    SCOPED_TRACE(before_end);
    // The directory holds the table's base, not the entry's address, so the base goes 28 x 200 =
    // 5,600 bytes below the entry for id 200 to land there.
    const u32 entry = kRamEnd - before_end;
    set(dir + td::kParts, entry - 28 * kId);
    set_parts(2, kId, kId, kId);
    // Clearing comes before the listed fields are written, because the speed bonuses at 17 and 18
    // and the effect bytes are not in the list and would otherwise add whatever lay there.
    set_mirrored(entry, 0, 28);
    const u8 bytes[][2] = {{6, 100}, {13, 3}, {14, 4}, {16, 1},
                           {19, 90}, {20, 5}, {24, 9}, {27, 7}};
    for (const auto& b : bytes) set_mirrored(entry + b[0], b[1], 1);
    call(kSumGearAccessories, {dir, 2});
    const u32 g = gear(2);
    EXPECT_EQ(half(g + gr::kEquip68a), 300u);
    EXPECT_EQ(half(g + gr::kEquipBodyDefense), 9u);
    EXPECT_EQ(half(g + gr::kEquipArmor), 12u);
    EXPECT_EQ(byte(g + gr::kSpeedBonus), 3u);
    EXPECT_EQ(byte(g + gr::kSpeedBonus + 3), 270u % 256);
    EXPECT_EQ(byte(g + gr::kEquipHitBonus), 15u);
    EXPECT_EQ(byte(g + gr::kEquipGuard), 27u);
    EXPECT_EQ(byte(g + gr::kEquipFrameFactor), 21u);
  }
}

// Bit b of the mask selects resistance 15 - b. Mask 0x0005 reaches resistances 15 and 13 and
// 0x8004 reaches 0 and 13, so 13 collects 11 + 7 = 18.
TEST_F(Gear, KindFourMasksChooseResistancesFromTheTop) {
  set_parts(3, 1, 2, 0);
  set_part_effect(1, 4, 0x0005, 11);
  set_part_effect(2, 4, 0x8004, 7);
  call(kSumGearAccessories, {dir, 3});
  const u32 g = gear(3);
  // The masks are combined with OR: bit 2 is in both, and adding them would give 0x8009.
  EXPECT_EQ(half(g + gr::kField6E), 0x8005u);
  EXPECT_EQ(byte(g + gr::kResistances + 15), 11u);
  EXPECT_EQ(byte(g + gr::kResistances + 13), 18u);
  EXPECT_EQ(byte(g + gr::kResistances + 0), 7u);
  // The bytes are unsigned, so a total of 0 proves that each of the thirteen is 0.
  u32 others = 0;
  for (const u32 k : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 14u}) {
    others += byte(g + gr::kResistances + k);
  }
  EXPECT_EQ(others, 0u);
}

struct UnlockCase {
  const char* name;
  u8 kind;
  // The pilot's unlock word before the sums and the value expected after them.
  u16 before, after;
};

// Kind 6 adds 0x0400 over 0x1000 and 0x0800, kind 7 adds 0x0080 over 0x0200 and 0x0100, and kind 8
// adds 0x0010 over 0x0040 and 0x0020. These three bits are derived anew on each call, so 0xE490
// without a skill part falls back to 0xE000.
TEST_F(Gear, SkillPartsUnlockABitOnlyOverBothBitsBeneathIt) {
  const UnlockCase cases[] = {
      {"kind 6 over 0x1800", 6, 0x1800, 0x1C00},
      {"kind 6 over 0x0800 alone", 6, 0x0800, 0x0800},
      {"kind 7 over 0x0300", 7, 0x0300, 0x0380},
      {"kind 8 over 0x0060", 8, 0x0060, 0x0070},
      {"kind 8 over 0x0040 alone", 8, 0x0040, 0x0040},
      {"derived bits are cleared first", 0, 0xE490, 0xE000},
      {"bits 13 to 15 are never touched", 6, 0xF800, 0xFC00},
  };
  // The unlock word lives in the skills of the gear's pilot, found through this table, so gear 4
  // must point at character 6 before the sums run.
  set_byte(mm::kGearPilots + 4, 6);
  set_parts(4, 9, 0, 0);
  for (const UnlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    set_part_effect(9, c.kind, 0);
    // The routine rewrites this word in place, so each case has to set it again.
    set_half(skills(6) + mm::kUnlocksA, c.before);
    call(kSumGearAccessories, {dir, 4});
    EXPECT_EQ(half(skills(6) + mm::kUnlocksA), c.after);
  }
}

struct PenaltyCase {
  u16 load;
  u8 field75;
  u32 penalty;  // 65,535 / 120 = 546, halved 273: kept to eight bits
};

// The penalty is (load / 120 - field75) / 2 with both divisions rounding down: 1,199 gives 9, less
// 5 is 4, halved 2. A load step count below field75 gives 0 and never a negative value, as with
// load 0 and field75 3.
TEST_F(Gear, TheSpeedPenaltyFollowsTheLoad) {
  const PenaltyCase cases[] = {{1200, 0, 5}, {1199, 0, 4},  {1199, 5, 2},         {600, 4, 0},
                               {0, 3, 0},    {1200, 11, 0}, {65535, 0, 273 % 256}};
  for (const PenaltyCase& c : cases) {
    SCOPED_TRACE(c.load);
    // The routine takes only the gear's number and reads the load from the record, so the sum is
    // written there directly without any parts.
    set_half(gear(6) + gr::kEquip68a, c.load);
    set_byte(gear(6) + gr::kField75, c.field75);
    EXPECT_EQ(call(kSpeedPenalty, {6}), c.penalty);
  }
  // Through the sums: a part load of 1,200 gives 5.
  set_half(part(0) + 6, 400);
  set_byte(gear(6) + gr::kField75, 0);
  call(kSumGearAccessories, {dir, 6});
  EXPECT_EQ(byte(gear(6) + gr::kSpeedPenalty), 5u);
}

struct FlagCase {
  const char* name;
  std::vector<u8> amounts;  // kind-5 amounts of the three parts
  // The gear id written into the pilot's own record; 8 is the gear being summed, and any other id
  // means the pilot belongs elsewhere.
  u32 pilot_gear;
  u16 before, after;
};

// The flag is bit 0x8000 of the pilot's word. A nonzero amount sum sets it whichever gear the
// pilot's record names; a zero sum clears it only when that record names the summed gear. The sum
// is a byte, so 200 + 56 counts as zero.
TEST_F(Gear, KindFiveSetsThePilotFlagAndClearsItOnlyInItsOwnGear) {
  const FlagCase cases[] = {
      {"a kind-5 part sets it", {3, 0, 0}, 255, 0x0001, 0x8001},
      {"sums of 256 wrap to 0: cleared in its own gear", {200, 56, 0}, 8, 0x8001, 0x0001},
      {"sums of 256 wrap to 0: kept in another gear", {200, 56, 0}, 2, 0x8001, 0x8001},
      {"no kind 5, in its own gear", {}, 8, 0x8000, 0x0000},
  };
  // Two separate links are in play: this table says who pilots gear 8, while the gear id in the
  // character's record decides whether a clear is allowed.
  set_byte(mm::kGearPilots + 8, 5);
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Parts beyond the listed amounts get kind 0, which also removes the kind 5 a previous case
    // left on them.
    for (u32 k = 0; k < 3; ++k) {
      const bool five = k < c.amounts.size();
      set_part_effect(10 + k, five ? 5 : 0, five ? c.amounts[k] : 0);
    }
    set_parts(8, 10, 11, 12);
    set_byte(character(5) + ch::kGearId, static_cast<u8>(c.pilot_gear));
    set_half(skills(5) + mm::kFlags1A, c.before);
    call(kSumGearAccessories, {dir, 8});
    EXPECT_EQ(half(skills(5) + mm::kFlags1A), c.after);
  }
}

// Word fields take the whole effect word and byte fields only its low byte: 0x02 with 0x10 gives
// 0x12. The two words share no bits, so 0x0512 is the result whether a field adds or ORs. Kind 9
// is listed twice because it feeds two fields, and kind 12 lies past the last kind and must leave
// its word at 0.
TEST_F(Gear, EffectKindsOneToElevenReachTheirFields) {
  struct Case {
    u8 kind;
    u32 field;
    bool word;
    u32 expected;
  };
  // Parts 20 and 21 both of the kind, words 0x0102 and 0x0410.
  const Case cases[] = {
      {1, gr::kField7E, true, 0x0512},
      {2, gr::kStatus82, true, 0x0512},
      {3, gr::kStatus84Permanent, true, 0x0512},
      {4, gr::kField6E, true, 0x0512},
      {5, gr::kField4F, false, 0x12},
      {9, gr::kField48, true, 0x0512},
      {9, gr::kEquipAttackScale, false, 0x12},
      {10, gr::kEquipAttackScale, false, 0x12},
      {11, gr::kChargeRate, false, 0x12},
      {12, gr::kField48, true, 0},
  };
  set_parts(11, 20, 21, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    set_part_effect(20, c.kind, 0x0102);
    set_part_effect(21, c.kind, 0x0410);
    call(kSumGearAccessories, {dir, 11});
    EXPECT_EQ(c.word ? half(gear(11) + c.field) : byte(gear(11) + c.field), c.expected);
  }
}

// Gear g's values from a status weapon of variants 7 to 10, values 21, 22 and 100 and word 0x3000,
// over a status word of 0x5ABC.
void expect_status_weapon_values(const Gear& t, u32 g) {
  // The top four bits come from the weapon's 0x3000 and the lower twelve stay from 0x5ABC.
  EXPECT_EQ(t.half(g + gr::kStatus84Permanent), 0x3ABCu);
  EXPECT_EQ(t.half(g + gr::kEntries), 0x3000u);
  EXPECT_EQ(t.byte(g + gr::kEntries + 2), 21u);
  EXPECT_EQ(t.byte(g + gr::kEntries + 3), 22u);
  EXPECT_EQ(t.byte(g + gr::kEntries + 4), 100u);
  EXPECT_EQ(t.byte(g + gr::kFileVariant), 7u);
  // The record's first four bytes are the variants: the first becomes the file variant, the next
  // three the sprite variants.
  for (u32 j = 0; j < 3; ++j) EXPECT_EQ(t.byte(g + gr::kSpriteVariants + j), 8u + j);
}

// The value 100 is what marks a status weapon. The same record with 99 still fills the entry but
// must not touch the status word.
TEST_F(Gear, WeaponValuesComeFromWeaponZeroAndTheStatusWeaponSetsTheTopBits) {
  const u32 g = gear(3);
  set_byte(g + gr::kWeapons, 40);
  set_gear_weapon(40, 7, 21, 22, 100, 0x3000);
  set_half(g + gr::kStatus84Permanent, 0x5ABC);
  call(kSetGearWeaponValues, {dir, 3});
  expect_status_weapon_values(*this, g);
  set_gear_weapon(40, 7, 21, 22, 99, 0x3000);
  // The first call left 0x3ABC here, so the word is put back before the second.
  set_half(g + gr::kStatus84Permanent, 0x5ABC);
  call(kSetGearWeaponValues, {dir, 3});
  EXPECT_EQ(half(g + gr::kStatus84Permanent), 0x5ABCu) << "any other value 11 leaves it";
}

// A gear weapon's entry in the last bytes of RAM reads on from RAM's start, as the console does.
TEST_F(Gear, AWeaponEntryAcrossTheEndOfRamReadsOnFromTheStart) {
  constexpr u32 kRamEnd = 0x80200000, kId = 250;
  // A distance of 19 splits the 16-bit word at byte 18, its low byte in RAM's last byte and its
  // high byte, 0x30, in the first. With 15 the value 21 at byte 14 is the last one before the end,
  // and with 1 only the first variant is.
  for (const u32 before_end : {19u, 15u, 1u}) {
    SCOPED_TRACE(before_end);
    const u32 g = gear(3), entry = kRamEnd - before_end;
    set(dir + td::kGearWeapons, entry - mm::kGearWeaponBytes * kId);
    set_byte(g + gr::kWeapons, kId);
    set_mirrored(entry, 0, mm::kGearWeaponBytes);
    // Stored low byte first, this gives variants 7, 8, 9 and 10 in bytes 0 to 3.
    set_mirrored(entry, 0x0A090807, 4);
    const u32 values[][3] = {{14, 21, 1}, {16, 22, 1}, {17, 100, 1}, {18, 0x3000, 2}};
    for (const auto& v : values) set_mirrored(entry + v[0], v[1], v[2]);
    set_half(g + gr::kStatus84Permanent, 0x5ABC);
    call(kSetGearWeaponValues, {dir, 3});
    expect_status_weapon_values(*this, g);
  }
}

// Gears 5 and 13 fill entries 0, 1 and 2 from part items 0, 1 and 3, skipping item 2, whose word
// 0x300 must not appear. Gears 4 and 12 sit beside them to show that the rule goes by exact
// number: they get weapon 0's word in entry 0 and zeros after it.
TEST_F(Gear, GearsFiveAndThirteenTakeTheirEntriesFromThePartItems) {
  for (const u32 n : {4u, 5u, 12u, 13u}) {
    SCOPED_TRACE(n);
    const u32 g = gear(n);
    std::memset(memory + g, 0, 164);
    set_byte(g + gr::kWeapons, 50);
    set_gear_weapon(50, 10, 1, 2, 3, 0x0050);
    const u8 items[4] = {51, 52, 53, 54};
    for (u32 k = 0; k < 4; ++k) {
      set_byte(g + gr::kPartItems + k, items[k]);
      set_gear_weapon(items[k], static_cast<u8>(20 + 10 * k), static_cast<u8>(60 + k), 0, 0,
                      static_cast<u16>(0x100 * (k + 1)));
    }
    call(kSetGearWeaponValues, {dir, n});
    const bool items_used = n == 5 || n == 13;
    const u32 words[3] = {items_used ? 0x100u : 0x50u, items_used ? 0x200u : 0u,
                          items_used ? 0x400u : 0u};
    for (u32 e = 0; e < 3; ++e) EXPECT_EQ(half(g + gr::kEntries + 8 * e), words[e]) << e;
    EXPECT_EQ(byte(g + gr::kFileVariant), 10u) << "the file variant stays weapon 0's";
    // Entry j's sprite variant is byte j + 1 of its own record.
    const u32 sprites[3] = {items_used ? 21u : 11u, items_used ? 32u : 12u, items_used ? 53u : 13u};
    for (u32 j = 0; j < 3; ++j) EXPECT_EQ(byte(g + gr::kSpriteVariants + j), sprites[j]) << j;
  }
}

// Gear 0's twin is gear 1 and gear 5's is gear 13. The part ids are copied for both pairs, but
// weapons and part items only for the second, and there index 1 is left alone. The twin's sums and
// weapon values are then worked out from its own record.
TEST_F(Gear, TheSlotGearKeepsItsTwinInStep) {
  seat(1, 2, 0);
  set_parts(0, 5, 6, 7);
  set_byte(gear(1) + gr::kWeapons, 9);
  set_byte(gear(0) + gr::kWeapons, 8);
  set_half(part(5) + 6, 240);  // a load of 2 steps on each record
  call(kComputeSlotGearStats, {1});
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(byte(gear(1) + gr::kParts + k), 5u + k);
  EXPECT_EQ(half(gear(1) + gr::kEquip68a), 240u) << "the twin is summed again";
  EXPECT_EQ(byte(gear(1) + gr::kWeapons), 9u) << "its own weapons stay";

  seat(0, 3, 5);
  set_parts(5, 1, 2, 3);
  const u8 weapons[4] = {60, 61, 62, 63}, items[4] = {64, 65, 66, 67};
  for (u32 k = 0; k < 4; ++k) {
    set_byte(gear(5) + gr::kWeapons + k, weapons[k]);
    set_byte(gear(5) + gr::kPartItems + k, items[k]);
    // Values 70 to 73 tell which part item an entry was filled from.
    set_gear_weapon(items[k], 0, static_cast<u8>(70 + k), 0, 0, static_cast<u16>(k));
  }
  call(kComputeSlotGearStats, {0});
  const u32 t = gear(13);
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(byte(t + gr::kParts + k), 1u + k);
  EXPECT_EQ(byte(t + gr::kWeapons), 60u);
  EXPECT_EQ(byte(t + gr::kWeapons + 1), 0u);
  EXPECT_EQ(byte(t + gr::kWeapons + 3), 63u);
  EXPECT_EQ(byte(t + gr::kPartItems), 64u);
  EXPECT_EQ(byte(t + gr::kPartItems + 1), 0u);
  EXPECT_EQ(byte(t + gr::kPartItems + 3), 67u);
  EXPECT_EQ(byte(t + gr::kEntries + 2), 70u) << "the twin's weapon values are set again";
  EXPECT_EQ(byte(t + gr::kEntries + 8 + 2), 0u) << "from its own part item 1, still 0";
  EXPECT_EQ(byte(t + gr::kEntries + 16 + 2), 73u);
}

// Gear 7's own values are overwritten from character 7: HP and maximum HP times 50, body defense
// (200 + 100) x 12 = 3,600, and armor (10 + 5) x 6 = 90. Attack and speed are plain byte sums.
TEST_F(Gear, GearSevenFollowsCharacterSeven) {
  seat(2, 1, 7);
  // The pilot is deliberately another character, so the values can only match if they are read
  // from character 7.
  set_byte(mm::kGearPilots + 7, 1);
  const u32 p = character(7);
  set_half(p + ch::kHp, 300);
  // 1,400 x 50 = 70,000 does not fit in 16 bits, so the gear and the directory both need a full
  // word.
  set_half(p + ch::kMaxHp, 1400);
  set_byte(p + ch::kAttack, 200);
  set_byte(p + ch::kEquipAttack, 60);
  set_byte(p + ch::kDefense, 200);
  set_byte(p + ch::kEquipDefense, 100);
  set_byte(p + ch::kEtherDefense, 10);
  set_byte(p + ch::kEquipEtherDefense, 5);
  set_byte(p + ch::kSpeed, 250);
  set_byte(p + ch::kEquipSpeed, 10);
  call(kComputeSlotGearStats, {2});
  const u32 g = gear(7);
  EXPECT_EQ(word(g + gr::kHp), 15000u);
  EXPECT_EQ(word(g + gr::kMaxHp), 70000u);
  EXPECT_EQ(byte(g + gr::kAttack), 4u) << "260 wraps";
  // The defense sum of 300 is not cut to a byte before it is multiplied; 44 x 12 would give 528.
  EXPECT_EQ(half(g + gr::kBodyDefense), 3600u);
  EXPECT_EQ(half(g + gr::kArmor), 90u);
  EXPECT_EQ(byte(g + gr::kSpeed), 4u);
  EXPECT_EQ(word(dir + td::kGearHp), 15000u);
  EXPECT_EQ(word(dir + td::kGearMaxHp), 70000u);
}

struct AttackCase {
  u32 gear;
  u32 attack;
};

// Gears 5 and 13 add six tenths of entries 0 and 2 together: 91 x 6 = 546, divided by 10 gives 54,
// so the attack is 30 + 54 = 84. The multiplication has to come before the division. Other gears
// add entry 0's 50 whole and reach 80.
TEST_F(Gear, GearThirteensAttackTakesSixTenthsOfTwoWeapons) {
  const AttackCase cases[] = {{13, 3 * 10 + (50 + 41) * 6 / 10},
                              {12, 3 * 10 + 50},
                              {5, 3 * 10 + (50 + 41) * 6 / 10},
                              {3, 3 * 10 + 50}};
  for (const AttackCase& c : cases) {
    SCOPED_TRACE(c.gear);
    seat(0, 6, c.gear);
    const u32 g = gear(c.gear);
    // A cleared record has id 0 for its weapon and part items, so weapon record 0 feeds entry 0
    // for all four gears, and only part item 3 needs an id of its own.
    std::memset(memory + g, 0, 164);
    set_part_effect(0, 10, 1);  // three parts of id 0: attack scale 3
    set_byte(g + gr::kAttack, 10);
    // The weapon and items give entry 0 a value E of 50 and entry 2 one of 41.
    set_gear_weapon(0, 0, 50, 0, 0, 0);
    set_byte(g + gr::kPartItems + 3, 1);
    set_gear_weapon(1, 0, 41, 0, 0, 0);
    call(kComputeSlotGearStats, {0});
    EXPECT_EQ(half(dir + td::kAttack), c.attack);
    EXPECT_EQ(shown(0), c.attack);
  }
}

// Each value in the block is the gear's own field joined with the sums of three times part 0. Sums
// are cut to the width of their field: 65,500 + 12 + 40 = 65,552 is kept as 16, and a hit bonus of
// 0xFE plus 3 becomes 1.
TEST_F(Gear, TheValueBlockAndTheSixShownValues) {
  seat(0, 2, 8);
  // The slot's character is 2 but the pilot is 3, and the 30 + 10 added to the ether defense must
  // come from the pilot.
  set_byte(mm::kGearPilots + 8, 3);
  const u32 g = gear(8), pilot = character(3);
  set_half(g + gr::kFuel, 410);
  set_half(g + gr::kMaxFuel, 500);
  set_half(g + gr::kBodyDefense, 1000);
  set_half(g + gr::kArmor, 65500);
  set_half(g + gr::kField68, 20);
  set_half(g + gr::kField6A, 0x1234);
  set_byte(g + gr::kField74, 2);
  set_byte(g + gr::kAttack, 7);
  set_byte(g + gr::kSpeed, 3);
  set_byte(g + gr::kHitBonus, 0xFE);  // -2
  set_byte(g + gr::kFrameFactor, 250);
  set_byte(g + gr::kField9D, 9);
  set_byte(g + gr::kGuard, 31);
  set_byte(pilot + ch::kEquipEtherDefense, 30);
  set_byte(pilot + ch::kEtherDefense, 10);
  const u32 p = part(0);
  set_byte(p + 13, 5);   // body defense 15
  set_byte(p + 14, 4);   // armor 12
  set_half(p + 6, 400);  // load 1,200: penalty 5
  set_byte(p + 20, 1);   // hit bonus 3
  set_byte(p + 27, 3);   // frame factor 9
  // Only six values are shown for a gear, so a mark in the seventh place reveals a write too far.
  set_half(dir + td::kShown + 12, 4321);
  call(kComputeSlotGearStats, {0});
  EXPECT_EQ(half(dir + td::kDefense), 1015u);
  EXPECT_EQ(half(dir + td::kEtherDefense), (65500u + 12 + 40) % 65536);
  EXPECT_EQ(half(dir + td::kValue68), 1220u);
  EXPECT_EQ(half(dir + td::kValue6A), 0x1234u);
  EXPECT_EQ(half(dir + td::kFuel), 410u);
  EXPECT_EQ(half(dir + td::kMaxFuel), 500u);
  EXPECT_EQ(half(dir + td::kAttack), 14u);
  EXPECT_EQ(byte(dir + td::kHitBonus), 1u);
  EXPECT_EQ(byte(dir + td::kSpeed), 254u) << "3 - 5 wraps";
  EXPECT_EQ(byte(dir + td::kFrameFactor), 3u) << "259 wraps";
  EXPECT_EQ(byte(dir + td::kValue9D), 9u);
  EXPECT_EQ(byte(dir + td::kGuard), 31u);
  const u32 shown_values[6] = {14, 1015, (65500 + 12 + 40) % 65536, 1, 254, 3};
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(shown(k), shown_values[k]) << k;
  EXPECT_EQ(shown(6), 4321u) << "the seventh is left";
}

TEST_F(Gear, GearNineTakesCharacterTenWhenTheGameFlagIsSet) {
  seat(0, 1, 9);
  set_byte(mm::kGearPilots + 9, 2);
  // Only character 10 is given an ether defense here, so 40 in the value block identifies whose
  // record was read.
  set_byte(character(10) + ch::kEtherDefense, 40);
  call(kComputeSlotGearStats, {0});
  EXPECT_EQ(byte(mm::kGearPilots + 9), 2u);
  EXPECT_EQ(half(dir + td::kEtherDefense), 0u);
  // The same call must change the pilot first and build the value block after it; the other order
  // would still show 0 on this call.
  set_half(mm::kGameFlags, 0x1000);
  call(kComputeSlotGearStats, {0});
  EXPECT_EQ(byte(mm::kGearPilots + 9), 10u);
  EXPECT_EQ(half(dir + td::kEtherDefense), 40u) << "the value block reads the new pilot";
}

}  // namespace
}  // namespace menu_equipment_gear_test
}  // namespace menu_equipment_test
