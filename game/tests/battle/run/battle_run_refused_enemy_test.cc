// The booted battle from an enemy data file whose second enemy's AI header names a main script
// past the file's end: the set-up refuses that enemy with a line in the debug log, its
// position stays empty, and the party fights the first to the results.
#include <algorithm>

#include "battle_run.h"

namespace battle_run {
namespace battle_run_refused_enemy_test {
namespace {

constexpr std::uint8_t kShatter = 1;
constexpr u32 kWisp = 3, kShade = 4;
constexpr u32 kEnemyDataFile = 1;  // battle 0's, file 2 of the enemy directory
constexpr std::uint8_t kFar[] = {0xFE, 0xFF};
constexpr u32 kRefusedLine = 0xEF5C0006;  // the set-up's debug-log line for a refused enemy

TEST(BattleRefusedEnemy, TheFormationFightsOnWithoutTheEnemyWhoseAiLiesPastItsFile) {
  BattleRun run;
  run.patch_disc = [](bk::BattleDisc& disc) {
    for (auto& [directory, files] : disc.directories) {
      if (directory != bk::kEnemyDirectory || files.size() <= kEnemyDataFile) continue;
      // Enemy 1's AI header, from its offset at byte 2; its first word the main script's offset.
      Bytes& data = files[kEnemyDataFile];
      const std::size_t header = data[2] | data[3] << 8;
      std::copy(std::begin(kFar), std::end(kFar), data.begin() + header);
    }
  };
  auto started = run.start(QEL_BATTLE_RUN_TWO_ENEMIES_DESCRIPTION, kShatter);
  ASSERT_TRUE(started) << started.error();
  BattleSteps steps = run.steps();
  ASSERT_TRUE(steps.run_to_ring());
  const bk::TurnQueue q = steps.queue();
  EXPECT_EQ(q.present[kWisp], 1);
  EXPECT_EQ(q.present[kShade], 0);
  EXPECT_EQ(steps.hp(kWisp), 40u);
  const auto& log = run.runtime().services().debug_log;
  EXPECT_EQ(std::count(log.begin(), log.end(), "break " + std::to_string(kRefusedLine)), 1);
  auto struck = steps.strike_until_the_enemies_fall(20);
  ASSERT_TRUE(struck) << struck.error();
  auto results = steps.run_to_results();
  ASSERT_TRUE(results) << results.error();
  EXPECT_EQ(run.byte(bk::kOutcome), 1);
  const auto area = bk::get<bk::BattleArea>(run.runtime().memory(), bk::kArea);
  ASSERT_TRUE(area);
  EXPECT_EQ(area->work.experience, 30u) << "the wisp's alone";
}

}  // namespace
}  // namespace battle_run_refused_enemy_test
}  // namespace battle_run
