#pragma once

// Battle sprite scripts for tests: the battle interpreter's command lengths (the sprite kit's
// table, with the opcodes only the battle handles given their operand bytes), and an assembler
// of frame commands, opcodes, jumps to labels, data blocks found from an operand and embedded
// records, placed at a console address.

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <string>
#include <vector>

#include "qel_core/memory/memory.h"

namespace qel_testkit::battle {

// One opcode's whole length in the battle's table.
std::uint8_t sprite_command_length(std::uint8_t opcode);
// Writes the table at the sprite machine's command-length address.
std::expected<void, std::string> install_sprite_command_lengths(
    qel_core::memory::GameMemory& memory);

class SpriteScript {
 public:
  using Label = std::size_t;

  explicit SpriteScript(std::uint32_t base) : base_(base) {}

  // A frame command (below 0x80).
  SpriteScript& frame(std::uint8_t command);
  // An opcode with its operand bytes; their count must match the opcode's length.
  SpriteScript& op(std::uint8_t opcode, std::initializer_list<std::uint8_t> operands = {});
  // An opcode whose operands at `at` (from 1) hold the offset from the opcode to `target`;
  // `before` and `after` are the operand bytes around the offset.
  SpriteScript& jump(std::uint8_t opcode, Label target,
                     std::initializer_list<std::uint8_t> before = {},
                     std::initializer_list<std::uint8_t> after = {});
  // An opcode whose first two operands hold the offset from the first operand to `block`.
  SpriteScript& data(std::uint8_t opcode, Label block);
  // 0xF3 with the 24-bit offset from its first operand to `block`, or 0 to detach.
  SpriteScript& model(Label block);
  SpriteScript& detach_model();
  // Raw bytes (records embedded after the code).
  SpriteScript& bytes(std::initializer_list<std::uint8_t> values);
  SpriteScript& bytes(const std::vector<std::uint8_t>& values);

  Label label();                     // a label not placed yet
  SpriteScript& place(Label label);  // the label names the next byte
  std::uint32_t address(Label label) const;
  std::uint32_t here() const { return base_ + static_cast<std::uint32_t>(code_.size()); }

  // The bytes with every offset filled in; an error for an unplaced label, a length that does
  // not match the table or an offset beyond its field.
  std::expected<std::vector<std::uint8_t>, std::string> assemble() const;
  std::expected<void, std::string> write(qel_core::memory::GameMemory& memory) const;

 private:
  struct Fixup {
    std::size_t at;    // first byte of the offset field
    std::size_t from;  // the byte the offset counts from
    Label target;
    unsigned width;  // 2 or 3 bytes
  };
  std::uint32_t base_;
  std::vector<std::uint8_t> code_;
  std::vector<std::int64_t> labels_;
  std::vector<Fixup> fixups_;
  std::string error_;
};

}  // namespace qel_testkit::battle
