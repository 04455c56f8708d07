// Variable arithmetic: the two-operand forms, shifts, one-operand forms, swap, random numbers,
// sine, cosine and arctangent, the scaled pair, code-table reads, the gear-model transform and
// the extended bit instructions.
#include "field_script_fixture.h"
#include "qel_testkit/geometry_tables.h"

namespace field_script_test {
namespace {

constexpr u32 kV = 5;  // the variable computed into
constexpr u32 kW = 6;  // a second variable, for operands

class Arithmetic : public FieldScript {
 protected:
  void SetUp() override {
    FieldScript::SetUp();
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
  }
  // The generator's next value by its rule, advancing the host's copy of the seed.
  static s32 next_rand(u32& seed) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<s32>(seed >> 16 & 0x7FFF);
  }
};

TEST_F(Arithmetic, TwoOperandFormsComputeOnTheExtendedValuesAndKeepSixteenBits) {
  struct Case {
    const char* routine;
    u16 variable;
    bool is_unsigned;
    O operand;
    u16 w;  // the operand variable's bits
    u16 stored;
  };
  const Case cases[] = {
      {"field_event_set_variable", 9, false, O::selected_immediate(-3), 0, 0xFFFD},
      {"field_event_set_variable", 9, false, O::selected_variable(kW), 0xABCD, 0xABCD},
      {"field_event_add_variable", 0x7FFF, false, O::selected_immediate(1), 0, 0x8000},
      {"field_event_subtract_variable", 0, false, O::selected_variable(kW), 1, 0xFFFF},
      {"field_event_multiply_variable", 300, false, O::selected_immediate(300), 0, 24464},
      {"field_event_multiply_variable", 0xFFFF, false, O::selected_immediate(3), 0, 0xFFFD},
      {"field_event_divide_variable", static_cast<u16>(-7), false, O::selected_immediate(2), 0,
       static_cast<u16>(-3)},
      {"field_event_divide_variable", static_cast<u16>(-7), false, O::selected_immediate(0), 0,
       static_cast<u16>(-7)},
      {"field_event_divide_variable", 0xFFFF, true, O::selected_immediate(2), 0, 0x7FFF},
      {"field_event_divide_variable", 0xFFFF, false, O::selected_immediate(2), 0, 0},
      {"field_event_divide_variable", 0x8000, false, O::selected_immediate(-1), 0, 0x8000},
      {"field_event_divide_variable", 100, false, O::selected_variable(kW), 0xFFF9, 0xFFF2},
      {"field_event_and_variable", 0xF0F0, false, O::selected_immediate(0x3C3C), 0, 0x3030},
      {"field_event_or_variable", 0xF000, false, O::selected_variable(kW), 0x000F, 0xF00F},
      {"field_event_xor_variable", 0xFFFF, true, O::selected_immediate(-1), 0, 0},
      {"field_event_set_variable_bit", 0, false, O::selected_immediate(3), 0, 0x0008},
      {"field_event_set_variable_bit", 0x1234, false, O::selected_immediate(20), 0, 0x1234},
      {"field_event_set_variable_bit", 0, false, O::selected_immediate(47), 0, 0x8000},
      {"field_event_clear_variable_bit", 0xFFFF, true, O::selected_immediate(0), 0, 0xFFFE},
      {"field_event_clear_variable_bit", 0xFFFF, false, O::selected_immediate(20), 0, 0xFFFF},
  };
  for (const auto& c : cases) {
    set_variable(kV, c.variable);
    set_variable(kW, c.w);
    const u16 after = one(c.routine, {O::variable(kV), c.operand, O::flag_byte()},
                          c.is_unsigned ? std::vector<u32>{kV} : std::vector<u32>{});
    EXPECT_EQ(raw_variable(kV), c.stored) << c.routine << ' ' << c.variable;
    EXPECT_EQ(after, past(c.routine, 6)) << c.routine;
  }
}

TEST_F(Arithmetic, ShiftsCountModuloThirtyTwoAndShiftRightBySignedness) {
  struct Case {
    const char* routine;
    u16 variable;
    bool is_unsigned;
    O count;
    u16 stored;
  };
  const Case cases[] = {
      {"field_event_shift_right_variable", static_cast<u16>(-16), false, O::immediate(2),
       static_cast<u16>(-4)},
      {"field_event_shift_right_variable", 0xFFF0, true, O::immediate(2), 0x3FFC},
      {"field_event_shift_right_variable", 0x8000, false, O::immediate(31), 0xFFFF},
      {"field_event_shift_right_variable", 0x8000, true, O::immediate(33), 0x4000},
      {"field_event_shift_left_variable", 1, false, O::immediate(15), 0x8000},
      {"field_event_shift_left_variable", 3, false, O::variable(kW), 0x000C},  // w = 34
      {"field_event_shift_left_variable", 0xFFFF, false, O::immediate(16), 0},
  };
  for (const auto& c : cases) {
    set_variable(kV, c.variable);
    set_variable(kW, 34);
    const u16 after = one(c.routine, {O::variable(kV), c.count},
                          c.is_unsigned ? std::vector<u32>{kV} : std::vector<u32>{});
    EXPECT_EQ(raw_variable(kV), c.stored) << c.routine << ' ' << c.variable;
    EXPECT_EQ(after, past(c.routine, 5));
  }
}

TEST_F(Arithmetic, OneOperandForms) {
  struct Case {
    const char* routine;
    u16 variable;
    u16 stored;
  };
  const Case cases[] = {
      {"field_event_increment_variable", 0xFFFF, 0},
      {"field_event_decrement_variable", 0, 0xFFFF},
      {"field_event_set_variable_one", 77, 1},
      {"field_event_set_variable_zero", 77, 0},
      {"field_event_store_var0", 77, static_cast<u16>(-5)},
  };
  for (const auto& c : cases) {
    set_variable(0, static_cast<u16>(-5));
    set_variable(kV, c.variable);
    EXPECT_EQ(one(c.routine, {O::variable(kV)}), past(c.routine, 3));
    EXPECT_EQ(raw_variable(kV), c.stored) << c.routine;
    EXPECT_EQ(raw_variable(0), static_cast<u16>(-5));
  }
}

TEST_F(Arithmetic, SetVar0StoresAndRaisesTheBudgetByThirtyTwo) {
  for (const auto& [operand, stored] :
       {std::pair{O::immediate(1234), u16{1234}}, std::pair{O::variable(kW), u16{0xBEEF}}}) {
    auto a = script();
    a.label("code").op("field_event_set_var0", {operand});
    for (int i = 0; i < 40; ++i) a.op("field_event_nop_0f");
    load(a, {{0, 1, "code"}});
    set_variable(kW, 0xBEEF);
    run(0, 0, 1);
    EXPECT_EQ(raw_variable(0), stored);
    // Budget 1 + 32: the instruction and 32 more.
    EXPECT_EQ(pc(0), past("field_event_set_var0", 3) + 32);
  }
}

TEST_F(Arithmetic, SwapReadsBothFirst) {
  set_variable(kV, 7);
  set_variable(kW, static_cast<u16>(-2));
  const u16 swapped = past("field_event_swap_variables", 5);
  EXPECT_EQ(one("field_event_swap_variables", {O::variable(kV), O::variable(kW)}), swapped);
  EXPECT_EQ(raw_variable(kV), static_cast<u16>(-2));
  EXPECT_EQ(raw_variable(kW), 7);
  EXPECT_EQ(one("field_event_swap_variables", {O::variable(kV), O::variable(kV)}), swapped);
  EXPECT_EQ(raw_variable(kV), static_cast<u16>(-2));
}

TEST_F(Arithmetic, RandomNumbersFollowTheSharedGenerator) {
  struct Case {
    const char* routine;
    std::vector<O> operands;
    s32 n;  // the draw maps onto 0 to n; -1 for the plain draw
  };
  const Case cases[] = {
      {"field_event_random_variable", {O::variable(kV)}, -1},
      {"field_event_random_below", {O::variable(kV), O::immediate(0)}, 0},
      {"field_event_random_below", {O::variable(kV), O::immediate(32767)}, 32767},
      {"field_event_random_below", {O::variable(kV), O::variable(kW)}, 9},
  };
  for (const auto& c : cases) {
    for (const u32 start : {0u, 1u, 0x12345678u, 0xFFFFFFFFu}) {
      set(L::kRandSeed, start);
      set_variable(kW, 9);
      u32 seed = start;
      const s32 r = next_rand(seed);
      const u16 after = one(c.routine, c.operands);
      const s32 want = c.n < 0 ? r : (r * (c.n + 1)) >> 15;
      EXPECT_EQ(raw_variable(kV), want) << c.routine << ' ' << c.n << ' ' << start;
      EXPECT_EQ(word(L::kRandSeed), seed);  // one draw
      EXPECT_EQ(after, past(c.routine, c.n < 0 ? 3 : 5));
      if (c.n == 0) {
        EXPECT_EQ(raw_variable(kV), 0);
      }
    }
  }
}

TEST_F(Arithmetic, SineCosineAndArctangentInTheConsoleUnits) {
  namespace T = qel_testkit::geometry_tables;
  struct Case {
    const char* routine;
    O first;
    O second;
    s32 stored;
  };
  const Case cases[] = {
      {"field_event_sine_variable", O::selected_immediate(1024), O::selected_immediate(100), 100},
      {"field_event_cosine_variable", O::selected_immediate(1024), O::selected_immediate(100), 0},
      {"field_event_cosine_variable", O::selected_immediate(0), O::selected_variable(kW), 300},
      {"field_event_sine_variable", O::selected_immediate(512), O::selected_immediate(100),
       100 * T::sine(512) >> 12},
      // The product shifts down arithmetically: toward minus infinity.
      {"field_event_sine_variable", O::selected_immediate(512), O::selected_immediate(-100),
       -100 * T::sine(512) >> 12},
      {"field_event_sine_variable", O::selected_immediate(-1024), O::selected_immediate(100), -100},
      {"field_event_sine_variable", O::selected_variable(kW), O::selected_immediate(4096),
       T::sine(300)},
      {"field_event_atan_variable", O::selected_immediate(1), O::selected_immediate(0), 1024},
      {"field_event_atan_variable", O::selected_immediate(0), O::selected_immediate(-1), 2048},
      {"field_event_atan_variable", O::selected_immediate(-5), O::selected_immediate(0), -1024},
      {"field_event_atan_variable", O::selected_immediate(0), O::selected_immediate(0), 0},
      {"field_event_atan_variable", O::selected_variable(kW), O::selected_immediate(300), 512},
  };
  for (const auto& c : cases) {
    set_variable(kW, 300);
    const u16 after = one(c.routine, {O::variable(kV), c.first, c.second, O::flag_byte()});
    EXPECT_EQ(variable(kV), c.stored) << c.routine;
    EXPECT_EQ(after, past(c.routine, 8));
  }
}

TEST_F(Arithmetic, ScalePairKeepsSixteenFractionBitsAndDividesAsTheConsole) {
  struct Case {
    s32 a, d, m;
    s32 stored;
  };
  const Case cases[] = {
      {300, 4, 3, 225},
      {1000, 3, 1, 333},   // (65,536 / 3 = 21,845) x 1,000 >> 16
      {100, 0, 5, -1},     // (5 << 16) / 0 = -1
      {100, 0, -1, 0},     // (-1 << 16) / 0 = 1
      {-300, 4, 3, -225},  // a from a signed variable
      {7, 1, 32767, 229369 & 0xFFFF},
  };
  for (const auto& c : cases) {
    // The first pair from immediates (or a variable for the negative), the second from
    // variables, with the same values.
    const auto imm = [&](s32 v, u32 var) { return v >= 0 ? O::immediate(v) : O::variable(var); };
    const std::array<std::pair<u32, s32>, 3> vars = {{{20, c.a}, {21, c.d}, {22, c.m}}};
    for (const auto& [n, v] : vars) set_variable(n, static_cast<u16>(v));
    const u16 after = one("field_event_scale_pair",
                          {imm(c.a, 20), O::variable(20), imm(c.d, 21), O::variable(21),
                           imm(c.m, 22), O::variable(22), O::variable(kV), O::variable(kW)});
    EXPECT_EQ(variable(kV), static_cast<std::int16_t>(c.stored)) << c.a << ' ' << c.d << ' ' << c.m;
    EXPECT_EQ(variable(kW), static_cast<std::int16_t>(c.stored));
    EXPECT_EQ(after, past("field_event_scale_pair", 17));
  }
}

TEST_F(Arithmetic, CodeTableReadsWrapWithinTheFirst64KiB) {
  std::vector<u8> table(32);
  for (u32 i = 0; i < table.size(); ++i) table[i] = static_cast<u8>(0xA0 + i);
  struct Case {
    const char* routine;
    u16 base;
    O index;
    u16 stored;
  };
  const Case cases[] = {
      {"field_event_load_code_byte", 4, O::immediate(2), 0xA6},
      {"field_event_load_code_byte", 0xFFF0, O::immediate(0x20), 0xB0},  // 0x10010 -> 0x10
      {"field_event_load_code_byte", 8, O::variable(kW), 0xA7},          // w = -1
      {"field_event_load_code_half", 3, O::immediate(0), 0xA4A3},        // unaligned
      {"field_event_load_code_half", 0xFFFF, O::immediate(0x10), 0xB0AF},
  };
  for (const auto& c : cases) {
    auto a = script();
    a.raw(table).label("code").op(c.routine, {O::half(c.base), O::variable(kV), c.index});
    if (std::string_view(c.routine).ends_with("half")) a.raw({0});
    load(a, {{0, 1, "code"}});
    set_variable(kW, 0xFFFF);
    run(0, 32, 1);
    EXPECT_EQ(raw_variable(kV), c.stored) << c.routine << ' ' << c.base;
    EXPECT_EQ(pc(0), past(c.routine, std::string_view(c.routine).ends_with("half") ? 8 : 7, 32));
  }
}

TEST_F(Arithmetic, TransformVectorGoesThroughTheGearModelNodeMatrix) {
  struct Case {
    O actor;
    O node;
    std::array<s32, 3> stored;
  };
  // The double's node matrix: x' = z + 1,000 + node, y' = y - 200, z' = 30 - x.
  const Case cases[] = {
      {O::selected_immediate(kGearModelActor),
       O::selected_immediate(2),
       {30 + kGearX + 2, 20 + kGearY, kGearZ - 10}},
      {O::selected_variable(kW), O::selected_immediate(0), {30 + kGearX, 20 + kGearY, kGearZ - 10}},
      {O::selected_immediate(1), O::selected_immediate(2), {0, 0, 0}},  // no gear model
  };
  for (const auto& c : cases) {
    set_variable(kW, kGearModelActor);
    set_variable(kV, 20);
    for (u32 n = 12; n < 15; ++n) set_variable(n, 0x5555);
    const u16 after = one("field_event_transform_vector",
                          {c.actor, c.node, O::selected_immediate(10), O::selected_variable(kV),
                           O::selected_immediate(30), O::flag_byte(), O::variable(12),
                           O::variable(13), O::variable(14)});
    EXPECT_EQ(after, past("field_event_transform_vector", 18));
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(variable(12 + i), c.stored[i]) << i;
  }
}

TEST_F(Arithmetic, ExtendedBitInstructionsNameTheVariableByABitReference) {
  struct Case {
    const char* routine;
    O reference;
    u16 before;
    u16 after;
  };
  const Case cases[] = {
      {"field_event_ext_set_variable_bit", O::bit(kV, 15), 0x0001, 0x8001},
      {"field_event_ext_set_variable_bit", O::bit(kV, 0), 0x0001, 0x0001},
      {"field_event_ext_clear_variable_bit", O::bit(kV, 0), 0xFFFF, 0xFFFE},
      // An odd byte offset names the variable below it.
      {"field_event_ext_clear_variable_bit", O::half((2 * kV + 1) << 4 | 3), 0xFFFF, 0xFFF7},
  };
  for (const auto& c : cases) {
    set_variable(kV, c.before);
    EXPECT_EQ(one(c.routine, {c.reference}), past(c.routine, 3));
    EXPECT_EQ(raw_variable(kV), c.after) << c.routine;
  }
}

}  // namespace
}  // namespace field_script_test
