// Scenes 10, 13 and 16's runs: the scene boot with the world kit's cue tables and the scenes'
// areas (entries 11, 14 and 17 of the area file sets).
#pragma once

#include <cstdint>

#include "qel_testkit/worldmap/scene_cues.h"
#include "tests/worldmap/shared/host/worldmap_scene_boot.h"

namespace worldmap_scene_run_10_13_16 {

using namespace worldmap_scene_boot;

constexpr u32 kLanding = 10, kHalo = 13, kHaze = 16;

struct Scene {
  u32 mode, start, leave;
  u32 objects;  // placements in its area
};
constexpr Scene kScenes[] = {{kLanding, 0x80078A60, 0x80078D24, 17},
                             {kHalo, 0x8007FF70, 0x80080218, 2},
                             {kHaze, 0x80080D00, 0x8008106C, 3}};

inline const Scene& scene(u32 mode) {
  for (const Scene& s : kScenes) {
    if (s.mode == mode) return s;
  }
  return kScenes[0];
}

// Eighteen areas, the scene's (mode + 1) with as many objects as it drives, without models.
inline SceneDisc scene_disc(u32 mode) {
  const Scene& s = scene(mode);
  return {.scene = s.mode,
          .start = s.start,
          .leave = s.leave,
          .world = world_text(18, {11, 14, 17}),
          .objects = {{s.mode + 1, placed(s.objects)}},
          .tables = wk::scene_cues().runs(),
          .sound_output = true};
}

}  // namespace worldmap_scene_run_10_13_16
