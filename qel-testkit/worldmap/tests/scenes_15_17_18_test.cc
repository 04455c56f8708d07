#include "qel_testkit/worldmap/scenes_15_17_18.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>

#include "qel_core/game_globals.h"

namespace qel_testkit::worldmap {
namespace {

using S = Scenes151718;

// The tables sit between other overlay data: none may run into the next one, and the scripts
// must fit before the data that follows them.
TEST(Scenes151718, NoTableRunsIntoAnother) {
  auto runs = scenes_15_17_18().runs();
  std::sort(runs.begin(), runs.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t k = 0; k + 1 < runs.size(); ++k) {
    EXPECT_LE(runs[k].first + runs[k].second.size(), runs[k + 1].first)
        << std::hex << runs[k].first << " runs into " << runs[k + 1].first;
  }
  constexpr std::uint32_t kDrawModes =
      game_globals::worldmap_object_draw_modes;  // the objects' draw-mode table
  EXPECT_LE(runs.back().first + runs.back().second.size(), kDrawModes);
}

// Each entry's cue sequence ends on the end code and, with the others, uses every state the
// director acts on.
TEST(Scenes151718, TheCueSequencesEndAndUseEveryState) {
  std::set<std::int16_t> used;
  for (const auto& entry : scenes_15_17_18().cues) {
    ASSERT_FALSE(entry.empty());
    EXPECT_EQ(entry.back().state, 64);
    for (const auto& c : entry) used.insert(c.state);
  }
  const std::set<std::int16_t> wanted = {2,  3,  4,  5,  6,  7,  8,  9,  10,
                                         16, 17, 18, 24, 25, 61, 62, 63, 64};
  EXPECT_EQ(used, wanted);
}

}  // namespace
}  // namespace qel_testkit::worldmap
