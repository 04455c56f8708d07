// Scenes 15, 17 and 18 end to end: the game program booted from a synthetic disc through the
// real runtime, the kernel menu's third line entering the world map through the mode kernel with
// a saved game whose world-map mode word names the scene; each scene's start builds the kit's
// scene area, its actors play the kit's cue sequence or slot script, and its end leaves for the
// field with the map and mode word the scene chooses.
#include "worldmap_scenes_15_17_18_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <span>
#include <string>

#include "tests/worldmap/shared/host/worldmap_scene_pictures.h"
#include "worldmap/global_addresses.h"

namespace {

using namespace worldmap_scenes_15_17_18_run;

constexpr u32 kCameraSlot = 2, kVehicleSlot = 3, kGrowSlot = 9, kPhase = 32;

struct Seen {
  std::set<u32> camera_modes, vehicle_modes;
  bool vehicle_idle = false, grew = false;
};

// The shown picture at a fixed frame of the loop against its golden; the loop frame's picture
// after it the reference's drawing of its list.
void picture(SceneBoot& run, const std::string& name, int frame, std::span<const int> frames,
             worldmap_scene_pictures::ListedPictures& listed) {
  listed.step(run, frame);
  if (std::find(frames.begin(), frames.end(), frame) == frames.end()) return;
  worldmap_scene_pictures::expect_shown(run, name + "_" + std::to_string(frame));
}

// The loop ran a while and stopped with result 0; the game went on to the field with the map
// and mode word the leave names.
void finish(SceneBoot& run, int frames, std::uint16_t map, std::uint16_t mode_word) {
  EXPECT_GT(frames, 100);
  EXPECT_EQ(run.word(kLoopResult), 0u);
  EXPECT_EQ(run.half(kMap), map);
  EXPECT_EQ(run.half(kFlagWord), mode_word);
  EXPECT_EQ(run.word(kNextSceneChosen), 1u);
  EXPECT_EQ(run.runtime().services().mode, kField);
}

// Each entry's cue sequence plays to its end code; the camera and the vehicle pass through the
// modes its cues ask for, and the game goes on to map 417 with that entry's exit word.
TEST(WorldmapScenes151718Run, SceneFifteenPlaysEachEntryToItsExit) {
  struct Case {
    u32 entry;
    std::set<u32> camera_modes, vehicle_modes;
    bool vehicle_idles, grows;
  };
  const Case cases[] = {
      {0, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 64, 65}, true, true},
      {1, {0, 16, 17}, {0, 16, 17}, true, false},
      {2, {0, 24, 25}, {0, 24, 65}, true, false},
  };
  const auto& kit = qel_testkit::worldmap::scenes_15_17_18();
  for (const Case& c : cases) {
    SCOPED_TRACE("entry " + std::to_string(c.entry));
    SceneBoot run(scene_disc(kTimeline, c.entry));
    auto started = run.start();
    ASSERT_TRUE(started) << started.error();
    ASSERT_EQ(run.word(kModeIndex), kTimeline);
    const auto& p = kit.start_positions[c.entry];
    EXPECT_EQ(run.sword(kPlayerPosition), p[0] << 12);
    EXPECT_EQ(run.sword(kPlayerPosition + 8), p[2] << 12);
    Seen seen;
    constexpr int kTimelinePictures[] = {240};
    worldmap_scene_pictures::ListedPictures listed(kTimelinePictures);
    auto played = play(run, [&](int frame) {
      picture(run, "worldmap_scene15_entry" + std::to_string(c.entry) + "_run", frame,
              kTimelinePictures, listed);
      seen.camera_modes.insert(run.half(run.slot(kCameraSlot) + kPhase));
      seen.vehicle_modes.insert(run.half(run.slot(kVehicleSlot) + kPhase));
      seen.vehicle_idle = seen.vehicle_idle || run.half(run.slot(kVehicleSlot)) == 3;
      // The growing objects' level falls from 128 once woken.
      seen.grew = seen.grew || run.sword(run.slot(kGrowSlot) + 88) < 128;
    });
    ASSERT_TRUE(played) << played.error();
    EXPECT_TRUE(listed.done());
    EXPECT_EQ(seen.camera_modes, c.camera_modes);
    EXPECT_EQ(seen.vehicle_modes, c.vehicle_modes);
    EXPECT_EQ(seen.vehicle_idle, c.vehicle_idles);
    EXPECT_EQ(seen.grew, c.grows);
    finish(run, *played, 417, kit.exit_words[c.entry]);
  }
}

