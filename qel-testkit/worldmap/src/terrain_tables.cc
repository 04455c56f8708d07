#include "qel_testkit/worldmap/terrain_tables.h"

#include <cmath>

namespace qel_testkit::worldmap {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::int32_t kOne = 4096;
constexpr std::int32_t kUnitDiagonal = 2896;  // 4096 / sqrt 2

std::int32_t unit(double v) { return static_cast<std::int32_t>(std::lround(kOne * v)); }

std::vector<std::uint8_t> vectors(const auto& table) {
  std::vector<std::uint8_t> out;
  for (const PlaneVector& v : table) {
    for (const std::int32_t w : {v.x, 0, v.z, 0}) {
      for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(w) >> (8 * k)));
    }
  }
  return out;
}

std::vector<std::uint8_t> halves(const auto& table) {
  std::vector<std::uint8_t> out;
  for (const std::int16_t h : table) {
    out.push_back(static_cast<std::uint8_t>(h));
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(h) >> 8));
  }
  return out;
}

TerrainTables make_tables() {
  TerrainTables t;
  for (std::size_t i = 0; i < 16; ++i) {
    // Shape i's line turns by a sixteenth of a turn from shape to shape and runs through a point
    // that moves across the cell, so that no two shapes cut it alike.
    const double angle = 2 * kPi * static_cast<double>(i) / 16;
    const std::int32_t step = static_cast<std::int32_t>(i);
    t.split_points[i] = {8192 + 3072 * step, 57344 - 3072 * step};
    t.split_normals[i] = {unit(std::cos(angle)), unit(std::sin(angle))};
    t.slope_normals[i] = {-t.split_normals[i].z, t.split_normals[i].x};
  }
  // Clear: the diagonal from the far x corner to the far z corner; set: from the low corner to
  // the far one.
  t.diagonal_normals = {PlaneVector{kUnitDiagonal, -kUnitDiagonal},
                        PlaneVector{kUnitDiagonal, kUnitDiagonal}};
  const std::vector<std::vector<int>> open = {
      {},                     // no movement mode yet
      {0, 1, 2, 3, 4},        // walking
      {0, 2, 3, 4},           // riding
      {0, 2, 3, 4},           //
      {0, 2, 3, 4, 5},        // aboard on the surface, the first kind
      {5, 6},                 // the second kind keeps to water
      {0, 1, 2, 3, 4, 5, 6},  //
      {0, 1, 2, 3, 4, 5, 6},  // in flight
  };
  for (std::size_t mode = 0; mode < open.size(); ++mode) {
    for (const int layer : open[mode])
      t.passable_layers[8 * mode + static_cast<std::size_t>(layer)] = 1;
  }
  for (std::size_t i = 0; i < 16; ++i)
    t.layer4_encounter_kinds[i] = static_cast<std::int16_t>((7 * i + 3) & 15);
  return t;
}

}  // namespace

std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> TerrainTables::runs() const {
  return {{kSplitPoints, vectors(split_points)},
          {kSplitNormals, vectors(split_normals)},
          {kSlopeNormals, vectors(slope_normals)},
          {kDiagonalNormals, vectors(diagonal_normals)},
          {kPassableLayers, halves(passable_layers)},
          {kLayer4EncounterKinds, halves(layer4_encounter_kinds)}};
}

const TerrainTables& terrain_tables() {
  static const TerrainTables tables = make_tables();
  return tables;
}

}  // namespace qel_testkit::worldmap
