#pragma once

// A uniform bucket grid over one walk-mesh layer in the ground plane: each cell lists the
// triangles whose ground-plane bounding box overlaps it. It finds the triangle under a point and
// the cells a ray crosses, in crossing order. The Parts that use grids decide when to build and
// cache them.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qel_core/memory/function_ref.h"
#include "qel_core/readers/field/field.h"

namespace qel_core::field {

struct Grid {
  // A triangle whose bounding box covers more cells than this is not filed in its cells but
  // kept in `wide`, so that a grid holds at most this many items per triangle whatever the
  // mesh. No genuine floor triangle covers that many cells.
  static constexpr std::uint64_t kMaxCellsPerTriangle = 64;

  // The cells a wide triangle's box covers.
  struct Cover {
    std::uint32_t first_column = 0, last_column = 0, first_row = 0, last_row = 0;
    bool holds(std::uint32_t column, std::uint32_t row) const {
      return column >= first_column && column <= last_column && row >= first_row && row <= last_row;
    }
  };

  std::vector<std::uint32_t> starts;  // cells + 1 offsets into items
  std::vector<std::uint32_t> items;   // triangle indices by cell, ascending within a cell
  std::vector<std::uint32_t> wide;    // the triangles too wide to file, ascending
  std::vector<Cover> wide_covers;     // the cells each of them covers
  std::uint32_t columns = 0;          // cells along x
  std::uint32_t rows = 0;             // cells along z; cell (i, j) is j * columns + i
  float min_x = 0, min_z = 0;         // the origin of cell (0, 0)
  float cell = 0;                     // side length
  float min_y = 0, max_y = 0;         // of all the layer's vertices

  // A cell's visitor: the distance along the ray where the cell is entered and its triangles;
  // answers whether the walk goes on.
  using Visitor = FunctionRef<bool(float entry, std::span<const std::uint32_t> triangles)>;

  static Grid of(const Layer& layer);
  // The first of the cell's triangles (listed or wide) that contains (x, z); `layer` is the one
  // the grid was built from.
  std::optional<std::uint32_t> locate(const Layer& layer, float x, float z) const;
  // Visits the cells the ray (origin, direction; y ignored) crosses within [t0, t1], distances
  // in units of the direction's length; on a tie the row moves first. The wide triangles, when
  // there are any, come first as one visit at t0.
  void along(V3 origin, V3 direction, float t0, float t1, Visitor visit) const;

  std::span<const std::uint32_t> triangles(std::uint32_t cell_number) const {
    return std::span(items).subspan(starts[cell_number],
                                    starts[cell_number + 1] - starts[cell_number]);
  }
};

}  // namespace qel_core::field
