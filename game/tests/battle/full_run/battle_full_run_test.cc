// The booted battle with all eleven slots taken (three members, eight enemies in two groups of
// four): each combatant in its slot with its sprite and task, hit points, group and place in the
// group; the first member's strike through the attack page plays its walk on and strike on an
// enemy with the HUD up, and the damage lands on that enemy alone.
#include "battle_full_run.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>

namespace battle_full_run {
namespace {

constexpr u32 kEnemyHp = 400;

class BattleFullRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = full.start(QEL_BATTLE_FULL_RUN_DESCRIPTION);
    ASSERT_TRUE(started) << started.error();
  }
  std::uint8_t actor() {
    const u32 turn_state = full.run.word(bk::kTurnState);
    return turn_state != 0 ? full.run.byte(turn_state + offsetof(bk::TurnState, actorSlot)) : 0xFF;
  }
  FullRun full;
};

TEST_F(BattleFullRunTest, EveryCombatantStandsInItsSlotWithItsSprite) {
  auto ring = full.steps.run_to_ring();
  ASSERT_TRUE(ring) << ring.error();
  const auto area = full.area();
  ASSERT_TRUE(area) << area.error();
  const bk::TurnQueue q = full.steps.queue();
  const struct {
    u32 slot;
    std::uint8_t number, group, member;
    u32 hp;
  } cast[] = {{0, 0, 0, 0, 300},      {1, 1, 0, 1, 250},      {2, 2, 0, 2, 280},
              {3, 0, 0, 0, kEnemyHp}, {4, 0, 0, 1, kEnemyHp}, {5, 0, 0, 2, kEnemyHp},
              {6, 0, 0, 3, kEnemyHp}, {7, 0, 1, 0, kEnemyHp}, {8, 0, 1, 1, kEnemyHp},
              {9, 0, 1, 2, kEnemyHp}, {10, 0, 1, 3, kEnemyHp}};
  for (const auto& c : cast) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(q.present[c.slot], 1);
    EXPECT_EQ(area->slots[c.slot].field2, c.number);
    EXPECT_EQ(area->slots[c.slot].group, c.group);
    EXPECT_EQ(area->slots[c.slot].member, c.member);
    EXPECT_EQ(area->slots[c.slot].hidden, 0);
    EXPECT_EQ(full.steps.hp(c.slot), c.hp);
    EXPECT_NE(area->sprites[c.slot], 0u);
    EXPECT_NE(area->tasks[c.slot], 0u);
  }
  // Character 2 is the fastest: its turn waits at the ring.
  EXPECT_EQ(actor(), 2);
  EXPECT_TRUE(full.hud_up());
}

// The strike's events: the walk on and the strike, both the member's on one enemy; while they
// play the HUD stays up, and once the member is home that enemy alone has lost the strike's
// damage.
TEST_F(BattleFullRunTest, TheStrikePlaysWithTheHudUpAndHurtsItsTargetAlone) {
  auto struck = full.strike_from_ring();
  ASSERT_TRUE(struck) << struck.error();
  const auto area = full.area();
  ASSERT_TRUE(area) << area.error();
  EXPECT_EQ(area->events[0].type, kWalkOn);
  EXPECT_EQ(area->events[1].type, 0);
  const u32 mask = area->events[1].targetMask;
  ASSERT_EQ(std::popcount(mask), 1);
  const u32 target = static_cast<u32>(std::countr_zero(mask));
  ASSERT_GE(target, kMembers);
  ASSERT_LT(target, kSlots);
  for (int e = 0; e < 2; ++e) {
    EXPECT_EQ(area->events[e].actor, 2);
    EXPECT_EQ(area->events[e].targetMask, mask);
  }
  for (int n = 0; n < kPressFrames; ++n) {
    ASSERT_TRUE(full.run.frame());
    ASSERT_TRUE(full.hud_up()) << n;
  }
  auto ended = full.steps.press(kPadCross);
  ASSERT_TRUE(ended) << ended.error();
  for (int n = 0; n < kRingFrameLimit && actor() == 2; ++n) ASSERT_TRUE(full.run.frame());
  const auto after = full.area();
  ASSERT_TRUE(after) << after.error();
  const u32 damage = after->events[1].amounts[target];
  EXPECT_GT(damage, 0u);
  for (u32 s = kMembers; s < kSlots; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(full.steps.hp(s), s == target ? kEnemyHp - damage : kEnemyHp);
  }
}

}  // namespace
}  // namespace battle_full_run
