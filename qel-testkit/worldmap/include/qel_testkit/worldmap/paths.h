#pragma once

// The world map's path regions, place names, map-overlay marks and walkable meshes as the area
// data and the overlay data hold them, with values of this kit's own: path tables (regions of
// every kind, each table ended by a region whose scene is -1), the name table (a text resource
// table), the three fixed regions, the overlay's four marker triangles and 32 dot places, and
// collision meshes with a ramp, walls, corners and open ends. The retail data is disc data.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_testkit/worldmap/objects.h"

namespace qel_testkit::worldmap {

inline constexpr std::int16_t kRegionEnd = -1;
inline constexpr std::int16_t kDestinationRegion = 4;
inline constexpr std::int16_t kLookedUpRegion = 3;

struct PathRegion {
  std::int16_t x = 0, z = 0, w = 0, h = 0;  // whole units; the rectangle spans x to x + w
  std::int16_t scene = 0, entry = 0, link = 0, kind = 0;
};

// The four region tables at `base`: four addresses, then each table's regions and its end mark.
std::vector<std::uint8_t> path_tables(std::uint32_t base,
                                      const std::array<std::vector<PathRegion>, 4>& tables);
// Tables with a region of every kind: table 0 an ordinary path, a region looked up again and a
// destination, overlapping; table 1 one path; table 2 empty; table 3 the looked-up places.
std::array<std::vector<PathRegion>, 4> sample_path_tables();

// The name table: a text resource table of `names`, each ended by 0.
std::vector<std::uint8_t> name_table(const std::vector<std::string>& names);

struct MapOverlayData {
  static constexpr std::uint32_t kFixedRegions =
      game_globals::worldmap_fixed_path_regions;  // PathRegion[3]
  static constexpr std::uint32_t kMarkerTriangles =
      game_globals::worldmap_map_marker_triangles;  // SVECTOR[4][3]
  static constexpr std::uint32_t kDotPositions =
      game_globals::worldmap_map_dot_positions;  // u16[32][2]

  // [0] the ferry's, [1] the airship's, [2] the main loop's.
  std::array<PathRegion, 3> fixed_regions{
      {{0, 0, 0, 0, 31, 1, 21, 0}, {0, 0, 0, 0, 32, 2, 22, 0}, {0, 0, 0, 0, 33, 3, 23, 0}}};
  // An arrow and three small ticks round the picture's centre, in picture pixels.
  std::array<std::array<models::Svector, 3>, 4> markers{{
      {{{0, -6, 0}, {4, 4, 0}, {-4, 4, 0}}},
      {{{-10, -2, 0}, {-8, 0, 0}, {-10, 2, 0}}},
      {{{10, -2, 0}, {8, 0, 0}, {10, 2, 0}}},
      {{{-2, 10, 0}, {0, 8, 0}, {2, 10, 0}}},
  }};
  // Dot t at (3 t, 2 t + 5) on the 104 x 96 picture.
  std::array<std::pair<std::uint16_t, std::uint16_t>, 32> dots = spread();

  static std::array<std::pair<std::uint16_t, std::uint16_t>, 32> spread();
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> runs() const;
};

// A walkway in object space (whole units after the placement's half scale): a deck from x 0 to
// 160 and z 0 to 40, four 40-unit spans of two triangles each, the first a ramp rising from 6 to
// 26 units above the object's base, the rest level at 26; wall strips 20 units wide along both
// long sides; open ends at x 0 and x 160. Faces 0 to 7 the deck (span i: 2 i and 2 i + 1), then
// the walls. Vertices as stored, twice the placed size.
ObjectMesh walkway_mesh();
// A walkable triangle (0, 0), (0, 80), (80, 0) in object space, level 8 units above the base,
// with a wall across each of its edges: face 0 the triangle, faces 1 to 3 the walls across its
// edges 0 to 2.
ObjectMesh pocket_mesh();

}  // namespace qel_testkit::worldmap
