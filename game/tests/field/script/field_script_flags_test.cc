// Game flags, input and the small instructions: set and clear game flag, forget the buttons
// seen, the input mask, the channel words of an actor's list, the pad byte and the unread work
// halfwords.
#include "field_script_fixture.h"

namespace field_script_test {
namespace {

constexpr u32 kListWords = 32;
// Words watched on each side of the list, so that a store just outside it, such as at entry -1 or
// 32, shows up in a comparison.
constexpr u32 kGuardWords = 8;

class Flags : public FieldScript {
 protected:
  // The base set-up comes first because it installs the overlay and lays out the field. The list
  // then goes to actor 0, the actor that `one` runs.
  void SetUp() override {
    FieldScript::SetUp();
    set(actor(0) + L::kActorList, kList);
  }
  u16 joined() const { return half(kGameData + L::kGameDataJoined); }
  // The list with the words on either side of it.
  std::vector<u8> list_and_neighbours() const {
    // Starts 32 bytes below the list and spans 192 bytes, so entry e of the list sits at byte 4 *
    // (8 + e) of the result.
    return bytes(kList - 4 * kGuardWords, 4 * (kListWords + 2 * kGuardWords));
  }
  void fill_list_and_neighbours() {
    // Each word gets its own value, so a store to the wrong entry can't go unnoticed; entry 0 of
    // the list receives 0xC0DE0008.
    for (u32 i = 0; i < kListWords + 2 * kGuardWords; ++i) {
      set(kList - 4 * kGuardWords + 4 * i, 0xC0DE0000 + i);
    }
  }
};

// The flag number wraps at 32 and the resulting bit must then fit a halfword: 35 acts as 3 and
// gives 0x0008, while 18 selects a bit above the halfword and changes nothing. Other flags
// survive, as 0x1000 with flag 15 becoming 0x9000 shows.
TEST_F(Flags, GameFlagsNumberModuloThirtyTwoWithinSixteenBits) {
  struct Case {
    const char* routine;
    u16 before;
    u8 n;
    u16 after;
  };
  const Case cases[] = {
      {"field_event_set_game_flag", 0x0000, 3, 0x0008},
      {"field_event_set_game_flag", 0x0000, 35, 0x0008},
      {"field_event_set_game_flag", 0x0000, 18, 0x0000},
      {"field_event_set_game_flag", 0x1000, 15, 0x9000},
      {"field_event_clear_game_flag", 0xFFFF, 3, 0xFFF7},
      {"field_event_clear_game_flag", 0xFFFF, 35, 0xFFF7},
      {"field_event_clear_game_flag", 0xFFFF, 18, 0xFFFF},
  };
  for (const auto& c : cases) {
    set_half(kGameData + L::kGameDataJoined, c.before);
    // Catches a store wider than a halfword: setting bit 18 of a whole word would turn this 0x5A5A
    // into 0x5A5E.
    set_half(kGameData + L::kGameDataJoined + 2, 0x5A5A);  // the member after it
    EXPECT_EQ(one(c.routine, {O::byte(c.n)}), past(c.routine, 2));
    EXPECT_EQ(joined(), c.after) << c.routine << ' ' << int(c.n);
    EXPECT_EQ(half(kGameData + L::kGameDataJoined + 2), 0x5A5A);
  }
}

TEST_F(Flags, ForgetButtonsSeenAndTheInputMask) {
  // Starts nonzero so that the zero read afterwards can only come from the instruction.
  set_half(L::kPlayRecordButtons, 0x1234);
  EXPECT_EQ(one("field_event_forget_buttons_seen", {}), past("field_event_forget_buttons_seen", 1));
  EXPECT_EQ(half(L::kPlayRecordButtons), 0);
  set_half(L::kWorkInputMask, 0xFFFF);
  EXPECT_EQ(one("field_event_set_input_mask", {O::half(0xF7BF)}),
            past("field_event_set_input_mask", 3));
  EXPECT_EQ(half(L::kWorkInputMask), 0xF7BF);
}

// The limit is an upper one on a signed value: 4096 and 5000 become 4095, but -7 passes through.
// Both operands may be immediates or variables, hence a length of 5: the opcode and two halfwords.
TEST_F(Flags, ChannelWordsAreCutTo4095) {
  struct Case {
    O n;
    O v;
    u32 entry;
    s32 stored;
  };
  // Variable 7 holds -7 (signed); variable 8 holds 31.
  const Case cases[] = {
      {O::immediate(0), O::immediate(5000), 0, 4095},
      {O::immediate(3), O::immediate(4096), 3, 4095},
      {O::immediate(4), O::immediate(4095), 4, 4095},
      {O::immediate(5), O::immediate(12), 5, 12},
      {O::immediate(6), O::variable(7), 6, -7},  // a negative V is stored unchanged
      {O::variable(8), O::immediate(9), 31, 9},  // the last entry
  };
  // This replaces the whole flag halfword, so the script flag has to be given again beside the
  // list flag.
  set_half(descriptor(0) + L::kDescriptorFlags, L::kDescriptorScriptRuns | L::kDescriptorHasList);
  for (const auto& c : cases) {
    fill_list_and_neighbours();
    // Stored as 0xFFF9, which reads back as -7 because the script is loaded with no unsigned
    // variables.
    set_variable(7, static_cast<u16>(-7));
    set_variable(8, 31);
    auto expected = list_and_neighbours();
    // Skips the guard words in front: entry 31 is at byte 4 * (8 + 31) = 156.
    const u32 at = 4 * (kGuardWords + c.entry);
    // Patches all four bytes, so -7 must be stored sign-extended as 0xFFFFFFF9, not as a bare
    // halfword.
    std::memcpy(expected.data() + at, &c.stored, 4);
    EXPECT_EQ(one("field_event_set_channel_word", {c.n, c.v}),
              past("field_event_set_channel_word", 5));
    EXPECT_EQ(list_and_neighbours(), expected) << c.entry;
  }
}

// Valid entries are 0 to 31. A refused store still moves the pc past both operands, so the script
// carries on with the next instruction.
TEST_F(Flags, ChannelWordsNeedTheListFlagAndAnEntryInsideTheList) {
  struct Case {
    u16 flags;
    O n;
  };
  // Variable 7 holds -1 (signed).
  const Case cases[] = {
      {L::kDescriptorScriptRuns, O::immediate(0)},  // no list flag: nothing but the advance
      {L::kDescriptorScriptRuns | L::kDescriptorHasList, O::immediate(32)},
      {L::kDescriptorScriptRuns | L::kDescriptorHasList, O::immediate(1000)},
      {L::kDescriptorScriptRuns | L::kDescriptorHasList, O::variable(7)},
  };
  for (const auto& c : cases) {
    set_half(descriptor(0) + L::kDescriptorFlags, c.flags);
    set_variable(7, 0xFFFF);
    fill_list_and_neighbours();
    const auto before = list_and_neighbours();
    // The guard words can't cover entry 1000, which would land 4000 bytes above the list's start.
    // This window reaches 0x2000 bytes above it, and is copied after the fill so that it holds the
    // same pattern.
    const auto around = bytes(kList - 0x1000, 0x3000);
    EXPECT_EQ(one("field_event_set_channel_word", {c.n, O::immediate(77)}),
              past("field_event_set_channel_word", 5));
    EXPECT_EQ(list_and_neighbours(), before) << c.flags;
    EXPECT_EQ(bytes(kList - 0x1000, 0x3000), around) << c.flags;
  }
}

// The instruction peeks at the opcode after it and clears the byte only if that opcode is 0. The
// peek consumes nothing: the pc ends on the next instruction, which then runs normally.
TEST_F(Flags, ClearPadByteLooksAtTheNextOpcode) {
  // The kit's opcode 0, which the next instruction must carry.
  const auto& handlers = overlay().handlers();
  const auto zero = std::find_if(handlers.begin(), handlers.end(), [](const auto& h) {
    return h.opcode == qel_testkit::field::Opcode{false, 0};
  });
  // Must precede the check below, which dereferences the iterator.
  ASSERT_NE(zero, handlers.end());
  ASSERT_EQ(zero->routine, "field_event_nop_0f") << "the kit's opcode 0 moved";
  // In the false case the following instruction has a nonzero opcode but a zero operand, so the
  // byte surviving as 0x77 shows that the opcode is what counts.
  for (const bool next_is_zero : {true, false}) {
    auto a = script();
    a.label("code").op("field_event_clear_pad_byte");
    a.op(next_is_zero ? "field_event_nop_0f" : "field_event_skip_2",
         next_is_zero ? std::vector<O>{} : std::vector<O>{O::half(0)});
    load(a, {{0, 1, "code"}});
    set_byte(L::kPadUnreadByte, 0x77);
    // A limit of 1 stops before the next instruction, so the pad byte is checked with only the
    // clearing instruction run.
    run(0, 0, 1);
    const u16 next = past("field_event_clear_pad_byte", 1);
    EXPECT_EQ(pc(0), next);
    EXPECT_EQ(byte(L::kPadUnreadByte), next_is_zero ? 0 : 0x77);
    run(0, next, 1);  // the next instruction runs as ever
    EXPECT_EQ(pc(0), next_is_zero ? past("field_event_nop_0f", 1, next)
                                  : past("field_event_skip_2", 3, next));
  }
}

// Operands are not stored in script order: the second and third trade places, and so do the fifth
// and sixth. The length of 13 is the opcode plus six halfwords.
TEST_F(Flags, UnreadWorkHalfwordsGoInTheirOrder) {
  for (u32 i = 0; i < 8; ++i) set_half(L::kWorkUnreadHalfwords + 2 * i, 0xEEEE);
  EXPECT_EQ(one("field_event_set_unread_work_halfwords",
                {O::half(0x1111), O::half(0x2222), O::half(0x3333), O::half(0x4444),
                 O::half(0x5555), O::half(0x6666)}),
            past("field_event_set_unread_work_halfwords", 13));
  // The last two elements keep the 0xEEEE filled in beforehand, showing that the instruction stops
  // after six.
  const u16 elements[8] = {0x1111, 0x3333, 0x2222, 0x4444, 0x6666, 0x5555, 0xEEEE, 0xEEEE};
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(half(L::kWorkUnreadHalfwords + 2 * i), elements[i]) << i;
}

}  // namespace
}  // namespace field_script_test
