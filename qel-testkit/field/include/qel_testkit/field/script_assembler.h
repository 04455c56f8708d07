#pragma once

// A field script assembler for tests: instructions by handler routine name, their operands in
// the field script's encodings, and labels for jump targets and code addresses. Operand offsets
// count from the instruction's opcode byte (the sub-opcode byte of an extended instruction), as
// the handlers read them.

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "qel_testkit/field/overlay.h"

namespace qel_testkit::field {

struct Operand {
  enum class Kind {
    Byte,
    Half,
    Variable,
    Immediate,
    Label,
    SelectedImmediate,
    SelectedVariable,
    FlagByte
  };

  // A byte (0 to 255) and a halfword (any 16-bit pattern, signed or not).
  static Operand byte(std::int32_t v) { return {Kind::Byte, v}; }
  static Operand half(std::int32_t v) { return {Kind::Half, v}; }
  // A variable reference: variable i (0 to 1,023) as its byte offset 2i. It also serves where
  // an operand is immediate-or-variable.
  static Operand variable(std::int32_t i) { return {Kind::Variable, i}; }
  // An immediate of the immediate-or-variable kind, 0 to 32,767.
  static Operand immediate(std::int32_t v) { return {Kind::Immediate, v}; }
  // An actor byte: an actor index, or one of the names below.
  static Operand actor(std::int32_t b) { return byte(b); }
  static constexpr std::int32_t kCurrentActor = 251;
  static constexpr std::int32_t party_slot(int slot) { return 255 - slot; }
  // A bit reference: bit (0 to 15) of variable i.
  static Operand bit(std::int32_t i, std::int32_t bit) { return half((2 * i) << 4 | bit); }
  // The pc of a label: a jump or call target, or a code address of a table in the script.
  static Operand label(std::string name) { return {Kind::Label, 0, std::move(name)}; }
  // Selected operands: a signed immediate or a variable, told apart by a bit of the
  // instruction's flag byte that the assembler sets from the operand's offset.
  static Operand selected_immediate(std::int32_t v) { return {Kind::SelectedImmediate, v}; }
  static Operand selected_variable(std::int32_t i) { return {Kind::SelectedVariable, i}; }
  // The flag byte of the instruction's selected operands.
  static Operand flag_byte() { return {Kind::FlagByte, 0}; }

  Kind kind;
  std::int32_t value;
  std::string name;
};

class ScriptAssembler {
 public:
  explicit ScriptAssembler(const FieldOverlay& overlay) : overlay_(overlay) {}

  // Binds a label to the pc of the next instruction.
  ScriptAssembler& label(std::string name);
  // One instruction: its opcode (with the prefix when extended), then its operands in order.
  ScriptAssembler& op(std::string_view routine, std::vector<Operand> operands = {});
  // Bytes as they are: data tables, or deliberately broken code.
  ScriptAssembler& raw(std::vector<std::uint8_t> bytes);

  std::uint32_t size() const { return static_cast<std::uint32_t>(code_.size()); }
  // The code with every label resolved, or the first fault found.
  std::expected<std::vector<std::uint8_t>, std::string> assemble() const;
  std::expected<std::uint16_t, std::string> pc_of(std::string_view name) const;

 private:
  struct Fixup {
    std::uint32_t at;
    std::string label;
  };
  void fail(std::string message);
  void put_half(std::uint32_t v);
  void operand(const Operand& o, std::uint32_t offset, std::uint32_t& flags,
               std::vector<std::uint32_t>& flag_bytes);

  const FieldOverlay& overlay_;
  std::vector<std::uint8_t> code_;
  std::map<std::string, std::uint32_t, std::less<>> labels_;
  std::vector<Fixup> fixups_;
  std::string error_;
};

}  // namespace qel_testkit::field
