// Scenes 12 and 14 end to end: the game program booted from a synthetic disc through the real
// runtime, the kernel menu's third line entering the world map through the mode kernel with a
// saved game whose world-map mode word is the scene's; the scene's start builds the kit's scene
// area, its director plays the kit's timeline, and its end leaves for the field with the map and
// mode word the scene chooses.
#include "worldmap_scene_run_12_14.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/worldmap/shared/host/worldmap_scene_pictures.h"
#include "worldmap/global_addresses.h"

namespace {

using namespace worldmap_scene_run_12_14;

constexpr u32 kObjects = game_globals::worldmap_objects, kObjectBytes = 84,
              kCameraAngle = game_globals::worldmap_camera_angle;

// The shown picture at host frame `frame` of the loop against its golden.
void expect_golden(SceneBoot& run, u32 scene, int frame) {
  worldmap_scene_pictures::expect_shown(
      run, "worldmap_scene" + std::to_string(scene) + "_run_" + std::to_string(frame));
}

// Host frames into the loop whose shown pictures are matched, and after which a loop frame's
// picture is the reference's drawing of its list: scene 12's camera on path 1 behind the
// drifting objects, going on fast after the flash, and on path 2 round the newcomer; scene 14's
// orbit shaking, the fixed-eye pass, and the turn while the rig flies.
constexpr int kScene12Pictures[] = {400, 2000, 2600};
constexpr int kScene14Pictures[] = {300, 1100, 1900};

// The camera's shots on path 1 only go forward, then path 2 from its start; the three objects
// the flash takes away are hidden at the end, the newcomer shown; the lead object drifted 4
// units a frame.
TEST(WorldmapSceneRun1214, SceneTwelvePlaysToItsExitAndSendsTheGameOn) {
  SceneBoot run(scene_disc(kDrifting));
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(run.word(kModeIndex), kDrifting);
  const u32 camera = run.slot(2);
  s32 last = 0;
  int path_two_from = 0, backward = 0;
  worldmap_scene_pictures::ListedPictures listed(kScene12Pictures);
  const auto played = run.play(kSceneFrameLimit, [&](int n) {
    for (const int shown : kScene12Pictures) {
      if (n == shown) expect_golden(run, kDrifting, n);
    }
    listed.step(run, n);
    const s32 p = run.sword(camera + 80);
    const bool second = run.shalf(camera + 32) == 6;
    if (second && path_two_from == 0)
      path_two_from = n;
    else if (p < last)
      ++backward;
    last = p;
  });
  ASSERT_TRUE(played) << played.error();
  EXPECT_TRUE(listed.done());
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
  SceneBoot run(scene_disc(kRigFlight));
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(run.word(kModeIndex), kRigFlight);
  s32 last_h = 0;
  int backward = 0;
  worldmap_scene_pictures::ListedPictures listed(kScene14Pictures);
  const auto played = run.play(kSceneFrameLimit, [&](int n) {
    for (const int shown : kScene14Pictures) {
      if (n == shown) expect_golden(run, kRigFlight, n);
    }
    listed.step(run, n);
    const s32 h = run.sword(run.slot(6) + 80);
    if (h < last_h) ++backward;
    last_h = h;
  });
  ASSERT_TRUE(played) << played.error();
  EXPECT_TRUE(listed.done());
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
