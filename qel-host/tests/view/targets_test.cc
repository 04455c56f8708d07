// The driver's menu targets as the player input points at them.

#include <gtest/gtest.h>

#include "qel_host/view.h"

namespace qel_host::view {
namespace {

using qel_core::action::GameAction;

TEST(GameTargets, AnswerAsTheMenuTargetsTheyHold) {
  qel_core::menu::Targets targets;
  targets.kind = qel_core::menu::Kind::BattleRing;
  targets.entries.push_back({.rect = {10, 10, 20, 10}, .press = GameAction::Confirm});
  targets.entries.push_back({.rect = {10, 30, 20, 10},
                             .select = GameAction::Down,
                             .press = GameAction::Menu,
                             .twice = true});
  targets.selected = 0;
  targets.confirm = false;
  // The checks go through the MenuTargets reference, so they exercise the interface and not the
  // concrete type.
  const GameTargets held(targets);
  const MenuTargets& pointed = held;
  // The point (15, 35) falls in the second rect, which spans x 10 to 30 and y 30 to 40, so index 1
  // answers; (0, 0) lies in neither.
  EXPECT_EQ(pointed.at(15, 35), 1u);
  EXPECT_EQ(pointed.at(0, 0), std::nullopt);
  EXPECT_EQ(pointed.step_toward(1), targets.step_toward(1));
  EXPECT_EQ(pointed.selected(), 0u);
  EXPECT_FALSE(pointed.confirm());
  EXPECT_EQ(pointed.what(), "battle_ring");
  const auto second = pointed.entry(1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->press, GameAction::Menu);
  EXPECT_TRUE(second->twice);
  // Two entries are held, so index 2 is one past the end and gives nullopt.
  EXPECT_EQ(pointed.entry(2), std::nullopt);
}

}  // namespace
}  // namespace qel_host::view
