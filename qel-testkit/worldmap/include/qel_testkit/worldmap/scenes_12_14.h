#pragma once

// Scenes 12 and 14's overlay tables with values of this kit's own: each scene's cue table
// (states and durations), scene 12's two camera shot paths and scene 14's rig path (quadratic
// B-spline control points with the end mark in a pad word) and exhaust angles, and the objects
// each scene's area places. Control points a path reads past its table are given here too, at
// the addresses after it: scene 14's last two lie where scene 12's cue table is, so a run
// installs one scene's tables only. The retail tables are disc data.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_testkit/worldmap/objects.h"

namespace qel_testkit::worldmap {

struct PathPoint {
  std::int16_t x = 0, y = 0, z = 0, pad = 0;  // pad -1: the end mark
};
inline constexpr std::int16_t kPathEndMark = -1;

using TableRuns = std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>;

struct Scene12Tables {
  static constexpr std::uint32_t kCueStates = game_globals::worldmap_scene12_cue_states;  // s16[8]
  static constexpr std::uint32_t kCueDurations =
      game_globals::worldmap_scene12_cue_durations;  // s16[8]
  static constexpr std::uint32_t kPath1 =
      game_globals::worldmap_scene12_shot_path1_points;  // SVECTOR[14]
  static constexpr std::uint32_t kPath2 =
      game_globals::worldmap_scene12_shot_path2_points;  // SVECTOR[7], one more read after
  static constexpr int kObjects = 17;

  std::array<std::int16_t, 8> states{};
  std::array<std::int16_t, 8> durations{};
  std::array<PathPoint, 14> path1{};  // whole units from the camera target, z of the view turned
  std::array<PathPoint, 8> path2{};   // the seven of the table and the one after it

  TableRuns runs() const;
};

struct Scene14Tables {
  static constexpr std::uint32_t kCueStates = game_globals::worldmap_scene14_cue_states;  // s16[14]
  static constexpr std::uint32_t kCueDurations =
      game_globals::worldmap_scene14_cue_durations;  // s16[14]
  static constexpr std::uint32_t kExhaustAngle =
      game_globals::worldmap_scene14_exhaust_angle;  // SVECTOR
  static constexpr std::uint32_t kRigPath =
      game_globals::worldmap_scene14_rig_path_points;  // SVECTOR[9], two more read after
  static constexpr int kObjects = 10;

  std::array<std::int16_t, 14> states{};
  std::array<std::int16_t, 14> durations{};
  PathPoint exhaust_angle{};
  std::array<PathPoint, 11> rig_path{};  // world positions in whole units, as objects stand

  TableRuns runs() const;
};

// Scene 12's timeline runs states 2, 16, 17, 18, 19, 20, 22 and 64 once each; path 1 circles
// the lead object and ends marked on its last point, path 2 swings round the newcomer and marks
// the point after its table.
const Scene12Tables& scene12_tables();
// Scene 14's timeline runs states 2 to 11, its last four cues never reached; the rig climbs away
// from the fixed point, its path's end mark on the second point after the table.
const Scene14Tables& scene14_tables();

// The scenes' areas: scene 12's seventeen objects (0 to 16), scene 14's ten (the rig 0 to 3, the
// growing objects 4 to 7 and the pair 8 and 9 its second grower's start flattens), no models;
// and the first record of each emitter group the scene starts, each its own colour.
ObjectArea scene12_area();
ObjectArea scene14_area();

}  // namespace qel_testkit::worldmap
