// Scenes 15, 17 and 18's runs: the scene boot with the world kit's data for these scenes and
// their areas (entries 16, 18 and 19 of the area file sets); scene 15 entered at the saved
// game's entry.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "qel_testkit/worldmap/scenes_15_17_18.h"
#include "tests/worldmap/shared/host/worldmap_scene_boot.h"
#include "worldmap/global_addresses.h"

namespace worldmap_scenes_15_17_18_run {

using namespace worldmap_scene_boot;

constexpr u32 kTimeline = 15, kScripted = 17, kLift = 18;
struct Handlers {
  u32 scene, start, leave;
  u32 objects;  // the objects it drives, so that its area places that many
};
constexpr Handlers kSceneHandlers[] = {
    {kTimeline, 0x8007D918, 0x8007DCE0, 11},
    {kScripted, 0x80082324, 0x800826B4, 86},
    {kLift, 0x8008355C, 0x800837DC, 9},
};
constexpr u32 kTerrainBlocks = game_globals::worldmap_terrain_blocks,
              kTerrainGrid = game_globals::worldmap_terrain_grid;
constexpr int kSceneFrameLimit = 6000;  // host frames; two a loop frame

inline SceneDisc scene_disc(u32 scene, u32 entry) {
  const Handlers* h = &kSceneHandlers[0];
  for (const Handlers& k : kSceneHandlers) {
    if (k.scene == scene) h = &k;
  }
  return {.scene = h->scene,
          .start = h->start,
          .leave = h->leave,
          .world = world_text(20, {16, 18, 19}),
          .objects = {{h->scene + 1, placed(h->objects)}},
          .tables = wk::scenes_15_17_18().runs(),
          .entry = entry};
}

// Frames until the loop stops (or the limit, or a failure), the hook seeing each; then on until
// the game has left the world map. The frames in the loop.
template <typename Hook>
std::expected<int, std::string> play(SceneBoot& run, Hook hook) {
  auto in_loop = run.play(kSceneFrameLimit, hook);
  if (!in_loop) return in_loop;
  if (auto left = run.leave(); !left) return std::unexpected(left.error());
  return in_loop;
}

}  // namespace worldmap_scenes_15_17_18_run
