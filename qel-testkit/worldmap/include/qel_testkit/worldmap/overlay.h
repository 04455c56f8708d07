#pragma once

// A synthetic world-map overlay for tests: made-up code bytes at the address of every world-map
// row of this build's dispatch map (the same bytes for rows of one same-code group), their
// digests in the dispatchers' digest table, so that each row reaches its routine as the real
// overlay's code would; and the overlay's data that the routines built so far read, with values
// of the kit's own (the terrain tables of terrain_tables.h and the corner tables of sky_tables.h
// among them), with the executable's geometry tables (qel_testkit/geometry_tables.h) that the
// terrain queries, the headings and the layers read.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_core/memory/memory.h"

namespace qel_dispatch_test {
struct DispatchMap;
}

namespace qel_testkit::worldmap {

class WorldmapOverlay {
 public:
  // Overlay data: the identity matrix the terrain's reset copies, and the grid's four corner
  // cells in the order the edge loading treats them.
  static constexpr std::uint32_t kIdentityMatrix = game_globals::worldmap_identity_matrix;
  static constexpr std::uint32_t kGridCornerCells =
      game_globals::worldmap_terrain_grid_corner_cells;
  static constexpr std::array<std::int16_t, 4> kCornerCells = {0, 8, 72, 80};
  // The read stream's callbacks, as the CD library is given them.
  static constexpr std::uint32_t kCommandDone = 0x80096A6C;
  static constexpr std::uint32_t kDataReady = 0x80096C0C;

  struct Row {
    std::uint32_t address;
    std::string routine;
  };

  // The overlay for this build's dispatch map.
  static std::expected<WorldmapOverlay, std::string> load();
  static std::expected<WorldmapOverlay, std::string> from_map(
      const qel_dispatch_test::DispatchMap& map);

  // The world-map rows, by address.
  const std::vector<Row>& rows() const { return rows_; }

  // Writes the code at every row, the digests and the overlay data.
  std::expected<void, std::string> install(qel_core::memory::GameMemory& memory) const;

 private:
  struct Write {
    std::uint32_t address;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Row> rows_;
  std::vector<Write> writes_;
};

}  // namespace qel_testkit::worldmap
