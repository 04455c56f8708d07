// The booted battle against a wisp that strikes back: its reaction rules are its own main
// script, one attack on the weakest member queued on the party's strike. The strike and the
// counterattack play out inside the member's turn, each with its own results, and the battle
// goes on to its end.
#include "battle_run.h"
#include "battle_run_picture.h"

namespace battle_run {
namespace battle_run_counter_test {
namespace {

using u8 = std::uint8_t;
constexpr std::uint8_t kShatter = 1;
constexpr int kRingFrameLimit = BattleSteps::kRingFrameLimit;
constexpr std::uint8_t kWalkOn = 253, kReturnHome = 254;
constexpr u32 kEnemySlot = 3, kStriker = 1;
constexpr u32 kEnemyHp = 400, kStrikerHp = 250, kOtherHp = 300;
constexpr u32 kMenuTurnSlot = 32;
constexpr u32 kCounterEvent = 2;  // after the walk on and the strike
constexpr int kFramesIntoTheCounter = 6;

class BattleCounterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = run.start(QEL_BATTLE_RUN_COUNTER_DESCRIPTION, kShatter);
    ASSERT_TRUE(started) << started.error();
  }
  u8 actor() {
    const u32 turn_state = run.word(bk::kTurnState);
    return turn_state != 0 ? run.byte(turn_state + offsetof(bk::TurnState, actorSlot)) : 0xFF;
  }
  bk::BattleArea area() {
    return bk::get<bk::BattleArea>(run.runtime().memory(), bk::kArea).value_or(bk::BattleArea{});
  }
  BattleRun run;
  BattleSteps steps = run.steps();
};

// The member's strike is queued with the enemy's damage; the wisp's reaction queues its attack
// on the striker, the weaker member, with the striker's damage; cross closes the queue with the
// walk home. Both results are taken from the hit points they name, and the turn goes on to the
// other member's ring.
TEST_F(BattleCounterTest, TheStrikeAndTheCounterattackPlayInsideTheMembersTurn) {
  ASSERT_TRUE(steps.run_to_ring());
  ASSERT_EQ(actor(), kStriker);
  ASSERT_TRUE(steps.press(BattleSteps::kCircle));
  auto struck = steps.press(BattleSteps::kSquare, BattleSteps::kHeldFrames);
  ASSERT_TRUE(struck) << struck.error();
  EXPECT_EQ(run.word(run.word(bk::kCurrentMenu) + kMenuTurnSlot), kStriker);
  // The menu plays the walk on and the strike, then the wisp's answer: the picture a few frames
  // into it.
  for (int n = 0; n < kRingFrameLimit && run.word(bk::kAreaEventIndex) <= kCounterEvent; ++n) {
    ASSERT_TRUE(run.frame());
  }
  ASSERT_GT(run.word(bk::kAreaEventIndex), kCounterEvent) << "the counterattack never played";
  for (int n = 0; n < kFramesIntoTheCounter; ++n) ASSERT_TRUE(run.frame());
  expect_shown_golden(run, "battle_run_counterattack.png");
  const bk::BattleArea queued = area();
  EXPECT_EQ(queued.events[0].type, kWalkOn);
  const bk::BattleEvent& strike = queued.events[1];
  EXPECT_EQ(strike.type, 0);
  EXPECT_EQ(strike.actor, kStriker);
  EXPECT_EQ(strike.targetMask, 1u << kEnemySlot);
  EXPECT_EQ(strike.codes[kEnemySlot], 0);
  EXPECT_GT(strike.amounts[kEnemySlot], 0u);
  EXPECT_EQ(strike.codes[kStriker], 255) << "the strike hurts only the enemy";
  const bk::BattleEvent& counter = queued.events[kCounterEvent];
  EXPECT_EQ(counter.actor, kEnemySlot);
  EXPECT_EQ(counter.targetMask, 1u << kStriker);
  EXPECT_EQ(counter.codes[kStriker], 0);
  EXPECT_GT(counter.amounts[kStriker], 0u);
  EXPECT_EQ(counter.codes[kEnemySlot], 255) << "the counterattack hurts only the striker";
  auto ended = steps.press(BattleSteps::kCross);
  ASSERT_TRUE(ended) << ended.error();
  const bk::BattleArea closed = area();
  EXPECT_EQ(closed.events[3].type, kReturnHome);
  EXPECT_EQ(closed.events[3].actor, kStriker);
  for (int n = 0; n < kRingFrameLimit && actor() == kStriker; ++n) ASSERT_TRUE(run.frame());
  EXPECT_EQ(actor(), 0);
  ASSERT_TRUE(steps.run_to_ring());
  EXPECT_EQ(run.word(bk::kCurrentMenu), 0u);
  EXPECT_EQ(steps.hp(kEnemySlot), kEnemyHp - strike.amounts[kEnemySlot]);
  EXPECT_EQ(steps.hp(kStriker), kStrikerHp - counter.amounts[kStriker]);
  EXPECT_EQ(steps.hp(0), kOtherHp);
}

// Struck down to its last two hit points, the wisp still answers each strike it survives; the
// strikes fell it and the results wait for the confirm press, the battle won.
TEST_F(BattleCounterTest, TheBattleAgainstTheCounterattackingWispEndsInTheResults) {
  ASSERT_TRUE(steps.run_to_ring());
  ASSERT_TRUE(
      run.runtime().memory().write_u16(bk::combatant_address(kEnemySlot) + BattleSteps::kHp, 2));
  auto struck = steps.strike_until_the_enemies_fall(20);
  ASSERT_TRUE(struck) << struck.error();
  auto results = steps.run_to_results();
  ASSERT_TRUE(results) << results.error();
  EXPECT_EQ(run.byte(bk::kOutcome), 1);
  auto confirmed = steps.confirm_results();
  ASSERT_TRUE(confirmed) << confirmed.error();
  EXPECT_NE(run.runtime().services().mode, kBattle);
}

}  // namespace
}  // namespace battle_run_counter_test
}  // namespace battle_run
