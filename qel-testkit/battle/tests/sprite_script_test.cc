// The battle kit's sprite scripts: the battle's command lengths over the sprite kit's, and the
// assembler's offsets and refusals.
#include "qel_testkit/battle/sprite_script.h"

#include <gtest/gtest.h>

#include "qel_testkit/sprite/animation_resource.h"

namespace qel_testkit::battle {
namespace {

TEST(BattleSpriteScript, TheBattleOpcodesHaveTheirOperandsAndTheRestTheSpriteKits) {
  struct Case {
    std::uint8_t opcode, length;
  };
  // Lengths count the opcode itself: 0xF8's 4 are the opcode, a two-byte offset and one trailing
  // byte.
  for (const Case c : {Case{0xC2, 2},
                       {0xC3, 3},
                       {0xCA, 3},
                       {0xCB, 3},
                       {0xE3, 3},
                       {0xE8, 3},
                       {0xEC, 3},
                       {0xF3, 4},
                       {0xF8, 4},
                       {0xF9, 3},
                       {0xFB, 4}}) {
    // The cast prints the opcode as a number; a std::uint8_t would stream as a character.
    EXPECT_EQ(sprite_command_length(c.opcode), c.length) << int(c.opcode);
  }
  // Compared with the sprite kit's own function, not literals, so these follow its table if that
  // changes.
  for (const std::uint8_t opcode : {0x80, 0xA4, 0xA7, 0xBE, 0xE1, 0xE4, 0xFA, 0xFF}) {
    EXPECT_EQ(sprite_command_length(opcode), qel_testkit::sprite::command_length(opcode));
  }
}

TEST(BattleSpriteScript, JumpsDataAndModelsHoldTheirOffsets) {
  // The base enters only address(); the assembled offsets are relative and hold no part of it.
  SpriteScript s(0x80021000);
  // Labels exist before they are placed, so a command can refer forward to one.
  const auto top = s.label(), fade = s.label(), model = s.label(), branch = s.label();
  s.place(top).frame(0x3F).jump(0xF8, branch, {}, {0x85}).data(0xCA, fade).model(model);
  s.jump(0xE1, top).jump(0xFB, top, {}, {4});
  s.place(branch).op(0x8E).place(fade).bytes({1, 2, 3, 4, 5}).place(model).bytes({0x41});
  const auto bytes = s.assemble();
  ASSERT_TRUE(bytes) << bytes.error();
  // Jumps count from their opcode, data and model references from the first operand byte, one
  // further on. Offsets are little-endian and signed: the jump at 12 back to 0 stores -12 as F4
  // FF.
  const std::vector<std::uint8_t> expected = {0x3F, 0xF8, 0x12, 0x00, 0x85,  // 1 -> 19
                                              0xCA, 0x0E, 0x00,  // from its operand at 6 to 20
                                              0xF3, 0x10, 0x00, 0x00,  // from 9 to 25
                                              0xE1, 0xF4, 0xFF,        // 12 -> 0
                                              0xFB, 0xF1, 0xFF, 0x04,  // 15 -> 0
                                              0x8E, 1,    2,    3,    4,    5, 0x41};
  EXPECT_EQ(*bytes, expected);
  EXPECT_EQ(s.address(fade), 0x80021000u + 20);
}

TEST(BattleSpriteScript, BadScriptsAreRefused) {
  SpriteScript unplaced(0);
  // The label is made but never placed; the refusal comes from assemble(), not from the call that
  // uses it.
  unplaced.jump(0xE1, unplaced.label());
  EXPECT_FALSE(unplaced.assemble());
  SpriteScript wrong(0);
  wrong.op(0xA4);  // takes one operand
  EXPECT_FALSE(wrong.assemble());
  SpriteScript frame(0);
  // 0x3F passes as a frame above, but 0x80 is already a command's opcode.
  frame.frame(0x80);
  EXPECT_FALSE(frame.assemble());
}

}  // namespace
}  // namespace qel_testkit::battle
