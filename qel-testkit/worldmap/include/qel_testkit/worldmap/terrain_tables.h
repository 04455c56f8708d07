#pragma once

// The world-map overlay's terrain tables with values of this kit's own that keep their layout
// and meaning: per attribute shape a dividing line that truly crosses its cell (a point inside
// it and a non-zero normal, in fine units of 1/512 unit) and the slide direction along that line;
// the two diagonal normals that pick a cell's triangle by its split bit; the layers each
// movement mode may enter; and the layer-4 encounter kinds. The retail tables are disc data.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"

namespace qel_testkit::worldmap {

// The x and z of a table VECTOR (its y and fourth words are 0).
struct PlaneVector {
  std::int32_t x = 0;
  std::int32_t z = 0;
};

struct TerrainTables {
  static constexpr std::uint32_t kSplitPoints =
      game_globals::worldmap_terrain_split_points;  // VECTOR[16]
  static constexpr std::uint32_t kSplitNormals =
      game_globals::worldmap_terrain_split_normals;  // VECTOR[16]
  static constexpr std::uint32_t kSlopeNormals =
      game_globals::worldmap_terrain_slope_normals;  // VECTOR[16]
  static constexpr std::uint32_t kDiagonalNormals =
      game_globals::worldmap_terrain_diagonal_normals;  // VECTOR[2]: split clear, set
  static constexpr std::uint32_t kPassableLayers =
      game_globals::worldmap_terrain_passable_layers;  // s16[8 modes][8 layers]
  static constexpr std::uint32_t kLayer4EncounterKinds =
      game_globals::worldmap_layer4_encounter_kinds;  // s16[16]

  std::array<PlaneVector, 16> split_points{};
  std::array<PlaneVector, 16> split_normals{};
  std::array<PlaneVector, 16> slope_normals{};
  std::array<PlaneVector, 2> diagonal_normals{};
  std::array<std::int16_t, 64> passable_layers{};
  std::array<std::int16_t, 16> layer4_encounter_kinds{};

  bool passable(std::int32_t mode, std::int32_t layer) const {
    return passable_layers[8 * static_cast<std::size_t>(mode) + static_cast<std::size_t>(layer)] !=
           0;
  }

  // The tables as little-endian bytes by console address.
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> runs() const;
};

// This kit's tables. Layers: 0 plains, 1 forest, 2 shore, 3 dust flats (where the moving actors
// raise their ground effect), 4 encounter ground, 5 shallows, 6 deep water, 7 peaks. Modes (as
// the movement mode): 0 none, 1 walking, 2 and 3 riding, 4 and 5 aboard the flying vehicle on
// the surface, 6 and 7 in flight.
const TerrainTables& terrain_tables();

}  // namespace qel_testkit::worldmap
