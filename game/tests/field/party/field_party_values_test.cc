// Character and gear values: the slot-mask family's clamps and masks, setting and storing a
// slot's HP and EP, the restores, whole records copied, the gear a character pilots, the two
// byte fields kept at a sum, skill and boost flags, the running actor's character, and numbers
// that name no character, gear or slot.
#include "field/global_addresses.h"
#include "field_party_fixture.h"

namespace field_party_test {
namespace {

// These and kFlags are offsets from the start of the game data. The groups below are offsets
// within one character record, one gear record and one skills entry.
constexpr u32 kGears = 0x978, kGearBytes = 164, kSkills = 0x16C0, kSkillBytes = 32;
constexpr u32 kFlags = 0x22B6;
constexpr u32 kHp = 0x4C, kMaxHp = 0x4E, kEp = 0x50, kMaxEp = 0x52, kField77 = 0x77,
              kField78 = 0x78;
constexpr u32 kFuel = 0x38, kMaxFuel = 0x3A, kGearHp = 0x60, kGearMaxHp = 0x64;
constexpr u32 kSkillFlags = 0x1A;
constexpr u32 kSlotMasks = game_globals::field_slot_masks;
// The synthetic masks: slot 0; slots 1 and 2; all three; slot 2 alone.
constexpr std::array<u16, 4> kMasks = {0b001, 0b110, 0b111, 0b100};
// Set in a command's flag byte, this bit makes the amount operand a literal; when it is clear, the
// operand names a variable. The low bits choose an entry of kMasks.
constexpr u8 kImmediateAmount = 0x80;
constexpr u32 kActorCharacter = 0x80;

// Prepares character and gear records by writing the game data in memory, runs a script command on
// them and reads the same bytes back. The address helpers do no range check, so the tests must
// keep to characters 0 to 10 and gears 0 to 19.
class ValuesTest : public PartyTest {
 protected:
  void SetUp() override {
    PartyTest::SetUp();
    for (u32 k = 0; k < 4; ++k) set_half(kSlotMasks + 2 * k, kMasks[k]);
  }
  static u32 character_at(u32 c, u32 field) {
    return kGameData + kCharacters + kCharacterBytes * c + field;
  }
  static u32 gear_at(u32 g, u32 field) { return kGameData + kGears + kGearBytes * g + field; }
  void set_values(u32 c, u16 hp, u16 max_hp, u16 ep, u16 max_ep) {
    set_half(character_at(c, kHp), hp);
    set_half(character_at(c, kMaxHp), max_hp);
    set_half(character_at(c, kEp), ep);
    set_half(character_at(c, kMaxEp), max_ep);
  }
  u16 hp(u32 c) const { return half(character_at(c, kHp)); }
  u16 ep(u32 c) const { return half(character_at(c, kEp)); }
  void set_gear_values(u32 g, u32 hp, u32 max_hp, u16 fuel, u16 max_fuel) {
    set(gear_at(g, kGearHp), hp);
    set(gear_at(g, kGearMaxHp), max_hp);
    set_half(gear_at(g, kFuel), fuel);
    set_half(gear_at(g, kMaxFuel), max_fuel);
  }
  u32 gear_hp(u32 g) const { return word(gear_at(g, kGearHp)); }
  std::vector<u8> game_data() const {
    return std::vector<u8>(memory + kGameData, memory + kGameData + 9048);
  }
  std::vector<u8> variables() const {
    return std::vector<u8>(memory + L::kEventVariables, memory + L::kEventVariables + 2048);
  }
  // A slot-mask command with an immediate amount and mask `mask`.
  Outcome masked(std::string_view routine, s32 amount, u8 mask) {
    return command(routine, {O::half(amount), O::byte(kImmediateAmount | mask)});
  }
};

TEST_F(ValuesTest, ReductionsStopAtOneAndAdditionsAtTheMaximum) {
  // The floor is 1, not 0: taking 120 from 120 leaves 1, as does taking 9999. Additions stop at
  // the record's own maximum, so 90 + 50 with a maximum of 100 gives 100.
  struct Case {
    const char* routine;
    s32 amount;
    u32 start;
    u32 maximum;
    u32 result;
  } cases[] = {
      {"field_event_reduce_party_hp", 9999, 120, 500, 1},
      {"field_event_reduce_party_hp", 120, 120, 500, 1},
      {"field_event_reduce_party_hp", 20, 120, 500, 100},
      {"field_event_reduce_party_ep", 91, 90, 100, 1},
      {"field_event_reduce_party_ep", 30, 90, 100, 60},
      {"field_event_restore_party_ep_7c", 50, 90, 100, 100},
      {"field_event_restore_party_ep_7c", 5, 90, 100, 95},
      {"field_event_take_gear_hp", 5000, 300, 900, 1},
      {"field_event_take_gear_hp", 100, 300, 900, 200},
      {"field_event_add_gear_hp", 700, 300, 900, 900},
      {"field_event_add_gear_hp", 100, 300, 900, 400},
  };
  set_party({3, 255, 255});
  set_gear(3, 6);
  for (const Case& c : cases) {
    const std::string r = c.routine;
    // The start and maximum are loaded into HP, EP and gear HP alike, so the routine's name only
    // has to decide which field is read back.
    const bool gear = r.find("gear") != std::string::npos;
    const bool ep_field = r.find("_ep") != std::string::npos;
    set_values(3, static_cast<u16>(c.start), static_cast<u16>(c.maximum), static_cast<u16>(c.start),
               static_cast<u16>(c.maximum));
    set_gear_values(6, c.start, c.maximum, 0, 0);
    const Outcome o = masked(r, c.amount, 0);
    EXPECT_EQ(o.pc, after(r, 4)) << r;
    const u32 value = gear ? gear_hp(6) : ep_field ? ep(3) : hp(3);
    EXPECT_EQ(value, c.result) << r << " by " << c.amount;
  }
}

TEST_F(ValuesTest, TheAmountComesFromAVariableWhenTheFlagByteSaysSo) {
  set_party({3, 255, 255});
  set_values(3, 120, 500, 0, 0);
  // Variable 20 lies at byte offset 40, as a variable takes two bytes. The flag byte 0 has the
  // 0x80 bit clear and selects kMasks[0], so 25 is taken from slot 0: 120 - 25 = 95.
  set_variable_at(40, 25);
  command("field_event_reduce_party_hp", {O::variable(20), O::byte(0)});
  EXPECT_EQ(hp(3), 95);
}

TEST_F(ValuesTest, TheMaskChoosesTheSlotsAndEmptySlotsAndMembersWithoutGearAreSkipped) {
  // Character 7 stands outside the party; slot 2 is empty.
  set_party({3, 5, 255});
  // With slot 2 empty, mask 1 (slots 1 and 2) reaches only character 5, and mask 3 (slot 2 alone)
  // reaches nobody. Character 7 must keep 100 throughout.
  struct Case {
    u8 mask;
    std::array<u16, 3> hp;  // of characters 3, 5 and 7
  } cases[] = {
      {0, {90, 100, 100}},
      {1, {100, 90, 100}},
      {2, {90, 90, 100}},
      {3, {100, 100, 100}},
  };
  for (const Case& c : cases) {
    for (const u32 ch : {3u, 5u, 7u}) set_values(ch, 100, 500, 0, 0);
    masked("field_event_reduce_party_hp", 10, c.mask);
    EXPECT_EQ((std::array<u16, 3>{hp(3), hp(5), hp(7)}), c.hp) << int(c.mask);
  }
  // Character 5 pilots gear 2; character 3 none.
  set_gear(5, 2);
  set_gear_values(2, 50, 900, 0, 0);
  // Gear 0 gets the same values, so a missing gear wrongly taken as number 0 would show in the
  // comparison below.
  set_gear_values(0, 50, 900, 0, 0);
  const auto before = game_data();
  masked("field_event_add_gear_hp", 10, 2);
  EXPECT_EQ(gear_hp(2), 60u);
  auto expected = before;
  // One byte is enough: the word is little-endian, and both 50 and 60 fit in its low byte.
  expected[kGears + kGearBytes * 2 + kGearHp] = 60;
  EXPECT_EQ(game_data(), expected) << "only gear 2 changed";
}

TEST_F(ValuesTest, SettingAndStoringASlotsValues) {
  set_party({3, 5, 255});
  set_values(5, 200, 300, 40, 80);
  command("field_event_set_party_hp", {O::byte(1), O::immediate(999)});
  EXPECT_EQ(hp(5), 300) << "capped at the maximum";
  command("field_event_set_party_hp", {O::byte(1), O::immediate(7)});
  EXPECT_EQ(hp(5), 7);
  const Outcome o = command("field_event_set_party_ep", {O::byte(1), O::immediate(81)});
  EXPECT_EQ(o.pc, after("field_event_set_party_ep", 4));
  EXPECT_EQ(ep(5), 80);
  command("field_event_set_party_ep", {O::byte(1), O::immediate(12)});
  EXPECT_EQ(ep(5), 12);

  set_variable_at(20, -1);
  const Outcome s = command("field_event_store_party_hp", {O::variable(10), O::byte(1)});
  EXPECT_EQ(s.pc, after("field_event_store_party_hp", 4));
  EXPECT_EQ(variable_at(20), 7);
  command("field_event_store_party_ep", {O::variable(10), O::byte(1)});
  EXPECT_EQ(variable_at(20), 12);
}

TEST_F(ValuesTest, SlotBytesOfEmptySlotsOrNoSlotChangeNothing) {
  set_party({3, 5, 255});
  for (u32 c = 0; c < 11; ++c) set_values(c, 10, 300, 10, 80);
  // The variable must keep this -1: a store for a slot without a member writes nothing, not even
  // 0.
  set_variable_at(20, -1);
  const auto data = game_data();
  const auto vars = variables();
  // Slot 2 exists but is empty; 3 and 200 are no slots. The command must still step past its four
  // bytes, or the script would go on in the middle of its operands.
  for (const u8 slot : {u8{2}, u8{3}, u8{200}}) {
    for (const char* r : {"field_event_set_party_hp", "field_event_set_party_ep"}) {
      const Outcome o = command(r, {O::byte(slot), O::immediate(50)});
      EXPECT_EQ(o.pc, after(r, 4)) << r;
    }
    for (const char* r : {"field_event_store_party_hp", "field_event_store_party_ep"}) {
      const Outcome o = command(r, {O::variable(10), O::byte(slot)});
      EXPECT_EQ(o.pc, after(r, 4)) << r;
    }
  }
  EXPECT_EQ(game_data(), data);
  EXPECT_EQ(variables(), vars);
}

TEST_F(ValuesTest, RestoresFillHpEpAndFuelToTheirMaximums) {
  // Each record has its own maximums, so filling one from a neighbour's would show. EP starts at 2
  // and must still be 2 after the HP restore.
  for (u32 c = 0; c < 11; ++c)
    set_values(c, 1, static_cast<u16>(100 + c), 2, static_cast<u16>(50 + c));
  EXPECT_EQ(command("field_event_restore_all_hp").pc, after("field_event_restore_all_hp", 1));
  for (u32 c = 0; c < 11; ++c) {
    EXPECT_EQ(hp(c), 100 + c);
    EXPECT_EQ(ep(c), 2);
  }
  command("field_event_restore_all_ep");
  for (u32 c = 0; c < 11; ++c) EXPECT_EQ(ep(c), 50 + c);

  set_values(4, 1, 70, 1, 30);
  set_values(5, 1, 70, 1, 30);
  EXPECT_EQ(command("field_event_restore_character", {O::immediate(4)}).pc,
            after("field_event_restore_character", 3));
  EXPECT_EQ(hp(4), 70);
  EXPECT_EQ(ep(4), 30);
  EXPECT_EQ(hp(5), 1) << "only the character named";

  // 100000 does not fit in sixteen bits, so a restore that copied only a halfword would leave
  // 34464 + g.
  for (u32 g = 0; g < 20; ++g) set_gear_values(g, 1, 100000 + g, 3, static_cast<u16>(400 + g));
  EXPECT_EQ(command("field_event_restore_gears").pc, after("field_event_restore_gears", 1));
  for (u32 g = 0; g < 20; ++g) {
    EXPECT_EQ(gear_hp(g), 100000 + g);
    EXPECT_EQ(half(gear_at(g, kFuel)), 400 + g);
  }
}

TEST_F(ValuesTest, CopyingACharacterCopiesItsRecordAndSkillsAndMarksNineAndTen) {
  // Character 2's record and skills entry hold a pattern; the destinations other bytes.
  for (u32 i = 0; i < kCharacterBytes; ++i) set_byte(character_at(2, i), static_cast<u8>(i + 1));
  for (u32 i = 0; i < kSkillBytes; ++i)
    set_byte(kGameData + kSkills + kSkillBytes * 2 + i, static_cast<u8>(0xA0 + i));
  struct Case {
    u32 to;
    u16 flag;
  } cases[] = {{9, 0x2000}, {10, 0x1000}, {5, 0}};
  for (const Case& c : cases) {
    // Bit 0x0001 is set beforehand to show that the mark is added to the flags already there: for
    // character 9 the result is 0x0001 | 0x2000 = 0x2001.
    set_half(kGameData + kFlags, 0x0001);
    const Outcome o = command("field_event_copy_character", {O::immediate(2), O::immediate(c.to)});
    EXPECT_EQ(o.pc, after("field_event_copy_character", 5));
    EXPECT_EQ(0, std::memcmp(memory + character_at(c.to, 0), memory + character_at(2, 0),
                             kCharacterBytes))
        << c.to;
    EXPECT_EQ(0, std::memcmp(memory + kGameData + kSkills + kSkillBytes * c.to,
                             memory + kGameData + kSkills + kSkillBytes * 2, kSkillBytes))
        << c.to;
    EXPECT_EQ(game_half(kFlags), 0x0001 | c.flag) << c.to;
  }
  // Onto itself: only the flag bit.
  set_half(kGameData + kFlags, 0);
  const auto before = game_data();
  command("field_event_copy_character", {O::immediate(9), O::immediate(9)});
  auto expected = before;
  // This is the high byte of the little-endian halfword: 0x2000 is stored as 0x00, 0x20.
  expected[kFlags + 1] = 0x20;
  EXPECT_EQ(game_data(), expected);
}

TEST_F(ValuesTest, CopyingAGearCopiesItsWholeRecord) {
  for (u32 i = 0; i < kGearBytes; ++i) set_byte(gear_at(4, i), static_cast<u8>(i + 7));
  // 19 is the last gear record; the last test here expects 20 to be refused.
  const Outcome o = command("field_event_copy_gear", {O::immediate(4), O::immediate(19)});
  EXPECT_EQ(o.pc, after("field_event_copy_gear", 5));
  EXPECT_EQ(0, std::memcmp(memory + gear_at(19, 0), memory + gear_at(4, 0), kGearBytes));
}

TEST_F(ValuesTest, TheGearACharacterPilotsIsSetAndStored) {
  set_party({3, 5, 255});
  // The operand is a halfword but the gear number is a byte, so 0x107 keeps only 0x07.
  const Outcome o = command("field_event_set_gear", {O::immediate(3), O::immediate(0x107)});
  EXPECT_EQ(o.pc, after("field_event_set_gear", 5));
  EXPECT_EQ(byte(character_at(3, kGearId)), 7) << "the low byte";
  set_gear(5, 11);
  // 253 and 254 name the members in slots 0 and 1, here characters 3 and 5. With this party 252
  // and 255 resolve to nobody, and character 4 pilots no gear; both situations store 255.
  struct Case {
    s32 character;
    s32 stored;
  } cases[] = {{253, 7}, {254, 11}, {5, 11}, {252, 255}, {255, 255}, {4, 255}};
  for (const Case& c : cases) {
    set_variable_at(20, -1);
    const Outcome s =
        command("field_event_store_gear", {O::immediate(c.character), O::variable(10)});
    EXPECT_EQ(s.pc, after("field_event_store_gear", 5));
    EXPECT_EQ(variable_at(20), c.stored) << c.character;
  }
}

TEST_F(ValuesTest, TheTwoByteFieldsAreKeptAtTheValueWherePossible) {
  set_party({3, 255, 255});
  // The command writes field 78 so that both fields add up to the value. With 14 in field 77, a
  // value of 10 would need -4 and stops at 0, while 30 gives 30 - 14 = 16. The old 99 plays no
  // part.
  set_byte(character_at(3, kField77), 14);
  set_byte(character_at(3, kField78), 99);
  command("field_event_set_character_78", {O::immediate(10), O::immediate(253)});
  EXPECT_EQ(byte(character_at(3, kField78)), 0);
  const Outcome o = command("field_event_set_character_78", {O::immediate(30), O::immediate(3)});
  EXPECT_EQ(o.pc, after("field_event_set_character_78", 5));
  EXPECT_EQ(byte(character_at(3, kField78)), 16);
  const Outcome s =
      command("field_event_store_character_sum", {O::variable(10), O::immediate(253)});
  EXPECT_EQ(s.pc, after("field_event_store_character_sum", 5));
  EXPECT_EQ(variable_at(20), 30);
  // A character that resolves to none: the set changes nothing, the sum stores 0.
  const auto before = game_data();
  command("field_event_set_character_78", {O::immediate(30), O::immediate(252)});
  command("field_event_set_character_78", {O::immediate(30), O::immediate(254)});
  EXPECT_EQ(game_data(), before);
  command("field_event_store_character_sum", {O::variable(10), O::immediate(252)});
  EXPECT_EQ(variable_at(20), 0);
  // Both fields at 255: the sum stores 510.
  set_byte(character_at(3, kField77), 255);
  // The addition is wider than a byte: 255 + 255 is stored as 510, not as 254.
  set_byte(character_at(3, kField78), 255);
  command("field_event_store_character_sum", {O::variable(10), O::immediate(3)});
  EXPECT_EQ(variable_at(20), 510);
}

TEST_F(ValuesTest, SkillAndBoostFlagsAreAddedToWhatIsSet) {
  const u32 flags = kGameData + kSkills + kSkillBytes * 6 + kSkillFlags;
  // The bits already set must survive the command: 0x0101 | 0x0030 = 0x0131.
  set_half(flags, 0x0101);
  const Outcome o =
      command("field_event_set_skill_record_flags", {O::immediate(6), O::immediate(0x0030)});
  EXPECT_EQ(o.pc, after("field_event_set_skill_record_flags", 5));
  EXPECT_EQ(half(flags), 0x0131);
  set_half(kGameData + kFlags, 0x0003);
  EXPECT_EQ(command("field_event_unlock_boost_and_skills").pc,
            after("field_event_unlock_boost_and_skills", 1));
  EXPECT_EQ(game_half(kFlags), 0x4003);
}

TEST_F(ValuesTest, TheRunningActorTakesTheResolvedCharacter) {
  set_party({3, 5, 255});
  runner = 1;
  // A number past the records leaves the byte as the case before left it.
  for (const auto& [operand, character] :
       {std::pair{254, 5}, std::pair{252, 255}, std::pair{8, 8}, std::pair{11, 8},
        std::pair{255, 255}, std::pair{300, 255}}) {
    // Operand 252 resolves to nobody here and writes 255 over the 5 of the pair before, whereas 11
    // writes nothing and leaves the 8. The order of the pairs therefore matters.
    const Outcome o = command("field_event_set_character", {O::immediate(operand)});
    EXPECT_EQ(o.pc, after("field_event_set_character", 3));
    EXPECT_EQ(byte(field.actor(1) + kActorCharacter), character) << operand;
  }
}

TEST_F(ValuesTest, NumbersThatNameNoCharacterOrGearChangeNothing) {
  for (u32 c = 0; c < 11; ++c) set_values(c, 10, 300, 10, 80);
  // Gear 25 lies past the twenty gear records. It is set before the snapshot because the gear
  // number is itself part of the game data.
  set_gear(3, 25);
  set_variable_at(20, -1);
  const auto data = game_data();
  const auto vars = variables();
  // Members outside the records, and a member whose gear lies outside them.
  set_party({11, 200, 255});
  for (const char* r : {"field_event_reduce_party_hp", "field_event_reduce_party_ep",
                        "field_event_restore_party_ep_7c", "field_event_add_gear_hp"}) {
    // Mask 2 covers all three slots, so members 11 and 200, both past the eleven character
    // records, are reached and must be skipped.
    masked(r, 1, 2);
  }
  set_party({3, 255, 255});
  for (const char* r : {"field_event_add_gear_hp", "field_event_take_gear_hp"}) masked(r, 1, 0);
  // A counter-check: this write to slot 0 must change the game data, which shows that the
  // comparison can fail. The set_values call then puts the 10 HP back so that the final comparison
  // holds.
  command("field_event_set_party_hp", {O::byte(0), O::immediate(50)});
  EXPECT_NE(game_data(), data) << "character 3 itself is a record";
  set_values(3, 10, 300, 10, 80);
  // The storing commands treat two situations differently. For 11 and 250, which name no one, the
  // variable keeps its -1. For a number that resolves to nobody, such as 252, the earlier tests
  // expect 255 for the gear and 0 for the sum.
  const std::vector<std::pair<const char*, std::vector<O>>> commands = {
      {"field_event_restore_character", {O::immediate(11)}},
      {"field_event_copy_character", {O::immediate(11), O::immediate(2)}},
      {"field_event_copy_character", {O::immediate(2), O::immediate(0x7FFF)}},
      {"field_event_copy_gear", {O::immediate(20), O::immediate(2)}},
      {"field_event_copy_gear", {O::immediate(2), O::immediate(20)}},
      {"field_event_set_gear", {O::immediate(11), O::immediate(3)}},
      {"field_event_store_gear", {O::immediate(11), O::variable(10)}},
      {"field_event_set_character_78", {O::immediate(30), O::immediate(11)}},
      {"field_event_store_character_sum", {O::variable(10), O::immediate(250)}},
      {"field_event_set_skill_record_flags", {O::immediate(11), O::immediate(0x7FFF)}},
  };
  for (const auto& [r, operands] : commands) {
    // One halfword operand after the opcode byte makes 3 bytes, two make 5. The string_view makes
    // this a comparison of text, not of pointers.
    const u16 length = r == std::string_view("field_event_restore_character") ? 3 : 5;
    EXPECT_EQ(command(r, operands).pc, after(r, length)) << r;
  }
  EXPECT_EQ(game_data(), data);
  EXPECT_EQ(variables(), vars);
}

}  // namespace
}  // namespace field_party_test
