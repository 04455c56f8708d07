/*
 * Checks the path from a named game action to the pad bits it presses, with a button assignment in
 * between. An action goes through a role, the role is looked up among eight assignment bytes, and
 * the position where it is found gives the bit; the directions, Start and Select bypass that
 * lookup. Bytes that are not accepted, or that cannot be read from memory in full, give the
 * default assignment. The last tests cover the text side, where names and JSON become actions or
 * error messages.
 */
#include "qel_core/readers/action.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "qel_testkit/window_memory.h"

namespace qel_core::action {
namespace {

using A = GameAction;
using Bytes = std::array<std::uint8_t, 8>;

// The position is the button and the value is the role: position 0 is 0x2000 and position 1 is
// 0x4000. Role 0 sits at position 1 here, so Confirm presses 0x4000, while role 1 at position 0
// makes Cancel and Run press 0x2000.
constexpr Bytes kDefault{1, 0, 3, 2, 4, 5, 6, 7};

TEST(GameAction, EachActionPressesItsButtonUnderTheDefaultAssignment) {
  const std::vector<std::pair<A, std::uint16_t>> pressed = {
      {A::Up, 0x0010},         {A::Down, 0x0040},         {A::Left, 0x0080},
      {A::Right, 0x0020},      {A::Confirm, 0x4000},      {A::Cancel, 0x2000},
      {A::Run, 0x2000},        {A::Jump, 0x1000},         {A::Menu, 0x8000},
      {A::CameraLeft, 0x0400}, {A::CameraRight, 0x0800},  {A::Start, 0x0008},
      {A::Select, 0x0001},     {A::L2, 0x0100},           {A::R2, 0x0200},
      {A::AttackWeak, 0x1000}, {A::AttackStrong, 0x8000}, {A::AttackFierce, 0x4000},
      {A::AttackEnd, 0x2000},
  };
  // Ties the table to the list of names, so an action added there without a row here stops the
  // test.
  ASSERT_EQ(pressed.size(), kActionNames.size());
  for (const auto& [action, bit] : pressed) {
    EXPECT_EQ(button(action), bit) << name(action);
    EXPECT_EQ(button_with(action, Assignment::from_bytes(kDefault)), bit) << name(action);
  }
}

TEST(Assignment, OnlyAPermutationOtherThanTheIdentityStands) {
  struct Case {
    std::string what;
    Bytes bytes;
    Bytes roles;
  };
  // A refused array is replaced whole, not mended byte by byte: {8, 1, 3, 2, 4, 5, 6, 0} has seven
  // usable roles, yet none of its layout survives.
  const std::vector<Case> cases = {
      {"identity reads as the default", {0, 1, 2, 3, 4, 5, 6, 7}, kDefault},
      {"the default itself", kDefault, kDefault},
      {"a permutation stands", {0, 1, 3, 2, 4, 5, 6, 7}, {0, 1, 3, 2, 4, 5, 6, 7}},
      {"a repeated role", {0, 0, 3, 2, 4, 5, 6, 7}, kDefault},
      {"a role of 8", {8, 1, 3, 2, 4, 5, 6, 0}, kDefault},
      {"a role of 255", {1, 0, 3, 2, 4, 5, 6, 255}, kDefault},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Assignment::from_bytes(k.bytes).roles, k.roles) << k.what;
  }
}

TEST(Assignment, ButtonsFollowTheRolesAndFixedButtonsNeverMove) {
  const Assignment swapped = Assignment::from_bytes({0, 1, 3, 2, 4, 5, 6, 7});
  EXPECT_EQ(button_with(A::Confirm, swapped), 0x2000);
  EXPECT_EQ(button_with(A::Cancel, swapped), 0x4000);
  EXPECT_EQ(button_with(A::Run, swapped), 0x4000);
  EXPECT_EQ(button_with(A::AttackEnd, swapped), 0x4000);
  // Positions 4 to 7 are reversed. Role 4 now sits at position 7, so CameraLeft moves from 0x0400
  // to 0x0200, and role 7 at position 4 gives R2 0x0400.
  const Assignment shoulders = Assignment::from_bytes({1, 0, 3, 2, 7, 6, 5, 4});
  EXPECT_EQ(button_with(A::CameraLeft, shoulders), 0x0200);
  EXPECT_EQ(button_with(A::R2, shoulders), 0x0400);
  for (const A fixed : {A::Up, A::Down, A::Left, A::Right, A::Start, A::Select}) {
    EXPECT_EQ(button_with(fixed, swapped), button(fixed)) << name(fixed);
    EXPECT_EQ(button_with(fixed, shoulders), button(fixed)) << name(fixed);
  }
  // A hand-made assignment without role 0 presses the default's button for it.
  Assignment lacking;
  lacking.roles = {1, 1, 3, 2, 4, 5, 6, 7};
  EXPECT_EQ(button_with(A::Confirm, lacking), 0x4000);
}

TEST(Assignment, WordsOfSeveralActions) {
  constexpr std::array<A, 4> kDirections{A::Up, A::Down, A::Left, A::Right};
  EXPECT_EQ(buttons(kDirections), 0x00F0);
  EXPECT_EQ(buttons_with({}, Assignment{}), 0);
  // Bits are combined with OR, so the repeated Confirm counts once: 0x2000 | 0x0010 = 0x2010,
  // where adding would give 0x4010.
  const std::vector<A> held = {A::Confirm, A::Up, A::Confirm};
  EXPECT_EQ(buttons_with(held, Assignment::from_bytes({0, 1, 3, 2, 4, 5, 6, 7})), 0x2010);
}

TEST(Assignment, TheGameKeepsItsAssignmentInMemory) {
  constexpr std::uint32_t kFrom = 0x80050000;
  const Bytes swapped{0, 1, 3, 2, 4, 5, 6, 7};
  qel_testkit::WindowMemory reaching(kFrom, 0x240);
  reaching.put(kPadButtonAssignment, swapped);
  EXPECT_EQ(game_assignment(reaching).roles, swapped);
  // One byte shorter, the window holds seven of the eight roles. A partial read is not used, so
  // the result is the default.
  qel_testkit::WindowMemory short_of_it(kFrom, 0x23F);
  short_of_it.put(kPadButtonAssignment, std::span(swapped).first(7));
  EXPECT_EQ(game_assignment(short_of_it), Assignment{});
}

TEST(ActionsOf, ReadsNamesInOrderWithTheirErrors) {
  const std::string all =
      "Up, Down, Left, Right, Confirm, Cancel, Run, Jump, Menu, CameraLeft, CameraRight, Start, "
      "Select, L2, R2, AttackWeak, AttackStrong, AttackFierce, AttackEnd";
  struct Case {
    std::string what;
    json::Value value;
    std::expected<std::vector<A>, std::string> read;
  };
  const std::vector<Case> cases = {
      {"repeats kept", json::Value::array({"Confirm", "Confirm"}),
       std::vector{A::Confirm, A::Confirm}},
      {"order kept", json::Value::array({"AttackEnd", "Up"}), std::vector{A::AttackEnd, A::Up}},
      {"empty", json::Value::array(), std::vector<A>{}},
      {"a bare string", "Confirm", std::unexpected("actions must be a list of names")},
      {"a number", json::Value::array({1}), std::unexpected("action names are strings")},
      {"case counts", json::Value::array({"Up", "confirm"}),
       std::unexpected("unknown action confirm (actions: " + all + ")")},
  };
  for (const Case& k : cases) EXPECT_EQ(actions_of(k.value), k.read) << k.what;
}

TEST(GameActionJson, NamesAndTheNamedVariantForm) {
  EXPECT_EQ(json::write_compact(to_json(A::AttackFierce)), R"("AttackFierce")");
  for (const char* text : {R"("CameraLeft")", R"({"CameraLeft": null})"}) {
    const auto document = json::parse(text);
    ASSERT_TRUE(document);
    EXPECT_EQ(read_action(document->root()), A::CameraLeft) << text;
  }
  const auto lower = json::parse(R"("up")");
  ASSERT_TRUE(lower);
  const auto refused = read_action(lower->root());
  ASSERT_FALSE(refused);
  // Only the start of the message is compared, which leaves the rest of the list of names free to
  // change.
  EXPECT_TRUE(refused.error().message().starts_with("unknown variant `up`, expected one of `Up`"))
      << refused.error().message();
}

}  // namespace
}  // namespace qel_core::action
