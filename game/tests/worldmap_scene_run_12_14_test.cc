// Scenes 12 and 14 end to end: the game program booted from a synthetic disc through the real
// runtime, the kernel menu's third line entering the world map through the mode kernel with a
// saved game whose world-map mode word is the scene's; the scene's start builds the kit's scene
// area, its director plays the kit's timeline, and its end leaves for the field with the map and
// mode word the scene chooses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "qel_testkit/golden_picture.h"
#include "tests/worldmap_scene_run_12_14.h"

namespace {

using namespace worldmap_scene_run_12_14;

constexpr u32 kLoopRunning = 0x8009D554, kLoopResult = 0x8009D7CC, kModeIndex = 0x8009C5A8;
constexpr u32 kObjects = 0x8009C620, kObjectBytes = 84, kCameraAngle = 0x8009BD38;
constexpr u32 kNextSceneChosen = 0x8009BBC4, kMap = 0x8006F94E, kFlagWord = 0x8006F954;
constexpr u32 kField = 1, kWorldmap = worldmap_run::kWorldmap;

// Runs the scene's frames until its loop stops; `each` sees every host frame.
template <typename Each>
std::string play(SceneRun& run, Each each) {
  for (int n = 1; n <= kSceneFrameLimit && run.word(kLoopRunning) == 1; ++n) {
    if (auto ran = run.frame(); !ran) return ran.error();
    each(n);
  }
  return run.word(kLoopRunning) == 0 ? "" : "the scene never ended";
}

// The shown picture at host frame `frame` of the loop against its golden.
void expect_golden(SceneRun& run, u32 scene, int frame) {
  const auto matched = qel_testkit::golden::match(
      run.displayed(),
      std::filesystem::path(QEL_GOLDEN_DIR) /
          ("worldmap_scene" + std::to_string(scene) + "_run_" + std::to_string(frame) + ".png"),
      ::testing::TempDir());
  EXPECT_TRUE(matched) << matched.error();
}

// Host frames into the loop whose pictures are matched: scene 12's camera on path 1 behind the
// drifting objects, going on fast after the flash, and on path 2 round the newcomer; scene 14's
// orbit shaking, the fixed-eye pass, and the turn while the rig flies.
constexpr int kScene12Pictures[] = {400, 2000, 2600};
constexpr int kScene14Pictures[] = {300, 1100, 1900};

// Then on to the field, with the map and mode word the leave names.
void expect_sent_on(SceneRun& run, std::uint16_t map, std::uint16_t mode_word) {
  std::string stop;
  for (int n = 0; n < 200 && run.runtime().services().mode == kWorldmap && stop.empty(); ++n) {
    if (auto ran = run.frame(); !ran) stop = ran.error();
  }
  EXPECT_EQ(run.word(kLoopResult), 0u);
  EXPECT_EQ(run.runtime().memory().read_u16(kMap).value_or(0), map);
  EXPECT_EQ(run.runtime().memory().read_u16(kFlagWord).value_or(0xFFFF), mode_word);
  EXPECT_EQ(run.word(kNextSceneChosen), 1u);
  EXPECT_EQ(run.runtime().services().mode, kField) << stop;
}

// The camera's shots on path 1 only go forward, then path 2 from its start; the three objects
// the flash takes away are hidden at the end, the newcomer shown; the lead object drifted 4
// units a frame.
TEST(WorldmapSceneRun1214, SceneTwelvePlaysToItsExitAndSendsTheGameOn) {
  SceneRun run(kDrifting);
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(run.word(kModeIndex), kDrifting);
  const u32 camera = run.slot(2);
  s32 last = 0;
  int path_two_from = 0, backward = 0;
  const std::string stop = play(run, [&](int n) {
    for (const int shown : kScene12Pictures) {
      if (n == shown) expect_golden(run, kDrifting, n);
    }
    const s32 p = run.sword(camera + 80);
    const bool second = run.shalf(camera + 32) == 6;
    if (second && path_two_from == 0) path_two_from = n;
    else if (p < last) ++backward;
    last = p;
  });
  ASSERT_TRUE(stop.empty()) << stop;
  EXPECT_EQ(backward, 0);
  EXPECT_GT(path_two_from, 1000);
  EXPECT_EQ(last, 0x5020);
  const auto hidden = [&](u32 n) { return run.shalf(run.word(kObjects) + kObjectBytes * n); };
  for (const u32 n : {9u, 7u, 8u, 10u, 11u, 12u, 15u}) EXPECT_EQ(hidden(n), 1) << n;
  for (const u32 n : {4u, 5u, 13u, 16u}) EXPECT_EQ(hidden(n), 0) << n;
  expect_sent_on(run, 273, 2);
}

// The rig flies its path to its end, the growing objects reach their full width and the camera's
// turn passes 1536 before the screen darkens and the scene ends.
TEST(WorldmapSceneRun1214, SceneFourteenPlaysToItsExitAndSendsTheGameOn) {
  SceneRun run(kRigFlight);
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(run.word(kModeIndex), kRigFlight);
  s32 last_h = 0;
  int backward = 0;
  const std::string stop = play(run, [&](int n) {
    for (const int shown : kScene14Pictures) {
      if (n == shown) expect_golden(run, kRigFlight, n);
    }
    const s32 h = run.sword(run.slot(6) + 80);
    if (h < last_h) ++backward;
    last_h = h;
  });
  ASSERT_TRUE(stop.empty()) << stop;
  EXPECT_EQ(backward, 0);
  EXPECT_GE(last_h, 0x8000);
  for (const u32 s : {3u, 4u}) {
    EXPECT_EQ(run.sword(run.slot(s) + 80), 0x7F00) << s;
    EXPECT_EQ(run.sword(run.slot(s) + 84), 0x7F00) << s;
  }
  EXPECT_GT(run.shalf(kCameraAngle + 2), 1536);
  expect_sent_on(run, 282, 0);
}

}  // namespace
