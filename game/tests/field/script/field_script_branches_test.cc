// Conditional branches: the general compare-and-branch with its operand kinds and tests, and the
// specialised branches on actor flags, buttons, variable 0, variable bits and game flags.
#include "field_script_fixture.h"

namespace field_script_test {
namespace {

// Checks conditional branches by giving them one shared target, 0x4321, and looking at where the
// pc lands. `falls_through` adds the target as the last operand, runs the single instruction as
// actor 0 and turns the resulting pc into a bool. True means that the tested condition held,
// because these instructions jump when it does not. The tests walk tables of cases and write the
// variables, flags, buttons or game data that the branch reads before running it.
constexpr u16 kTarget = 0x4321;

class Branches : public FieldScript {
 protected:
  // Runs one branch as actor 0: true when it falls through (to `length`), false when it jumps.
  bool falls_through(std::string_view routine, std::vector<O> operands, u16 length,
                     const std::vector<u32>& unsigned_variables = {}) {
    // The target is the last operand of these instructions, so callers pass just the operands
    // before it. Their `length` still counts its two bytes: opcode 1 + mask 2 + target 2 = 5.
    operands.push_back(O::half(kTarget));
    const u16 after = one(routine, std::move(operands), unsigned_variables);
    // A pc that is neither of the two fails the test here, but the function goes on and returns
    // false, so the caller's own check may report a second failure.
    EXPECT_TRUE(after == past(routine, length) || after == kTarget)
        << routine << " went to " << after;
    return after == past(routine, length);
  }
  // The length is opcode 1 + A 2 + B 2 + mode 1 + target 2 = 8. The mode's high nibble chooses the
  // operand kinds and its low nibble the test.
  bool compare(u16 a, u16 b, u8 mode, const std::vector<u32>& unsigned_variables = {}) {
    return falls_through("field_event_branch_if_false", {O::half(a), O::half(b), O::byte(mode)}, 8,
                         unsigned_variables);
  }
};

// High nibble 0 compares two variables, 4 a variable with an immediate, 8 an immediate with a
// variable, and 0xC two immediates. Low nibble 0 tests equal, 2 greater and 3 less. The variable
// 0xFFFF is the useful value, since it reads as -1 or 65,535 depending on signedness alone.
TEST_F(Branches, OperandKindsExtendTheImmediateWithTheVariablesSignedness) {
  struct Case {
    u8 mode;
    u16 a, b;  // a variable's byte offset or an immediate, by the mode's high nibble
    bool falls_through;
  };
  // Variable 1 (offset 2) is signed, variable 2 (offset 4) unsigned; both hold 0xFFFF.
  const Case cases[] = {
      {0x02, 2, 4, false},       // B re-read as -1: -1 > -1 is false
      {0x00, 2, 4, true},        // -1 = -1
      {0x00, 4, 2, true},        // 65,535 = 65,535: B takes A's signedness
      {0x42, 4, 1, true},        // 65,535 > 1
      {0x42, 2, 1, false},       // -1 > 1
      {0x40, 4, 0xFFFF, true},   // the immediate read as 65,535
      {0x40, 2, 0xFFFF, true},   // the immediate read as -1
      {0x83, 0xFFFF, 4, false},  // 65,535 < 65,535
      {0x83, 0xFFFE, 2, true},   // -2 < -1
      {0xC0, 7, 7, true},       {0xC0, 7, 8, false},
      {0xC3, 0xFFFF, 1, true},  // both immediates signed
  };
  for (const auto& c : cases) {
    set_variable(1, 0xFFFF);
    set_variable(2, 0xFFFF);
    // The list {2} holds variable numbers, while the operands in the table are byte offsets:
    // variable 2 is the operand 4.
    EXPECT_EQ(compare(c.a, c.b, c.mode, {2}), c.falls_through)
        << std::hex << int(c.mode) << ' ' << c.a << ' ' << c.b;
  }
}

TEST_F(Branches, OtherHighNibblesCompareZeroWithZero) {
  for (u32 high = 0; high < 16; ++high) {
    // Nibbles 0, 4, 8 and 0xC are the four real operand kinds, which leaves twelve to try.
    if (high % 4 == 0) continue;
    const u8 mode = static_cast<u8>(high << 4);
    // The operands are picked so that reading them as signed immediates would turn all three
    // results round: -32,768 and 1 are not equal, and the first is less. The expected results
    // therefore show that neither operand was used.
    EXPECT_TRUE(compare(0x8000, 1, mode | 0)) << std::hex << int(mode);   // 0 = 0
    EXPECT_FALSE(compare(0x8000, 1, mode | 3)) << std::hex << int(mode);  // 0 < 0
    EXPECT_FALSE(compare(0x8000, 1, mode | 1)) << std::hex << int(mode);  // 0 != 0
  }
}

// The cases fit a non-zero A & B for tests 6 and 9, A ^ B for 7, A | B for 8 and ~A & B for 10.
// For example, 12 & 3 is 0 and jumps, while 12 & 4 is 4 and falls through. Tests 11, 12 and 15
// jump with the operands given here.
TEST_F(Branches, BitTestsAndTheTestsThatNeverHold) {
  struct Case {
    u8 test;
    s16 a, b;
    bool falls_through;
  };
  const Case cases[] = {
      {6, 12, 3, false},   {6, 12, 4, true},  {7, 5, 5, false},  {7, 5, 6, true},
      {8, 0, 0, false},    {8, 0, 1, true},   {9, 12, 3, false}, {9, -1, 5, true},
      {10, 7, 5, false},   {10, 5, 7, true},  // some bit of B clear in A
      {10, -1, -1, false}, {11, 5, 5, false}, {11, 0, 0, false}, {12, 1, 2, false},
      {15, -1, -1, false},
  };
  for (const auto& c : cases) {
    // The 0xC0 makes both operands immediates, so no variable has to be set.
    EXPECT_EQ(compare(static_cast<u16>(c.a), static_cast<u16>(c.b), static_cast<u8>(0xC0 | c.test)),
              c.falls_through)
        << int(c.test) << ' ' << c.a << ' ' << c.b;
  }
}

// One shared bit is enough for the condition to hold. With k = 2 and mask 0x0030, the current
// actor has just 0x0010 and actor 4 just 0x0020, yet both fall through.
TEST_F(Branches, FlagHalfwordsOfTheCurrentAndANamedActor) {
  // Halfwords 0-3 of each actor: flags low, flags high, layer_flags low, layer_flags high.
  set(actor(0) + L::kActorFlags, 0x00400001);
  set(actor(0) + L::kActorLayerFlags, 0x80000010);
  set(actor(4) + L::kActorFlags, 0x02000100);
  set(actor(4) + L::kActorLayerFlags, 0x00010020);
  set(L::kModePartyActors + 4 * 1, 4);  // party slot 1 holds actor 4
  struct Case {
    u32 k;
    u16 mask;
    bool current, named;
  };
  const Case cases[] = {
      {0, 0x0001, true, false},  {0, 0x0100, false, true}, {1, 0x0040, true, false},
      {1, 0x0200, false, true},  {2, 0x0030, true, true},  {3, 0x8001, true, true},
      {3, 0x7FFE, false, false},
  };
  for (const auto& c : cases) {
    const std::string k = std::to_string(c.k);
    EXPECT_EQ(falls_through("field_event_branch_unless_flags" + k, {O::half(c.mask)}, 5), c.current)
        << k << ' ' << c.mask;
    // Naming actor 4 directly and naming it through party slot 1 must give the same answer.
    for (const s32 named : {4, O::party_slot(1)}) {
      EXPECT_EQ(falls_through("field_event_branch_unless_actor_flags" + k,
                              {O::half(c.mask), O::actor(named)}, 6),
                c.named)
          << k << ' ' << c.mask << ' ' << named;
    }
    // The named form given the current-actor operand must agree with the form that names no actor,
    // here for actor 0.
    EXPECT_EQ(falls_through("field_event_branch_unless_actor_flags" + k,
                            {O::half(c.mask), O::actor(O::kCurrentActor)}, 6),
              c.current);
  }
}

// The plain form needs one button in common with the operand, and the "_equal" form needs the
// whole halfword to match. Holding 0x0840 against 0x0040 passes the first and fails the second.
TEST_F(Branches, HeldAndSeenButtons) {
  struct Case {
    u16 buttons;
    u16 operand;
    bool any, equal;
  };
  const Case cases[] = {
      {0x0000, 0x0000, false, true},   // equal to 0 only with no button held
      {0x0040, 0x0000, false, false},  //
      {0x0840, 0x0040, true, false},  {0x0840, 0x0840, true, true}, {0x0840, 0x1000, false, false},
  };
  for (const auto& c : cases) {
    for (const bool seen : {false, true}) {
      // The source that the form should not read is set to 0, so a branch that looked at the wrong
      // halfword would give the wrong result in the cases with buttons.
      set_half(L::kPadPort0Held, seen ? 0 : c.buttons);
      set_half(L::kPlayRecordButtons, seen ? c.buttons : 0);
      const std::string suffix = seen ? "_seen" : "";
      EXPECT_EQ(
          falls_through("field_event_branch_unless_buttons" + suffix, {O::half(c.operand)}, 5),
          c.any)
          << c.buttons << ' ' << c.operand << ' ' << seen;
      EXPECT_EQ(falls_through("field_event_branch_unless_buttons" + suffix + "_equal",
                              {O::half(c.operand)}, 5),
                c.equal)
          << c.buttons << ' ' << c.operand << ' ' << seen;
    }
  }
}

// Variable 0's own signedness decides how it is read: 0xFFFF is below 0 when signed, but above
// 32,767 when unsigned. The three branches run on the same values, and exactly one of them falls
// through in each case.
TEST_F(Branches, Variable0AgainstAnImmediateOrVariable) {
  struct Case {
    u16 var0;
    bool is_unsigned;
    O x;
    bool above, below, equal;
  };
  // Variable 7 holds -3.
  const Case cases[] = {
      {5, false, O::immediate(4), true, false, false},
      {5, false, O::immediate(5), false, false, true},
      {0xFFFF, false, O::immediate(0), false, true, false},  // -1
      {0xFFFF, true, O::immediate(32767), true, false, false},
      {0xFFFD, false, O::variable(7), false, false, true},
      {0, false, O::variable(7), true, false, false},
  };
  for (const auto& c : cases) {
    set_variable(0, c.var0);
    set_variable(7, static_cast<u16>(-3));
    // The list marks variable 0 alone as unsigned; variable 7 stays signed, so its 0xFFFD reads as
    // -3.
    const std::vector<u32> unsigned_variables =
        c.is_unsigned ? std::vector<u32>{0} : std::vector<u32>{};
    EXPECT_EQ(falls_through("field_event_branch_unless_var0_above", {c.x}, 5, unsigned_variables),
              c.above);
    EXPECT_EQ(falls_through("field_event_branch_unless_var0_below", {c.x}, 5, unsigned_variables),
              c.below);
    EXPECT_EQ(falls_through("field_event_branch_unless_var0_equal", {c.x}, 5, unsigned_variables),
              c.equal);
  }
}

TEST_F(Branches, VariableBits) {
  set_variable(9, 0x8001);
  // 0x8001 has its lowest and highest bits set, which checks both ends of the numbering: bit 0 is
  // the least significant one.
  for (u32 bit = 0; bit < 16; ++bit) {
    EXPECT_EQ(falls_through("field_event_branch_unless_bit", {O::bit(9, bit)}, 5),
              bit == 0 || bit == 15)
        << bit;
  }
}

// The number is reduced modulo 32 first: 35 becomes 3 and 47 becomes 15, and both find their bit.
// 16, 20 and 31 stay past the halfword's 16 bits and read as clear even when it is 0xFFFF.
TEST_F(Branches, GameFlagsNumberModuloThirtyTwoAndPast15NeverSet) {
  struct Case {
    u16 joined;
    u8 n;
    bool set;
  };
  const Case cases[] = {{0x0008, 3, true},   {0x0008, 35, true},  {0xFFF7, 3, false},
                        {0xFFFF, 20, false}, {0xFFFF, 16, false}, {0xFFFF, 31, false},
                        {0x8000, 15, true},  {0x8000, 47, true}};
  for (const auto& c : cases) {
    set_half(kGameData + L::kGameDataJoined, c.joined);
    EXPECT_EQ(falls_through("field_event_branch_unless_game_flag", {O::byte(c.n)}, 4), c.set)
        << c.joined << ' ' << int(c.n);
  }
}

}  // namespace
}  // namespace field_script_test
