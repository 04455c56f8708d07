/*
 * Assembles battle sprite scripts from chained calls and writes them to game memory. Commands that
 * refer to a label leave zero bytes and record a fixup, so a label can be used before it is
 * placed; assemble fills in the offsets once the whole script is known. Mistakes made while
 * chaining are stored rather than returned, and come out of assemble or write.
 */
#include "qel_testkit/battle/sprite_script.h"

#include <array>

#include "qel_testkit/sprite/animation_resource.h"

namespace qel_testkit::battle {

namespace {
// The operand bytes of the opcodes only the battle interpreter handles; the battle sprite
// commands' opcodes carry the command and one operand byte in this kit.
struct Length {
  // The length counts the opcode as well, so {0xC2, 2} means one operand byte.
  std::uint8_t opcode, length;
};
constexpr Length kBattleLengths[] = {{0xC2, 2}, {0xC3, 3}, {0xCA, 3}, {0xCB, 3},
                                     {0xE3, 3}, {0xE8, 3}, {0xEC, 3}, {0xF3, 4},
                                     {0xF8, 4}, {0xF9, 3}, {0xFB, 4}};
}  // namespace

std::uint8_t sprite_command_length(std::uint8_t opcode) {
  // The battle's own lengths are looked up first and win over the general sprite table.
  for (const Length& l : kBattleLengths)
    if (l.opcode == opcode) return l.length;
  return qel_testkit::sprite::command_length(opcode);
}

std::expected<void, std::string> install_sprite_command_lengths(
    qel_core::memory::GameMemory& memory) {
  std::array<std::uint8_t, 128> table{};
  // Covers opcodes 0x80 to 0xFF, indexed by opcode - 0x80: the length of 0xC2 is in entry 0x42.
  for (unsigned i = 0; i < table.size(); ++i)
    table[i] = sprite_command_length(static_cast<std::uint8_t>(0x80 + i));
  if (auto done = memory.write(qel_testkit::sprite::kCommandLengths, table); !done)
    return std::unexpected(done.error().message());
  return {};
}

SpriteScript& SpriteScript::frame(std::uint8_t command) {
  // The byte is appended even after an error, so the chain goes on; the stored error stops
  // assemble later. A later error replaces an earlier one.
  if (command >= 0x80) error_ = "a frame command lies below 0x80";
  code_.push_back(command);
  return *this;
}

SpriteScript& SpriteScript::op(std::uint8_t opcode, std::initializer_list<std::uint8_t> operands) {
  if (opcode < 0x80 || operands.size() + 1 != sprite_command_length(opcode))
    error_ = "opcode " + std::to_string(opcode) + " takes other operands";
  code_.push_back(opcode);
  code_.insert(code_.end(), operands);
  return *this;
}

SpriteScript& SpriteScript::jump(std::uint8_t opcode, Label target,
                                 std::initializer_list<std::uint8_t> before,
                                 std::initializer_list<std::uint8_t> after) {
  // The 3 stands for the opcode and the two offset bytes between `before` and `after`.
  if (before.size() + after.size() + 3 != sprite_command_length(opcode))
    error_ = "opcode " + std::to_string(opcode) + " takes other operands";
  const std::size_t start = code_.size();
  code_.push_back(opcode);
  code_.insert(code_.end(), before);
  // The field lies after the `before` operands, but its offset is measured from the opcode at
  // `start`.
  fixups_.push_back({code_.size(), start, target, 2});
  code_.push_back(0);
  code_.push_back(0);
  code_.insert(code_.end(), after);
  return *this;
}

SpriteScript& SpriteScript::data(std::uint8_t opcode, Label block) {
  if (sprite_command_length(opcode) != 3) error_ = "a data opcode takes two operands";
  code_.push_back(opcode);
  // Unlike in a jump, the offset is measured from the field itself, one byte after the opcode.
  fixups_.push_back({code_.size(), code_.size(), block, 2});
  code_.push_back(0);
  code_.push_back(0);
  return *this;
}

SpriteScript& SpriteScript::model(Label block) {
  code_.push_back(0xF3);
  // This offset is three bytes wide and also counts from its own field.
  fixups_.push_back({code_.size(), code_.size(), block, 3});
  code_.insert(code_.end(), {0, 0, 0});
  return *this;
}

SpriteScript& SpriteScript::detach_model() { return op(0xF3, {0, 0, 0}); }

SpriteScript& SpriteScript::bytes(std::initializer_list<std::uint8_t> values) {
  code_.insert(code_.end(), values);
  return *this;
}

SpriteScript& SpriteScript::bytes(const std::vector<std::uint8_t>& values) {
  code_.insert(code_.end(), values.begin(), values.end());
  return *this;
}

SpriteScript::Label SpriteScript::label() {
  // -1 means not placed yet; assemble refuses any fixup that still finds it.
  labels_.push_back(-1);
  return labels_.size() - 1;
}

SpriteScript& SpriteScript::place(Label label) {
  if (label >= labels_.size()) {
    error_ = "an unknown label";
    return *this;
  }
  labels_[label] = static_cast<std::int64_t>(code_.size());
  return *this;
}

// Gives 0 for a label that is unknown or not yet placed, so ask after place().
std::uint32_t SpriteScript::address(Label label) const {
  return label < labels_.size() && labels_[label] >= 0
             ? base_ + static_cast<std::uint32_t>(labels_[label])
             : 0;
}

std::expected<std::vector<std::uint8_t>, std::string> SpriteScript::assemble() const {
  if (!error_.empty()) return std::unexpected(error_);
  std::vector<std::uint8_t> out = code_;
  for (const Fixup& f : fixups_) {
    if (f.target >= labels_.size() || labels_[f.target] < 0)
      return std::unexpected("a label is never placed");
    const std::int64_t offset = labels_[f.target] - static_cast<std::int64_t>(f.from);
    // A signed field of two bytes holds -0x8000 to 0x7FFF. A jump at 10 to a label at 4 has offset
    // -6, stored as FA FF.
    const std::int64_t limit = f.width == 2 ? 0x8000 : 0x800000;
    if (offset < -limit || offset >= limit) return std::unexpected("an offset beyond its field");
    for (unsigned k = 0; k < f.width; ++k)
      out[f.at + k] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(offset) >> (8 * k));
  }
  return out;
}

std::expected<void, std::string> SpriteScript::write(qel_core::memory::GameMemory& memory) const {
  // Assembling first means that a faulty script writes nothing to memory.
  auto bytes = assemble();
  if (!bytes) return std::unexpected(bytes.error());
  if (auto done = memory.write(base_, *bytes); !done)
    return std::unexpected(done.error().message());
  return {};
}

}  // namespace qel_testkit::battle
