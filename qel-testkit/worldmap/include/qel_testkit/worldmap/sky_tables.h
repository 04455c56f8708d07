#pragma once

// The world-map overlay's corner tables of the sky bands and the horizon strip, with values of
// this kit's own in the frame that turns with the camera's heading (x right, y down, z ahead of
// the camera): the horizon's two quads side by side along the horizon 3,000 units ahead, and
// the four bands one above the other on a wall 3,500 units ahead, band 0 lowest, so that a
// camera looking ahead sees the bands behind the strip. Each quad's corners run top left, top
// right, bottom left, bottom right. The retail tables are disc data.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"

namespace qel_testkit::worldmap {

struct Corner {
  std::int16_t x = 0, y = 0, z = 0;
};
using QuadCorners = std::array<Corner, 4>;

struct SkyTables {
  static constexpr std::uint32_t kSkyBandCorners =
      game_globals::worldmap_sky_band_corners;  // SVECTOR[4][4]
  static constexpr std::uint32_t kHorizonCorners =
      game_globals::worldmap_horizon_quad_corners;  // SVECTOR[2][4]

  std::array<QuadCorners, 4> bands{};
  std::array<QuadCorners, 2> horizon{};

  // The tables as little-endian SVECTORs by console address.
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> runs() const;
};

const SkyTables& sky_tables();

}  // namespace qel_testkit::worldmap
