/*
 * Assembles short field scripts and compares them byte for byte with the expected code. Opcode
 * numbers are looked up in the loaded overlay, so the expectations hold wherever a handler lands
 * in the table. Calls on the assembler chain, and both the code and the first fault come out of
 * assemble().
 */
#include "qel_testkit/field/script_assembler.h"

#include <gtest/gtest.h>

namespace qel_testkit::field {
namespace script_assembler_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using O = Operand;

const FieldOverlay& overlay() {
  static const FieldOverlay o = FieldOverlay::load().value();
  return o;
}

// Drops the extended flag, so it suits primary opcodes only; an extended one also needs the prefix
// byte before its number.
std::uint8_t op(const char* routine) { return overlay().opcode(routine).value().number; }

TEST(ScriptAssembler, OperandKindsInTheirEncodings) {
  const std::uint8_t yield = op("field_event_yield");
  struct Case {
    Operand operand;
    Bytes bytes;
  };
  // A variable is written as twice its index, so 1023 becomes 0x07FE. An immediate has bit 15 set,
  // so 0 becomes 0x8000 and 32767 becomes 0xFFFF.
  const Case cases[] = {
      {O::byte(0xAB), {0xAB}},
      {O::half(0x1234), {0x34, 0x12}},
      {O::half(-2), {0xFE, 0xFF}},
      {O::variable(2), {0x04, 0x00}},
      {O::variable(1023), {0xFE, 0x07}},
      {O::immediate(0), {0x00, 0x80}},
      {O::immediate(32767), {0xFF, 0xFF}},
      {O::actor(O::kCurrentActor), {251}},
      {O::actor(O::party_slot(2)), {253}},
      {O::bit(3, 5), {0x65, 0x00}},  // offset 6 << 4 | 5
  };
  for (const auto& c : cases) {
    ScriptAssembler a(overlay());
    // The yield serves as a carrier: the assembler writes whatever operands it is given after the
    // opcode.
    a.op("field_event_yield", {c.operand});
    Bytes expected{yield};
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(a.assemble().value(), expected);
  }
}

TEST(ScriptAssembler, LabelsResolveForwardAndBackToPcs) {
  ScriptAssembler a(overlay());
  // The first jump fills pcs 0 to 2, the yield stands at 3, the second jump at 4 to 6 and the last
  // instruction at 7. A label takes no bytes, and "end" is used before it is bound.
  a.op("field_event_jump", {O::label("end")})
      .label("loop")
      .op("field_event_yield")
      .op("field_event_jump", {O::label("loop")})
      .label("end")
      .op("field_event_end_slot");
  const std::uint8_t jump = op("field_event_jump");
  EXPECT_EQ(a.assemble().value(),
            (Bytes{jump, 7, 0, op("field_event_yield"), jump, 3, 0, op("field_event_end_slot")}));
  EXPECT_EQ(a.pc_of("loop").value(), 3);
}

TEST(ScriptAssembler, ExtendedInstructionsCarryThePrefix) {
  Handler extended;
  for (const auto& h : overlay().handlers()) {
    if (h.opcode.extended) {
      extended = h;
      break;
    }
  }
  // The name stays empty if the loop found no extended handler.
  ASSERT_FALSE(extended.routine.empty());
  ScriptAssembler a(overlay());
  a.op(extended.routine, {O::byte(7)}).label("after");
  EXPECT_EQ(a.assemble().value(), (Bytes{overlay().prefix(), extended.opcode.number, 7}));
  // The prefix counts towards the pc: prefix, number and operand byte make 3.
  EXPECT_EQ(a.pc_of("after").value(), 3);
}

TEST(ScriptAssembler, TheFlagByteMarksSelectedImmediatesByTheirOffsets) {
  ScriptAssembler a(overlay());
  // Offsets 1, 3, 5: immediate, variable, immediate -> 0x80 | 0x20.
  a.op("field_event_yield", {O::selected_immediate(-2), O::selected_variable(4),
                             O::selected_immediate(9), O::flag_byte()});
  // The variable at offset 3 leaves bit 0x40 clear. Selected immediates carry no bit 15 mark, so
  // -2 is plain 0xFFFE.
  EXPECT_EQ(a.assemble().value(),
            (Bytes{op("field_event_yield"), 0xFE, 0xFF, 0x08, 0x00, 0x09, 0x00, 0xA0}));
}

TEST(ScriptAssembler, FaultsAreReportedByAssemble) {
  struct Case {
    std::function<void(ScriptAssembler&)> write;
    std::string error;
  };
  const Case cases[] = {
      {[](auto& a) { a.op("no_such_routine"); },
       "no field script handler is named no_such_routine"},
      {[](auto& a) { a.op("field_event_jump", {O::label("nowhere")}); }, "no label nowhere"},
      {[](auto& a) { a.label("x").label("x"); }, "label x is bound twice"},
      {[](auto& a) { a.op("field_event_yield", {O::byte(256)}); }, "byte out of range: 256"},
      {[](auto& a) { a.op("field_event_yield", {O::immediate(32768)}); },
       "immediate out of range: 32768"},
      {[](auto& a) { a.op("field_event_yield", {O::variable(1024)}); },
       "variable out of range: 1024"},
      {[](auto& a) {
         // The byte fills offset 1, which pushes the selected operand to 2; the flag byte's bits
         // stand for odd offsets.
         a.op("field_event_yield", {O::byte(0), O::selected_immediate(1)});
       },
       "a selected operand cannot stand at offset 2"},
      {[](auto& a) { a.raw(Bytes(0x10001)); }, "script code past 65,536 bytes"},
  };
  // The writing calls return no error, so a fault has to be kept until assemble() reports it. The
  // raw case is 65,537 bytes, one past the limit.
  for (const auto& c : cases) {
    ScriptAssembler a(overlay());
    c.write(a);
    const auto code = a.assemble();
    ASSERT_FALSE(code) << c.error;
    EXPECT_EQ(code.error(), c.error);
  }
}

}  // namespace
}  // namespace script_assembler_test
}  // namespace qel_testkit::field
