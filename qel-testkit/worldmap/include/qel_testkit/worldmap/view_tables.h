#pragma once

// The world-map overlay's view tables with values of this kit's own: the terrain's cull data
// (two short axes and four edge directions through the eye, so that the planes they span pass
// through the edges of the 320 x 216 picture at the projection distance 256: the picture's
// centre is line 140 on the ground and 120 in flight, so the top plane passes 140 lines above
// the centre and the bottom one 96 below, the farthest either reaches), the quarters each
// of the four camera positions keeps drawn whatever the cull says, and the camera's orbit
// distance, pitch and terrain clearance for each pitch choice on the ground and in flight. The
// retail tables are disc data.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"

namespace qel_testkit::worldmap {

struct ViewVector {
  std::int32_t x = 0, y = 0, z = 0;
};

struct ViewTables {
  static constexpr std::uint32_t kCullAxisY = game_globals::worldmap_terrain_cull_axis_y;  // VECTOR
  static constexpr std::uint32_t kCullAxisX = game_globals::worldmap_terrain_cull_axis_x;  // VECTOR
  static constexpr std::uint32_t kCullEdges =
      game_globals::worldmap_terrain_cull_edge_0;  // VECTOR[4]
  static constexpr std::uint32_t kAlwaysVisibleQuarters =
      game_globals::worldmap_terrain_always_visible_quarters;  // s16[4][25][4]
  static constexpr std::uint32_t kOrbitDistances =
      game_globals::worldmap_camera_orbit_distances;  // s32[4], 20.12
  static constexpr std::uint32_t kGroundPitches =
      game_globals::worldmap_camera_ground_pitches;  // s16[4]
  static constexpr std::uint32_t kFlightPitches = game_globals::worldmap_camera_flight_pitches;
  static constexpr std::uint32_t kGroundMargins = game_globals::worldmap_camera_ground_margins;
  static constexpr std::uint32_t kFlightMargins = game_globals::worldmap_camera_flight_margins;

  static constexpr std::int32_t kPictureWidth = 320, kPictureHeight = 216, kDistance = 256;
  static constexpr std::int32_t kGroundCentreLine = 140, kFlightCentreLine = 120;

  ViewVector axis_y{}, axis_x{};
  // Right, left, top and bottom edge of the picture, as directions from the eye (view space:
  // x right, y down, z ahead).
  std::array<ViewVector, 4> edges{};
  // Variant v (the camera's x half of its block plus twice its z half) then window block b then
  // quarter q: 1 keeps the quarter drawn, 0 leaves it to the cull.
  std::array<std::int16_t, 400> always_visible{};
  std::array<std::int32_t, 4> orbit_distances{};
  std::array<std::int16_t, 4> ground_pitches{}, flight_pitches{};
  std::array<std::int16_t, 4> ground_margins{}, flight_margins{};

  // The tables as little-endian bytes by console address.
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> runs() const;
};

const ViewTables& view_tables();

}  // namespace qel_testkit::worldmap
