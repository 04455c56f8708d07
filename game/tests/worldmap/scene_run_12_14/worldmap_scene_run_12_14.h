// Scenes 12 and 14's runs: the scene boot with the scene's own tables and area (entries 13 and
// 15 of the area file sets) from the world kit.
#pragma once

#include "qel_testkit/worldmap/scenes_12_14.h"
#include "tests/worldmap/shared/host/worldmap_scene_boot.h"

namespace worldmap_scene_run_12_14 {

using namespace worldmap_scene_boot;

constexpr u32 kDrifting = 12, kRigFlight = 14;
constexpr u32 kScene12Start = 0x8007BF50, kScene12Leave = 0x8007C260;
constexpr u32 kScene14Start = 0x8007A5DC, kScene14Leave = 0x8007A8AC;
constexpr int kSceneFrameLimit = 5000;  // two host frames a loop frame

// Sixteen areas, the scene's own 16 by 16 blocks.
inline SceneDisc scene_disc(u32 scene) {
  const bool drifting = scene == kDrifting;
  return {.scene = scene,
          .start = drifting ? kScene12Start : kScene14Start,
          .leave = drifting ? kScene12Leave : kScene14Leave,
          .world = world_text(16, {13, 15}),
          .objects = {{kDrifting + 1, wk::scene12_area()}, {kRigFlight + 1, wk::scene14_area()}},
          .tables = drifting ? wk::scene12_tables().runs() : wk::scene14_tables().runs()};
}

}  // namespace worldmap_scene_run_12_14
