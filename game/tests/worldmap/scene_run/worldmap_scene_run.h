// Scenes 8 and 9's runs: the scene boot with the two scenes' areas (entries 9 and 10 of the
// area file sets), their objects and scene 9's camera path.
#pragma once

#include <cmath>
#include <cstdint>

#include "tests/worldmap/shared/host/worldmap_scene_boot.h"
#include "worldmap/global_addresses.h"

namespace worldmap_scene_run {

using namespace worldmap_scene_boot;

constexpr u32 kScene8Start = 0x80077214, kScene8Leave = 0x80077480;
constexpr u32 kScene9Start = 0x80077A64, kScene9Leave = 0x80077CC0;
constexpr u32 kPathPoints = game_globals::worldmap_scene9_camera_path_points;
constexpr u32 kCameraSlot = 1, kRigSlot = 2;
constexpr u32 kViewSetup =
    game_globals::worldmap_view_setup;  // eye, then the look-at point: whole-unit SVECTORs
constexpr int kSceneFrameLimit = 4000;  // two host frames a loop frame
constexpr u32 kLookAround = 8, kRigFlight = 9;
constexpr std::uint16_t kPadCross = 0x4000;  // raw pad bits, bytes swapped as the game reads

// The camera's path round the rig, in whole units from the target, z of the view's sign turned;
// the end mark on the last point.
struct Point {
  std::int16_t x, y, z, pad;
};
constexpr Point kPath[12] = {{-600, -300, 600, 0}, {-300, -350, 700, 0},  {200, -400, 650, 0},
                             {600, -380, 300, 0},  {700, -300, -100, 0},  {500, -250, -500, 0},
                             {100, -200, -700, 0}, {-300, -220, -600, 0}, {-600, -260, -300, 0},
                             {-650, -300, 100, 0}, {-500, -320, 400, 0},  {-200, -340, 600, -1}};

// The camera's path as the overlay holds it: eight bytes a point.
inline TableRuns path_tables() {
  Bytes bytes;
  for (const Point& p : kPath) {
    for (const std::int16_t v : {p.x, p.y, p.z, p.pad}) {
      bytes.push_back(static_cast<std::uint8_t>(v));
      bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
    }
  }
  return {{kPathPoints, bytes}};
}

// Eleven areas, entries 9 and 10 the scenes': scene 9's rig of fourteen objects and scene 8's
// fifteen (the fixed spinning pair's objects 12 and 14 among them), all without models.
inline SceneDisc scene_disc(u32 scene) {
  const bool flight = scene == kRigFlight;
  return {.scene = scene,
          .start = flight ? kScene9Start : kScene8Start,
          .leave = flight ? kScene9Leave : kScene8Leave,
          .world = world_text(11, {9, 10}),
          .objects = {{kLookAround + 1, placed(15)}, {kRigFlight + 1, placed(14)}},
          .tables = flight ? path_tables() : TableRuns{},
          .sound_output = true};
}

// The engine's loudness by scene 9's rule: 135 less an eighth of the eye's distance across the
// ground from the look-at point, in whole units.
inline s32 engine_loudness(SceneBoot& run) {
  const double dx = run.shalf(kViewSetup) - run.shalf(kViewSetup + 8);
  const double dz = run.shalf(kViewSetup + 4) - run.shalf(kViewSetup + 12);
  return 135 - (static_cast<s32>(std::sqrt(dx * dx + dz * dz)) >> 3);
}

}  // namespace worldmap_scene_run
