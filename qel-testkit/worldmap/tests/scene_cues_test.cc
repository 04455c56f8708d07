/*
 * Checks the cue tables of scenes 13 and 16 as they are laid out in memory. SceneCues::runs()
 * gives four runs, states then durations for scene 13 and the same for scene 16, and the tests
 * depend on that order. Code 64 in a states table is what ends a scene.
 */
#include "qel_testkit/worldmap/scene_cues.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qel_testkit::worldmap {
namespace {

std::int16_t state_at(const std::vector<std::uint8_t>& bytes, std::size_t k) {
  return static_cast<std::int16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8);
}

// Each table written whole at its address, the states reaching the end code within their
// entries, and no more entries than the table holds.
TEST(SceneCues, TablesReachTheirEndCodesWithinTheirEntries) {
  const SceneCues cues = scene_cues();
  const auto runs = cues.runs();
  ASSERT_EQ(runs.size(), 4u);
  struct Table {
    std::uint32_t states, durations;
    std::size_t entries;
  };
  const Table tables[] = {
      {SceneCues::kScene13States, SceneCues::kScene13Durations, SceneCues::kScene13Entries},
      {SceneCues::kScene16States, SceneCues::kScene16Durations, SceneCues::kScene16Entries}};
  for (std::size_t t = 0; t < 2; ++t) {
    // Run 2t holds the states and run 2t + 1 the durations of table t, so scene 16 is read from
    // runs 2 and 3.
    const auto& [states, state_bytes] = runs[2 * t];
    const auto& [durations, duration_bytes] = runs[2 * t + 1];
    EXPECT_EQ(states, tables[t].states);
    EXPECT_EQ(durations, tables[t].durations);
    ASSERT_EQ(state_bytes.size(), 2 * tables[t].entries);
    ASSERT_EQ(duration_bytes.size(), 2 * tables[t].entries);
    // The entry count stands for "not found": the loop stops at the first 64, and if there is none
    // the value stays put and the check below fails.
    std::size_t end = tables[t].entries;
    for (std::size_t k = 0; k < tables[t].entries && end == tables[t].entries; ++k) {
      if (state_at(state_bytes, k) == 64) end = k;
    }
    EXPECT_LT(end, tables[t].entries) << "table " << t;
  }
  // The states of scene 16 end where its durations begin.
  EXPECT_EQ(SceneCues::kScene16States + 2 * SceneCues::kScene16Entries,
            SceneCues::kScene16Durations);
  EXPECT_EQ(SceneCues::kScene13States + 2 * SceneCues::kScene13Entries,
            SceneCues::kScene13Durations);
}

TEST(SceneCues, ALongerListIsCutToItsTable) {
  SceneCues cues;
  cues.scene13.assign(12, Cue{2, 3});
  const auto runs = cues.runs();
  // Twelve cues go in and 20 bytes come out, which is ten entries of two bytes.
  EXPECT_EQ(runs[0].second.size(), 20u);
  // A scene left without cues is still written at full length, as 76 zero bytes or 38 entries.
  EXPECT_EQ(runs[2].second, std::vector<std::uint8_t>(76, 0));
}

}  // namespace
}  // namespace qel_testkit::worldmap
