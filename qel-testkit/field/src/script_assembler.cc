/*
 * Assembles field script bytecode from routine names, typed operands and labels. Calls to op, raw
 * and label append to one buffer, and label operands leave a zero halfword and a fixup behind, so
 * a jump may name a label bound later. The first error is kept while the chained calls go on, and
 * it comes out when assemble is called. assemble then patches the label positions into a copy,
 * which leaves the assembler free to take more code afterwards.
 */
#include "qel_testkit/field/script_assembler.h"

namespace qel_testkit::field {
namespace {

constexpr std::uint32_t kCodeLimit = 0x10000;  // a pc is 16 bits
constexpr std::int32_t kVariableCount = 1024;
constexpr std::uint32_t kSelectedOperands = 8;

}  // namespace

void ScriptAssembler::fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
}

ScriptAssembler& ScriptAssembler::label(std::string name) {
  // A name bound twice keeps its first position, but the recorded error makes assemble refuse the
  // script anyway.
  if (!labels_.emplace(name, size()).second) fail("label " + name + " is bound twice");
  return *this;
}

ScriptAssembler& ScriptAssembler::raw(std::vector<std::uint8_t> bytes) {
  code_.insert(code_.end(), bytes.begin(), bytes.end());
  return *this;
}

void ScriptAssembler::put_half(std::uint32_t v) {
  code_.push_back(static_cast<std::uint8_t>(v));
  code_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ScriptAssembler::operand(const Operand& o, std::uint32_t offset, std::uint32_t& flags,
                              std::vector<std::uint32_t>& flag_bytes) {
  const auto check = [&](bool ok, const char* what) {
    // A bad value is still written, cut to size, so the code keeps its length; the recorded error
    // stops it from leaving assemble.
    if (!ok) fail(std::string(what) + " out of range: " + std::to_string(o.value));
  };
  switch (o.kind) {
    case Operand::Kind::Byte:
      check(o.value >= 0 && o.value <= 0xFF, "byte");
      code_.push_back(static_cast<std::uint8_t>(o.value));
      return;
    case Operand::Kind::Half:
      check(o.value >= -0x8000 && o.value <= 0xFFFF, "halfword");
      put_half(static_cast<std::uint32_t>(o.value));
      return;
    case Operand::Kind::Variable:
      check(o.value >= 0 && o.value < kVariableCount, "variable");
      // The number is stored doubled. The largest, 1023, becomes 0x7FE, so bit 15 stays clear,
      // while an immediate always has it set: immediate 5 is 0x8005.
      put_half(static_cast<std::uint32_t>(2 * o.value));
      return;
    case Operand::Kind::Immediate:
      check(o.value >= 0 && o.value <= 0x7FFF, "immediate");
      put_half(static_cast<std::uint32_t>(o.value) | 0x8000);
      return;
    case Operand::Kind::Label:
      fixups_.push_back({size(), o.name});
      put_half(0);
      return;
    case Operand::Kind::SelectedImmediate:
    case Operand::Kind::SelectedVariable: {
      // The halfword at offset 1 + 2k is governed by bit 0x80 >> k.
      const std::uint32_t k = (offset - 1) / 2;
      if (offset % 2 == 0 || k >= kSelectedOperands) {
        fail("a selected operand cannot stand at offset " + std::to_string(offset));
      }
      if (o.kind == Operand::Kind::SelectedImmediate) {
        check(o.value >= -0x8000 && o.value <= 0x7FFF, "selected immediate");
        // The remainder keeps the shift below eight even after the position was refused above.
        flags |= 0x80u >> (k % kSelectedOperands);
        put_half(static_cast<std::uint32_t>(o.value));
      } else {
        check(o.value >= 0 && o.value < kVariableCount, "variable");
        put_half(static_cast<std::uint32_t>(2 * o.value));
      }
      return;
    }
    case Operand::Kind::FlagByte:
      flag_bytes.push_back(size());
      code_.push_back(0);
      return;
  }
}

ScriptAssembler& ScriptAssembler::op(std::string_view routine, std::vector<Operand> operands) {
  const auto opcode = overlay_.opcode(routine);
  if (!opcode) {
    fail(opcode.error());
    return *this;
  }
  if (opcode->extended) code_.push_back(overlay_.prefix());
  // Taken after the prefix byte, so operand offsets are the same for plain and extended opcodes.
  const std::uint32_t start = size();
  code_.push_back(opcode->number);
  std::uint32_t flags = 0;
  std::vector<std::uint32_t> flag_bytes;
  for (const auto& o : operands) operand(o, size() - start, flags, flag_bytes);
  // The flag byte can stand before the operands it describes, so it is filled in once all of them
  // have added their bits.
  for (const auto at : flag_bytes) code_[at] = static_cast<std::uint8_t>(flags);
  return *this;
}

std::expected<std::uint16_t, std::string> ScriptAssembler::pc_of(std::string_view name) const {
  const auto it = labels_.find(name);
  if (it == labels_.end()) return std::unexpected("no label " + std::string(name));
  return static_cast<std::uint16_t>(it->second);
}

std::expected<std::vector<std::uint8_t>, std::string> ScriptAssembler::assemble() const {
  if (!error_.empty()) return std::unexpected(error_);
  if (code_.size() > kCodeLimit) return std::unexpected("script code past 65,536 bytes");
  std::vector<std::uint8_t> code = code_;
  for (const auto& f : fixups_) {
    const auto pc = pc_of(f.label);
    if (!pc) return std::unexpected(pc.error());
    // Low byte first: a label at 0x1234 is stored as 34 12. The halfword was reserved by operand,
    // so both positions exist.
    code[f.at] = static_cast<std::uint8_t>(*pc);
    code[f.at + 1] = static_cast<std::uint8_t>(*pc >> 8);
  }
  return code;
}

}  // namespace qel_testkit::field
