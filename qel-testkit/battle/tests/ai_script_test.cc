/*
 * Checks the assembler that turns script text into four-byte rules, an opcode followed by three
 * operand bytes. The tests sweep the opcodes, compare operands and labels with expected bytes and
 * offsets, match refusals to their messages, and finally send scripts through a battle
 * description.
 */
#include "qel_testkit/battle/ai_script.h"

#include <gtest/gtest.h>

#include "qel_testkit/battle/battle_description.h"

namespace qel_testkit::battle {
namespace ai_script_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every opcode row and condition has one mnemonic that assembles to it with one operand count;
// the opcodes without a row have none.
TEST(AiScript, EveryRowAndConditionHasItsMnemonic) {
  for (unsigned op = 0; op < 256; ++op) {
    // These ranges hold 109 + 5 + 28 + 2 = 144 opcodes; the other 112 must give an empty name.
    const bool has_row = (op >= 1 && op <= 109) || (op >= 112 && op <= 116) ||
                         (op >= 0x80 && op <= 0x9B) || op == 0xFD || op == 0xFF;
    const std::string name(ai_mnemonic(static_cast<std::uint8_t>(op)));
    EXPECT_EQ(!name.empty(), has_row) << op;
    if (name.empty()) continue;
    int forms = 0;
    std::string text = name;
    // Each round appends one more operand, so the name is tried with none to three. Exactly one
    // count may assemble, which leaves forms at 1.
    for (int operands = 0; operands <= 3; ++operands, text += " 1") {
      const auto s = assemble_ai_script(text);
      if (!s) continue;
      ++forms;
      ASSERT_EQ(s->bytes.size(), 4u) << name;
      EXPECT_EQ(s->bytes[0], op) << name;
    }
    EXPECT_EQ(forms, 1) << name;
  }
}

TEST(AiScript, OperandsFillTheirPlaces) {
  struct Case {
    const char* text;
    Bytes bytes;
  };
  // Wide operands are stored low byte first: 10000 is 0x2710 and becomes 0x10, 0x27. Places
  // without an operand are zero, commas may part operands, and a semicolon ends a rule as a line
  // break does.
  const Case cases[] = {
      {"set_half 2 0x1234", {5, 2, 0x34, 0x12}},
      {"set_exp_reward 10000", {57, 0x10, 0x27, 0}},
      {"div_halves 2, 3, 2", {35, 2, 3, 2}},
      {"mul_byte 1 200", {10, 1, 200, 0}},
      {"if_half_ge 1 0x0301 # a comment", {0x86, 1, 0x01, 0x03}},
      {"entry 117 1 2 3", {117, 1, 2, 3}},
      {"always; end", {0x80, 0, 0, 0, 0xFF, 0, 0, 0}},
      {"\n\n# nothing but comments\n", {}},
  };
  for (const Case& c : cases) {
    const auto s = assemble_ai_script(c.text);
    ASSERT_TRUE(s) << c.text << ": " << s.error();
    EXPECT_EQ(s->bytes, c.bytes) << c.text;
  }
}

TEST(AiScript, LabelsNameRules) {
  const auto s = assemble_ai_script(
      "get_own_bit 1\nfirst: if_byte_eq 1 5\nset_byte 2 1\nsecond:\nany_of\nalways\nend");
  ASSERT_TRUE(s) << s.error();
  // A label's value is a byte offset, not a rule number: one rule precedes "first" and three
  // precede "second", giving 4 and 12.
  EXPECT_EQ(s->labels.at("first"), 4u);
  EXPECT_EQ(s->labels.at("second"), 12u);
}

TEST(AiScript, MistakesAreRefusedByLine) {
  struct Case {
    const char* text;
    const char* says;
  };
  // Blank lines count towards the line number, as the last case shows.
  const Case cases[] = {
      {"always\njump 3", "line 2: no mnemonic \"jump\""},
      {"set_byte 1", "line 1: \"set_byte\" takes 2 operands"},
      {"set_byte 1 256", "line 1: operand 2 of \"set_byte\" is no number up to 255"},
      {"set_half 1 65536", "operand 2 of \"set_half\" is no number up to 65535"},
      {"set_byte 1 x", "operand 2"},
      {"entry 5 1 2 3", "\"entry\" takes an opcode without a row"},
      {"a: set_byte 1 2", "line 1: a label stands on no rule's first condition"},
      {"always\na: always\na: always", "line 3: the label \"a\" is used twice"},
      {"always\n\nlast:", "line 3: a label stands on no rule's first condition"},
  };
  for (const Case& c : cases) {
    const auto s = assemble_ai_script(c.text);
    ASSERT_FALSE(s) << c.text;
    EXPECT_NE(s.error().find(c.says), std::string::npos) << c.text << ": " << s.error();
  }
  std::string longest;
  // This fills the limit exactly, so a single further rule must be refused.
  for (std::size_t k = 0; k < kMostAiScriptBytes / 4; ++k) longest += "always;";
  EXPECT_TRUE(assemble_ai_script(longest));
  EXPECT_FALSE(assemble_ai_script(longest + "end"));
}

TEST(AiScript, DescriptionsTakeScriptsAsLines) {
  const auto b = read_battle_description(R"({"enemies": [
      {"script": ["get_own_bit 1", "always", "end"], "turn": ["set_byte 1 2", "end"],
       "reaction": "B0"}]})");
  ASSERT_TRUE(b) << b.error();
  // A list of lines is assembled, while a plain string, as for the reaction, is read as hex bytes.
  EXPECT_EQ(b->enemies[0].ai.script, (Bytes{100, 1, 0, 0, 0x80, 0, 0, 0, 0xFF, 0, 0, 0}));
  EXPECT_EQ(b->enemies[0].ai.turn, (Bytes{4, 1, 2, 0, 0xFF, 0, 0, 0}));
  EXPECT_EQ(b->enemies[0].ai.reaction, Bytes{0xB0});
  const auto bad = read_battle_description(R"({"enemies": [{"script": ["jump"]}]})");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().find("\"script\": line 1: no mnemonic"), std::string::npos) << bad.error();
}

}  // namespace
}  // namespace ai_script_test
}  // namespace qel_testkit::battle
