#pragma once

// The world-map overlay's cloud tables, with values of this kit's own: the five places of the
// clouds in each 2,048-unit cell (whole units), the far level's three stacked layers of one
// 384-unit square each, the near level's layers of four 192-unit quads, and the texture origins
// by variant and layer. Corners are relative to the cloud, x right, z ahead, y down, in vertex
// order 0 to 3: (x, z), (x + side, z), (x, z - side), (x + side, z - side); far corner 0 anchors
// the very near grid. The retail tables are disc data.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_testkit/worldmap/sky_tables.h"

namespace qel_testkit::worldmap {

struct CloudTables {
  static constexpr std::uint32_t kTemplatePoints =
      game_globals::worldmap_cloud_template_points;  // Drift[5]
  static constexpr std::uint32_t kFarCorners =
      game_globals::worldmap_cloud_far_corners;  // SVECTOR[12]
  static constexpr std::uint32_t kNearCorners =
      game_globals::worldmap_cloud_near_corners;  // SVECTOR[48]
  static constexpr std::uint32_t kTextureOrigins =
      game_globals::worldmap_cloud_texture_origins;  // u16[8]

  std::array<std::array<std::int32_t, 2>, 5> points{};  // x, z
  std::array<QuadCorners, 3> far{};
  std::array<QuadCorners, 12> near{};
  std::array<std::uint16_t, 8> origins{};

  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> runs() const;
};

const CloudTables& cloud_tables();

}  // namespace qel_testkit::worldmap
