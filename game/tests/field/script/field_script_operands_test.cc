// Operands and variables: the readers relative to the pc, the variables' signedness, and the
// actor byte.
#include "field_script_fixture.h"

namespace field_script_test {
namespace {

class Operands : public FieldScript {
 protected:
  // Code bytes at pc 10 of the current actor 3.
  void code(const std::vector<u8>& bytes, const std::vector<u32>& unsigned_variables = {}) {
    auto a = script();
    a.raw(std::vector<u8>(10, 0)).label("here").raw(bytes);
    load(a, {{0, 0, "here"}}, unsigned_variables);
    make_current(3, 10);
  }
  s32 read(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    return static_cast<s32>(call(entry, a, b, c));
  }
};

TEST_F(Operands, HalfwordsAreLittleEndianAndUnaligned) {
  code({0x00, 0x34, 0x12, 0x00, 0x80});
  EXPECT_EQ(read(kReadU16, 1), 0x1234);
  EXPECT_EQ(read(kReadS16, 3), -32768);
  EXPECT_EQ(read(kReadU16, 3), 0x8000);
  // A code address counts from the code's start, not from the pc.
  EXPECT_EQ(read(kReadCodeHalf, 11), 0x1234);
}

TEST_F(Operands, ImmediateOrVariable) {
  struct Case {
    u16 operand;
    s32 value;
  };
  const Case cases[] = {{0x8000, 0},    {0xFFFF, 32767}, {0x8005, 5},
                        {0x0004, 1234}, {0x0006, -7},    {0x0007, -7}};
  for (const auto& c : cases) {
    code({0, static_cast<u8>(c.operand), static_cast<u8>(c.operand >> 8)});
    set_variable(2, 1234);
    set_variable(3, static_cast<u16>(-7));
    EXPECT_EQ(read(kReadImmOrVar, 1), c.value) << std::hex << c.operand;
  }
}

TEST_F(Operands, VariablesReadWithTheirSignedness) {
  struct Case {
    u32 offset;
    bool variable2_unsigned;
    s32 value;
  };
  const Case cases[] = {{4, false, -1}, {4, true, 65535}, {5, false, -1}, {5, true, 65535}};
  for (const auto& c : cases) {
    code({}, c.variable2_unsigned ? std::vector<u32>{2} : std::vector<u32>{});
    set_variable(2, 0xFFFF);
    EXPECT_EQ(read(kReadVariable, c.offset), c.value) << c.offset;
    EXPECT_EQ(read(kIsVariableUnsigned, c.offset), c.variable2_unsigned ? -1 : 0);
  }
}

TEST_F(Operands, WritesKeepTheLowSixteenBits) {
  code({}, {9});
  call(kWriteVariable, 16, 40000);
  EXPECT_EQ(read(kReadVariable, 16), -25536);
  call(kWriteVariable, 19, 40000);  // odd: variable 9, which is unsigned
  EXPECT_EQ(read(kReadVariable, 18), 40000);
  call(kWriteVariable, 20, 0x12345678);
  EXPECT_EQ(half(L::kEventVariables + 20), 0x5678);
  EXPECT_EQ(half(L::kEventVariables + 22), 0);
}

TEST_F(Operands, OffsetsPastTheVariablesReachTheMemoryBeyondThem) {
  // Their signedness bits come from the words after `unsigned_bits`: the package's actor count
  // (8, so bit 3) for offsets 2,048 to 4,095.
  code({});
  call(kWriteVariable, 0x802, 0xFFFF);
  call(kWriteVariable, 0x806, 0xFFFF);
  EXPECT_EQ(half(L::kEventVariables + 0x802), 0xFFFF);
  EXPECT_EQ(read(kReadVariable, 0x802), -1);
  EXPECT_EQ(read(kReadVariable, 0x806), 65535);
}

TEST_F(Operands, SelectedOperandsTakeTheImmediateOrTheNamedVariableByTheirBit) {
  code({0, 0xFE, 0xFF});
  // Offset 0xFFFE lies past the variables; its signedness bit is bit 31 of the word 4,092 bytes
  // into the package.
  set_half(L::kEventVariables + 0xFFFE, 0x8001);
  for (u32 bit = 1; bit < 0x100; bit <<= 1) {
    set(kPackage + 4092, 0);
    EXPECT_EQ(read(kReadSelected, 1, bit, bit), -2) << bit;
    EXPECT_EQ(read(kReadSelected, 1, 0xFF & ~bit, bit), -32767) << bit;
    set(kPackage + 4092, 0x80000000);
    EXPECT_EQ(read(kReadSelected, 1, 0xFF & ~bit, bit), 0x8001) << bit;
  }
}

TEST_F(Operands, ActorBytes) {
  struct Case {
    u8 byte;
    std::array<u32, 3> party;
    s32 index;
  };
  const Case cases[] = {
      {251, {255, 255, 255}, 3}, {252, {255, 255, 255}, 252}, {253, {1, 2, 255}, 255},
      {253, {1, 2, 6}, 6},       {254, {1, 2, 6}, 2},         {255, {1, 2, 6}, 1},
      {0, {1, 2, 6}, 0},         {250, {1, 2, 6}, 250},
  };
  for (const auto& c : cases) {
    code({0, c.byte});
    for (u32 p = 0; p < 3; ++p) set(L::kModePartyActors + 4 * p, c.party[p]);
    EXPECT_EQ(read(kReadActorIndex, 1), c.index) << int(c.byte);
  }
}

TEST_F(Operands, AnEmptyPartySlotBecomesTheLeader) {
  struct Case {
    u8 byte;
    s32 index;
  };
  for (const auto& c : {Case{254, 4}, Case{253, 5}, Case{9, 9}, Case{251, 3}}) {
    code({0, c.byte});
    set(L::kModePartyActors, 4);
    set(L::kModePartyActors + 4, 255);
    set(L::kModePartyActors + 8, 5);
    EXPECT_EQ(read(kReadActorIndexOrLeader), c.index) << int(c.byte);
  }
}

}  // namespace
}  // namespace field_script_test
