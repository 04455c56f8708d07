#pragma once

// The enemy AI script assembler: one instruction a line (or between semicolons), a mnemonic
// and its operands, `#` to the line's end a comment, `name:` a label on the rule that follows.
// Every opcode row and condition has one mnemonic; operands are whole numbers (decimal or
// 0x hex) each as wide as its place in the instruction: a byte, or a 16-bit immediate that
// fills the instruction's last two bytes low byte first. `entry op a b c` writes an
// instruction without a row of its own (0, 110, 111, 117 to 127), which becomes an entry of
// type 0x80. Nothing is added: a script's last rule must be followed by `always` before `end`
// if it may be skipped, since a skipped body runs on over end bytes.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qel_testkit::battle {

struct AiScript {
  std::vector<std::uint8_t> bytes;
  std::map<std::string, std::uint32_t> labels;  // a rule's byte offset from the start
};

inline constexpr std::size_t kMostAiScriptBytes = 4096;

// Refuses an unknown mnemonic, a wrong operand count, an operand too wide for its place, a
// label used twice or not standing on a rule, and a script past kMostAiScriptBytes, each by
// line number.
std::expected<AiScript, std::string> assemble_ai_script(std::string_view text);

// The mnemonic of an opcode with a row or a condition, or empty.
std::string_view ai_mnemonic(std::uint8_t op);

}  // namespace qel_testkit::battle
