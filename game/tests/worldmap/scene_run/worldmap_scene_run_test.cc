// Scenes 9 and 8 end to end: the game program booted from a synthetic disc through the real
// runtime, the kernel menu's third line entering the world map through the mode kernel with a
// saved game whose world-map mode word is the scene's; scene 9's start builds the kit's scene
// area (entry 10 of the area file sets), its actors fly the camera along the overlay's path round
// the travelling rig; scene 8 looks round from the player's place as the pad turns it until
// Cross; each end leaves for the field with the map and mode word the scene chooses.
#include "worldmap_scene_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/worldmap/shared/host/worldmap_scene_pictures.h"

namespace {

using namespace worldmap_scene_run;
using worldmap_scene_pictures::ListedPicture;

// What a stretch of host frames sounded like beside what the rule asks: the loudest sample of
// either side, and the loudest the engine was asked to be, while the camera is short of its
// last phase.
struct Stretch {
  int peak = 0;
  s32 loudness = 0;
};

// After each host frame: how much audio had been captured, the loudness the rule gives for the
// eye and look-at point then, and the camera's phase.
struct HostFrame {
  std::size_t audio_end;
  s32 loudness;
  u32 phase;
};

constexpr std::size_t kStretchFrames = 8;

std::vector<Stretch> stretches(const std::vector<std::int16_t>& audio,
                               const std::vector<HostFrame>& frames) {
  std::vector<Stretch> out;
  for (std::size_t f = 1; f + kStretchFrames <= frames.size(); f += kStretchFrames) {
    Stretch s;
    bool flying = true;
    for (std::size_t k = f; k < f + kStretchFrames; ++k) {
      flying = flying && frames[k].phase < 6;
      s.loudness = std::max(s.loudness, frames[k - 1].loudness);
    }
    if (!flying) break;
    for (std::size_t i = frames[f - 1].audio_end; i < frames[f + kStretchFrames - 1].audio_end;
         ++i) {
      s.peak = std::max(s.peak, std::abs(static_cast<int>(audio[i])));
    }
    out.push_back(s);
  }
  return out;
}

// From its start to its exit, the pictures of the loop frames after two fixed host frames the
// reference's drawing of their lists and their goldens' (the camera speeding up round the rig,
// then cruising past the effect's start): the rig travels 4 units a frame toward negative z, the
// camera's path position only grows, the engine is as loud as the camera's distance asks and
// silent at the end, and the loop stops with result 0; the leave names field map 270 and mode
// word 0, and the world map leaves for the field.
TEST(WorldmapSceneRun, SceneNinePlaysToItsExitAndSendsTheGameOn) {
  SceneBoot run(scene_disc(kRigFlight));
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(run.word(kModeIndex), kRigFlight);
  const u32 rig = run.slot(kRigSlot) + 40, camera = run.slot(kCameraSlot) + 80;
  s32 last_z = run.sword(rig + 8), last_path = run.sword(camera);
  int rig_steps = 0, frames = 0;
  std::vector<HostFrame> heard;
  ListedPicture pictures[] = {{120, "worldmap_scene9_run_120"}, {600, "worldmap_scene9_run_600"}};
  std::string stop;
  while (frames < kSceneFrameLimit && run.word(kLoopRunning) == 1 && stop.empty()) {
    if (auto ran = run.frame(); !ran) stop = ran.error();
    ++frames;
    heard.push_back({run.audio().size(), engine_loudness(run),
                     run.word(run.slot(kCameraSlot) + kPhase) & 0xFFFF});
    for (ListedPicture& p : pictures) p.step(run, frames);
    const s32 z = run.sword(rig + 8), path = run.sword(camera);
    if (z != last_z) {
      // The area wraps at 16 blocks.
      const s32 step = (last_z - z + (16 << 23)) % (16 << 23);
      EXPECT_EQ(step % 0x4000, 0) << frames;
      rig_steps += step / 0x4000;
    }
    EXPECT_GE(path, last_path) << frames;
    last_z = z;
    last_path = path;
  }
  ASSERT_TRUE(stop.empty()) << stop;
  ASSERT_EQ(run.word(kLoopRunning), 0u) << "the scene never ended";
  for (const ListedPicture& p : pictures) EXPECT_TRUE(p.done());
  EXPECT_EQ(run.word(kLoopResult), 0u);
  EXPECT_GE(last_path, 0x8400);
  EXPECT_GT(rig_steps, 300);
  // The engine's loudness follows the camera's distance: the loudest sample of each stretch in
  // flight in one proportion to the loudness asked for, over a range of loudness wide enough
  // that a fixed volume would miss it.
  const std::vector<Stretch> flown = stretches(run.audio(), heard);
  ASSERT_GT(flown.size(), 20u);
  std::vector<double> ratios;
  s32 quietest = 127, loudest = 0;
  for (const Stretch& s : flown) {
    ratios.push_back(static_cast<double>(s.peak) / std::max(s.loudness, 1));
    quietest = std::min(quietest, s.loudness);
    loudest = std::max(loudest, s.loudness);
  }
  EXPECT_GE(loudest - quietest, 15);
  std::vector<double> sorted = ratios;
  std::sort(sorted.begin(), sorted.end());
  const double typical = sorted[sorted.size() / 2];
  EXPECT_GT(typical, 0.0) << "the engine was never heard";
  for (std::size_t k = 0; k < flown.size(); ++k) {
    EXPECT_NEAR(ratios[k], typical, 0.05 * typical)
        << "stretch " << k << ": peak " << flown[k].peak << " at loudness " << flown[k].loudness;
  }
  // Its slide to silence is done by the scene's end.
  int tail = 0;
  for (std::size_t i = heard[heard.size() - 9].audio_end; i < run.audio().size(); ++i) {
    tail = std::max(tail, std::abs(static_cast<int>(run.audio()[i])));
  }
  EXPECT_LT(tail, flown.back().peak / 20 + 1);
  expect_sent_on(run, 270, 0);
}

// Scene 8 looks round from the player's place: the picture of a loop frame while it stands, and
// one after the view has turned right and tilted up, each the reference's drawing of its list and
// its golden's. Cross ends it: the loop stops with result 0 and the leave names field map 17 and
// mode word 7.
TEST(WorldmapSceneRun, SceneEightLooksRoundAndEndsOnCross) {
  constexpr std::uint16_t kPadUp = 0x0010, kPadRight = 0x0020;
  constexpr int kTurnFrom = 100, kTurnTo = 160, kCrossAt = 260;
  SceneBoot run(scene_disc(kLookAround));
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(run.word(kModeIndex), kLookAround);
  ListedPicture pictures[] = {{60, "worldmap_scene8_run_60"}, {220, "worldmap_scene8_run_220"}};
  auto& buttons = run.runtime().services().pads.ports[0].buttons;
  for (int n = 1; n < kCrossAt; ++n) {
    buttons = n >= kTurnFrom && n < kTurnTo ? kPadUp | kPadRight : 0;
    auto ran = run.frame();
    ASSERT_TRUE(ran) << ran.error();
    for (ListedPicture& p : pictures) p.step(run, n);
  }
  for (const ListedPicture& p : pictures) EXPECT_TRUE(p.done());
  EXPECT_EQ(run.word(kLoopRunning), 1u) << "ended before Cross";
  buttons = kPadCross;
  for (int n = 0; n < 8 && run.word(kLoopRunning) == 1; ++n) {
    auto ran = run.frame();
    ASSERT_TRUE(ran) << ran.error();
  }
  buttons = 0;
  expect_sent_on(run, 17, 7);
}

}  // namespace
