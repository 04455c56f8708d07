// Scenes 10, 13 and 16 end to end: the game program booted from a synthetic disc through the
// real runtime, the kernel menu's third line entering the world map through the mode kernel with
// a saved game whose world-map mode word is the scene's; the scene's start builds the kit's scene
// area, its actors play their timeline (scenes 13 and 16 from the kit's cue tables) to the end,
// and its leave sends the game on to the field with the map and mode word the scene chooses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "qel_testkit/golden_picture.h"
#include "tests/worldmap_scene_run_10_13_16.h"

namespace {

using namespace worldmap_scene_run_10_13_16;

constexpr u32 kDirector = 1;
constexpr u32 kHazeQuads = 0x8009D158, kHazeSpreads = 0x8009D148;
constexpr int kLimit = 4000;

// The distinct values a slot's phase took, in order.
struct Phases {
  std::vector<std::int16_t> seen;
  void note(std::int16_t p) {
    if (seen.empty() || seen.back() != p) seen.push_back(p);
  }
};

// The shown picture at host frame `n` of the loop against its golden, when `n` is one of the
// scene's picture frames.
void match_picture(LaterSceneRun& run, int n, std::initializer_list<int> frames) {
  for (const int shown : frames) {
    if (n != shown) continue;
    const std::string name = "worldmap_scene" + std::to_string(run.info().mode) + "_run_" + std::to_string(shown) + ".png";
    const auto matched = qel_testkit::golden::match(run.displayed(), std::filesystem::path(QEL_GOLDEN_DIR) / name,
                                                    ::testing::TempDir());
    EXPECT_TRUE(matched) << matched.error();
  }
}

void leaves_for(LaterSceneRun& run) {
  auto left = run.leave();
  ASSERT_TRUE(left) << left.error();
  EXPECT_EQ(run.half(kMap), run.info().map);
  EXPECT_EQ(run.half(kFlagWord), run.info().mode_word);
  EXPECT_EQ(run.word(kNextSceneChosen), 1u);
  EXPECT_EQ(run.runtime().services().mode, kField);
}

// The rig comes down, bounces, slides and asks the director on; the director runs its phases
// in order to the end; the rig ends waiting with its objects hidden.
TEST(WorldmapLaterSceneRuns, SceneTenLandsTheRigAndEndsInItsFadeOut) {
  LaterSceneRun run(kLanding);
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(run.word(kModeIndex), kLanding);
  Phases director, rig;
  // Descending, the picture whitening at the flash, the hard shake from far out.
  auto played = run.play(kLimit, [&](int n) {
    match_picture(run, n, {200, 688, 1000});
    director.note(static_cast<std::int16_t>(run.half(run.slot(kDirector) + 32)));
    rig.note(static_cast<std::int16_t>(run.half(run.slot(2) + 32)));
  });
  ASSERT_TRUE(played) << played.error();
  EXPECT_EQ(run.word(kLoopResult), 0u);
  EXPECT_EQ(director.seen, (std::vector<std::int16_t>{16, 17, 18, 0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(rig.seen, (std::vector<std::int16_t>{0, 1, 2, 3, 4}));
  leaves_for(run);
}

// The director walks the kit's table to its end code: the camera swoops, shakes steadily, jolts
// and comes to rest; the halo fades to nothing.
TEST(WorldmapLaterSceneRuns, SceneThirteenPlaysItsCueTableToTheEnd) {
  LaterSceneRun run(kHalo);
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(run.word(kModeIndex), kHalo);
  Phases camera;
  // Swooping, the screen white at the flash, the jolt.
  auto played = run.play(kLimit, [&](int n) {
    match_picture(run, n, {120, 310, 450});
    camera.note(static_cast<std::int16_t>(run.half(run.slot(2) + 32)));
  });
  ASSERT_TRUE(played) << played.error();
  EXPECT_EQ(run.word(kLoopResult), 0u);
  EXPECT_EQ(camera.seen, (std::vector<std::int16_t>{1, 2, 3, 0}));
  EXPECT_EQ(run.sword(run.slot(4) + 88), 0);
  // The table's end code is its ninth entry.
  EXPECT_EQ(run.sword(run.slot(kDirector) + 80), 9);
  leaves_for(run);
}

// The haze runs from the first frame; the kit's table grows its spreads to 64 and back; the
// leave gives the haze's blocks back.
TEST(WorldmapLaterSceneRuns, SceneSixteenHazesThePictureAndGivesItsBlocksBack) {
  LaterSceneRun run(kHaze);
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(run.word(kModeIndex), kHaze);
  ASSERT_NE(run.word(kHazeQuads), 0u);
  std::uint16_t widest = 0;
  // The haze's random bands, its spreads grown wide, its sprinkled spreads.
  auto played = run.play(kLimit, [&](int n) {
    match_picture(run, n, {150, 400, 620});
    const u32 spreads = run.word(kHazeSpreads);
    for (u32 i = 0; i < 192; ++i) widest = std::max(widest, run.half(spreads + 2 * i));
  });
  ASSERT_TRUE(played) << played.error();
  EXPECT_EQ(run.word(kLoopResult), 0u);
  EXPECT_EQ(widest, 64);
  leaves_for(run);
  EXPECT_EQ(run.word(kHazeQuads), 0u);
  EXPECT_EQ(run.word(kHazeQuads + 4), 0u);
  EXPECT_EQ(run.word(kHazeSpreads), 0u);
}

}  // namespace
