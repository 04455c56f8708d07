// Scenes 10, 13 and 16 end to end: the game program booted from a synthetic disc through the
// real runtime, the kernel menu's third line entering the world map through the mode kernel with
// a saved game whose world-map mode word is the scene's; the scene's start builds the kit's scene
// area, its actors play their timeline (scenes 13 and 16 from the kit's cue tables) to the end,
// and its leave sends the game on to the field with the map and mode word the scene chooses.
#include "worldmap_scene_run_10_13_16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tests/worldmap/shared/host/worldmap_scene_pictures.h"
#include "worldmap/global_addresses.h"

namespace {

using namespace worldmap_scene_run_10_13_16;
using worldmap_scene_pictures::expect_shown;
using worldmap_scene_pictures::ListedPictures;

constexpr u32 kDirector = 1;
constexpr u32 kHazeQuads = game_globals::worldmap_scene16_haze_quads,
              kHazeSpreads = game_globals::worldmap_scene16_haze_spreads;
constexpr int kLimit = 4000;

// The distinct values a slot's phase took, in order.
struct Phases {
  std::vector<std::int16_t> seen;
  void note(std::int16_t p) {
    if (seen.empty() || seen.back() != p) seen.push_back(p);
  }
};

// The shown picture at host frame `n` of the loop against its golden, when `n` is one of the
// scene's picture frames; the loop frame's picture after each the reference's drawing of its
// list.
void match_picture(u32 mode, SceneBoot& run, int n, std::span<const int> frames,
                   ListedPictures& listed) {
  for (const int shown : frames) {
    if (n == shown)
      expect_shown(run, "worldmap_scene" + std::to_string(mode) + "_run_" + std::to_string(shown));
  }
  listed.step(run, n);
}

// The rig comes down, bounces, slides and asks the director on; the director runs its phases
// in order to the end; the rig ends waiting with its objects hidden.
TEST(WorldmapLaterSceneRuns, SceneTenLandsTheRigAndEndsInItsFadeOut) {
  SceneBoot run(scene_disc(kLanding));
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(run.word(kModeIndex), kLanding);
  Phases director, rig;
  // Descending, the picture whitening at the flash, the hard shake from far out.
  constexpr int kLandingPictures[] = {200, 688, 1000};
  ListedPictures listed(kLandingPictures);
  auto played = run.play(kLimit, [&](int n) {
    match_picture(kLanding, run, n, kLandingPictures, listed);
    director.note(static_cast<std::int16_t>(run.half(run.slot(kDirector) + 32)));
    rig.note(static_cast<std::int16_t>(run.half(run.slot(2) + 32)));
  });
  ASSERT_TRUE(played) << played.error();
  EXPECT_TRUE(listed.done());
  EXPECT_EQ(run.word(kLoopResult), 0u);
  EXPECT_EQ(director.seen, (std::vector<std::int16_t>{16, 17, 18, 0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(rig.seen, (std::vector<std::int16_t>{0, 1, 2, 3, 4}));
  expect_sent_on(run, 272, 0);
}

// The burst's slot names the idle start, which the dispatch answers in place with 3 under a
// check of its eight bytes: boot derived that check's digest from the world map's overlay on
// the disc (no harness writes it), so the slot starts idle, waiting for the scene's request
// (its update, run on the request, goes back to waiting), and the scene plays to its end.
TEST(WorldmapLaterSceneRuns, SceneTensIdleBurstWaitsForItsRequestOnTheBootedDisc) {
  constexpr u32 kIdleStart = 0x8007A568, kBurstSlot = 5, kStart = 24;
  constexpr std::int16_t kIdle = 3;
  SceneBoot run(scene_disc(kLanding));
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  const qel_game::digests::Check* check = nullptr;
  for (const auto& c : qel_game::digests::map_checks()) {
    if (c.address == kIdleStart) check = &c;
  }
  ASSERT_NE(check, nullptr);
  Bytes code(check->length);
  ASSERT_TRUE(run.runtime().memory().read(kIdleStart, code));
  EXPECT_EQ(run.boot_digests().digests.at(check->group),
            boot_disc::fnv1a64(code.data(), code.size()));
  const u32 burst = run.slot(kBurstSlot);
  EXPECT_EQ(run.word(burst + kStart), kIdleStart);
  int awake = 0;
  auto played = run.play(kLimit, [&](int) { awake += run.shalf(burst) != kIdle; });
  ASSERT_TRUE(played) << played.error();
  EXPECT_EQ(awake, 0) << "frames the burst ended out of its wait";
  expect_sent_on(run, 272, 0);
}

// The director walks the kit's table to its end code: the camera swoops, shakes steadily, jolts
// and comes to rest; the halo fades to nothing.
TEST(WorldmapLaterSceneRuns, SceneThirteenPlaysItsCueTableToTheEnd) {
  SceneBoot run(scene_disc(kHalo));
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(run.word(kModeIndex), kHalo);
  Phases camera;
  // Swooping, the screen white at the flash, the jolt.
  constexpr int kHaloPictures[] = {120, 310, 450};
  ListedPictures listed(kHaloPictures);
  auto played = run.play(kLimit, [&](int n) {
    match_picture(kHalo, run, n, kHaloPictures, listed);
    camera.note(static_cast<std::int16_t>(run.half(run.slot(2) + 32)));
  });
  ASSERT_TRUE(played) << played.error();
  EXPECT_TRUE(listed.done());
  EXPECT_EQ(run.word(kLoopResult), 0u);
  EXPECT_EQ(camera.seen, (std::vector<std::int16_t>{1, 2, 3, 0}));
  EXPECT_EQ(run.sword(run.slot(4) + 88), 0);
  // The table's end code is its ninth entry.
  EXPECT_EQ(run.sword(run.slot(kDirector) + 80), 9);
  expect_sent_on(run, 132, 2);
}

// The haze runs from the first frame; the kit's table grows its spreads to 64 and back; the
// leave gives the haze's blocks back.
TEST(WorldmapLaterSceneRuns, SceneSixteenHazesThePictureAndGivesItsBlocksBack) {
  SceneBoot run(scene_disc(kHaze));
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(run.word(kModeIndex), kHaze);
  ASSERT_NE(run.word(kHazeQuads), 0u);
  std::uint16_t widest = 0;
  // The haze's random bands, its spreads grown wide, its sprinkled spreads.
  constexpr int kHazePictures[] = {150, 400, 620};
  ListedPictures listed(kHazePictures);
  auto played = run.play(kLimit, [&](int n) {
    match_picture(kHaze, run, n, kHazePictures, listed);
    const u32 spreads = run.word(kHazeSpreads);
    for (u32 i = 0; i < 192; ++i) widest = std::max(widest, run.half(spreads + 2 * i));
  });
  ASSERT_TRUE(played) << played.error();
  EXPECT_TRUE(listed.done());
  EXPECT_EQ(run.word(kLoopResult), 0u);
  EXPECT_EQ(widest, 64);
  expect_sent_on(run, 506, 0);
  EXPECT_EQ(run.word(kHazeQuads), 0u);
  EXPECT_EQ(run.word(kHazeQuads + 4), 0u);
  EXPECT_EQ(run.word(kHazeSpreads), 0u);
}

}  // namespace