// Scene 17's script cuts the camera through its twelve set-ups, pulses the five objects, moves
// the fixed point and has the terrain rebuilt round it: from the frame of the reload every cell
// of the new grid has its block, and the picture after it (frame 700) is drawn from the blocks
// streamed in through the CD device. The game goes on to map 617, mode 2.
TEST(WorldmapScenes151718Run, SceneSeventeenReloadsTheTerrainAndPlaysToItsExit) {
  const auto& kit = qel_testkit::worldmap::scenes_15_17_18();
  SceneBoot run(scene_disc(kScripted, 0));
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  ASSERT_EQ(run.word(kModeIndex), kScripted);
  const auto centre = [&] { return static_cast<std::int16_t>(run.half(kTerrainGrid + 2 * 40)); };
  const std::int16_t first_centre = centre();
  std::set<u32> setups;
  bool pulsed = false;
  int reloaded_at = 0;
  std::string unloaded;
  constexpr int kScriptedPictures[] = {200, 700};
  worldmap_scene_pictures::ListedPictures listed(kScriptedPictures);
  auto played = play(run, [&](int frame) {
    picture(run, "worldmap_scene17_run", frame, kScriptedPictures, listed);
    setups.insert(run.half(run.slot(kCameraSlot) + kPhase));
    pulsed = pulsed || run.half(run.slot(5) + kPhase) == 1;
    if (reloaded_at == 0 && run.sword(kPlayerPosition) == kit.reload_point[0] << 12 &&
        centre() != first_centre) {
      reloaded_at = frame;
      for (u32 c = 0; c < 81; ++c) {
        const auto block = static_cast<std::int16_t>(run.half(kTerrainGrid + 2 * c));
        if (block < 0 || run.word(kTerrainBlocks + 4 * static_cast<u32>(block)) == 0) {
          unloaded += " " + std::to_string(c);
        }
      }
    }
  });
  ASSERT_TRUE(played) << played.error();
  EXPECT_TRUE(listed.done());
  EXPECT_EQ(setups, (std::set<u32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_TRUE(pulsed);
  ASSERT_GT(reloaded_at, 0) << "the terrain was never rebuilt round the new fixed point";
  EXPECT_TRUE(unloaded.empty()) << "grid cells without their block:" << unloaded;
  finish(run, *played, 617, 2);
}

// Scene 18's script shows the lift and steps it through its four stages while the camera cuts
// between its six set-ups; the lift climbs a quarter unit a frame. Map 617, mode 4.
TEST(WorldmapScenes151718Run, SceneEighteenLiftsAndPlaysToItsExit) {
  SceneBoot run(scene_disc(kLift, 0));
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  ASSERT_EQ(run.word(kModeIndex), kLift);
  std::set<u32> setups, stages;
  s32 highest = 0x80000;
  bool shown = false;
  constexpr int kLiftPictures[] = {150, 500};
  worldmap_scene_pictures::ListedPictures listed(kLiftPictures);
  auto played = play(run, [&](int frame) {
    picture(run, "worldmap_scene18_run", frame, kLiftPictures, listed);
    setups.insert(run.half(run.slot(kCameraSlot) + kPhase));
    stages.insert(run.half(run.slot(3) + kPhase));
    highest = std::min(highest, run.sword(run.slot(3) + 44));
    const u32 objects = run.word(game_globals::worldmap_objects);
    shown = shown ||
            (objects != 0 && run.half(objects + 84 * 7) == 0 && run.half(objects + 84 * 8) == 0);
  });
  ASSERT_TRUE(played) << played.error();
  EXPECT_TRUE(listed.done());
  // The script's first frame already cuts to set-up 2 and shows the lift.
  EXPECT_EQ(setups, (std::set<u32>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(stages, (std::set<u32>{1, 2, 3, 4}));
  EXPECT_TRUE(shown);
  // Risen a quarter unit a frame for as long as it was lifting, never past -384 units.
  EXPECT_LT(highest, 0x80000 - 200 * 1024);
  EXPECT_GE(highest, -0x180000);
  finish(run, *played, 617, 4);
}

}  // namespace
