// Game actions: their pad bits under the game's button assignment, and the list of names the
// commands read.
#include "qel_core/action.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/fakes.h"

namespace qel_core::action {
namespace {

using A = GameAction;

// The cases cover the identity, two valid permutations, a repeated role and a role out of range.
// The refused ones must equal a default-built Assignment as a whole, so no part of the bad bytes
// may survive.
TEST(Assignment, OnlyAPermutationOtherThanTheIdentityStands) {
  const Assignment standard;
  struct Case {
    std::array<std::uint8_t, 8> bytes;
    Assignment expected;
  };
  const std::vector<Case> cases = {
      {{0, 1, 2, 3, 4, 5, 6, 7}, standard},
      {{0, 1, 3, 2, 4, 5, 6, 7}, Assignment{{0, 1, 3, 2, 4, 5, 6, 7}}},
      {{0, 0, 3, 2, 4, 5, 6, 7}, standard},
      {{8, 1, 3, 2, 4, 5, 6, 0}, standard},
      {{7, 6, 5, 4, 3, 2, 1, 0}, Assignment{{7, 6, 5, 4, 3, 2, 1, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Assignment::from_bytes(c.bytes), c.expected);
}

// The three expected columns show where a button comes from. Swapping the first two roles
// exchanges 0x4000 and 0x2000 for Confirm and Cancel, and the attacks tied to them move along,
// while directions, Start and Select stay put.
TEST(Assignment, ActionsFollowTheRolesAndTheFixedButtonsNeverMove) {
  const Assignment standard;
  const Assignment swapped = Assignment::from_bytes({0, 1, 3, 2, 4, 5, 6, 7});
  Assignment partial;
  // Role 0 is found in the first slot, so Confirm gives 0x2000. Cancel finds no slot for its role
  // and falls back to its standard button, also 0x2000.
  partial.roles = {0, 0, 0, 0, 0, 0, 0, 0};  // hand-made: role 1 held nowhere
  struct Case {
    A action;
    std::uint16_t standard;
    std::uint16_t swapped;
    std::uint16_t partial;
  };
  const std::vector<Case> cases = {
      {A::Confirm, 0x4000, 0x2000, 0x2000},    {A::Cancel, 0x2000, 0x4000, 0x2000},
      {A::Run, 0x2000, 0x4000, 0x2000},        {A::AttackEnd, 0x2000, 0x4000, 0x2000},
      {A::Jump, 0x1000, 0x1000, 0x1000},       {A::Menu, 0x8000, 0x8000, 0x8000},
      {A::CameraLeft, 0x0400, 0x0400, 0x0400}, {A::CameraRight, 0x0800, 0x0800, 0x0800},
      {A::L2, 0x0100, 0x0100, 0x0100},         {A::R2, 0x0200, 0x0200, 0x0200},
      {A::Up, 0x0010, 0x0010, 0x0010},         {A::Start, 0x0008, 0x0008, 0x0008},
      {A::Select, 0x0001, 0x0001, 0x0001},     {A::AttackFierce, 0x4000, 0x2000, 0x2000},
  };
  for (const Case& c : cases) {
    // The enum value indexes the name table, so both must keep the same order for the failure text
    // to name the right action.
    const auto name = kActionNames[static_cast<std::size_t>(c.action)];
    EXPECT_EQ(button(c.action), c.standard) << name;
    EXPECT_EQ(button_with(c.action, swapped), c.swapped) << name;
    EXPECT_EQ(button_with(c.action, partial), c.partial) << name;
  }
  const std::array directions{A::Up, A::Down, A::Left, A::Right};
  // Bits combine by OR: 0x0010 for Up and the three other directions make 0x00F0.
  EXPECT_EQ(buttons(directions), 0x00F0);
  EXPECT_EQ(buttons_with({}, swapped), 0);
  const std::vector both{A::Confirm, A::Cancel, A::Confirm};
  // The repeated Confirm adds nothing: 0x4000 | 0x2000 = 0x6000.
  EXPECT_EQ(buttons_with(both, standard), 0x6000);
}

TEST(Assignment, TheGameHoldsItsAssignmentInMemory) {
  runtime::testing::Mapping mapping;
  memory::RawMemory memory = runtime::testing::module_memory(mapping.base());
  // The stored bytes differ from the default, so reading them back cannot pass by accident.
  ASSERT_TRUE(
      memory.write(kPadButtonAssignment, std::vector<std::uint8_t>{0, 1, 3, 2, 4, 5, 6, 7}));
  EXPECT_EQ(game_assignment(memory).roles, (std::array<std::uint8_t, 8>{0, 1, 3, 2, 4, 5, 6, 7}));
  // Memory that ends inside the global leaves the default.
  memory::RawMemory short_memory(mapping.base(), kPadButtonAssignment + 7);
  // The seven bytes within reach still hold the swapped roles, so equality with the default shows
  // that a partial read is dropped entirely.
  EXPECT_EQ(game_assignment(short_memory), Assignment{});
}

TEST(Actions, ANameListReadsInOrderWithRepeats) {
  const auto twice = actions_of(json::Value::array({"Confirm", "Up", "Confirm"}));
  ASSERT_TRUE(twice);
  EXPECT_EQ(*twice, (std::vector{A::Confirm, A::Up, A::Confirm}));
  // An empty list is a valid answer, not an error.
  EXPECT_EQ(actions_of(json::Value::array())->size(), 0u);
  EXPECT_EQ(actions_of("Confirm").error(), "actions must be a list of names");
  EXPECT_EQ(actions_of(json::Value::array({"Up", 1})).error(), "action names are strings");
  // Names are case-sensitive, and the first unknown one is reported; "nope" is never mentioned.
  // The message lists the accepted names, so adding an action changes this text.
  EXPECT_EQ(actions_of(json::Value::array({"confirm", "nope"})).error(),
            "unknown action confirm (actions: Up, Down, Left, Right, Confirm, Cancel, Run, Jump, "
            "Menu, CameraLeft, CameraRight, Start, Select, L2, R2, AttackWeak, AttackStrong, "
            "AttackFierce, AttackEnd)");
}

}  // namespace
}  // namespace qel_core::action
