// The bucket grid of a walk-mesh layer: building it, the triangle under a point, and the cells a
// ray crosses in order.
#include "qel_core/readers/field/grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qel_core::field {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A float as an unsigned count: saturating, with not-a-number and negatives giving 0.
std::uint32_t saturated(float value) {
  if (!(value > 0)) return 0;
  if (value >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

std::uint32_t plus_one(std::uint32_t n) {
  return n == std::numeric_limits<std::uint32_t>::max() ? n : n + 1;
}

struct Bounds {
  float min_x = kInfinity, max_x = -kInfinity, min_z = kInfinity, max_z = -kInfinity;
  float min_y = kInfinity, max_y = -kInfinity;

  // fmin and fmax skip a not-a-number coordinate.
  void add(const V3& v) {
    min_x = std::fmin(min_x, v.x);
    max_x = std::fmax(max_x, v.x);
    min_z = std::fmin(min_z, v.z);
    max_z = std::fmax(max_z, v.z);
    min_y = std::fmin(min_y, v.y);
    max_y = std::fmax(max_y, v.y);
  }
};

// The first and last cells along one axis that [low, high] overlaps, the last limited to the
// grid; the span is empty when last < first.
struct Span {
  std::uint32_t first = 0, last = 0;
};
Span cells_of(float low, float high, float origin, float cell, std::uint32_t count) {
  return {saturated(std::floor(std::fmax(0.0f, (low - origin) / cell))),
          std::min(saturated(std::floor(std::fmax(0.0f, (high - origin) / cell))), count - 1)};
}

// The entry cell along one axis: 0 when not positive, limited to the grid.
std::uint32_t entry_cell(float offset, float cell, std::uint32_t count) {
  const float k = std::floor(offset / cell);
  return k > 0 ? std::min(saturated(k), count - 1) : 0;
}

// Narrows [t0, t1] to the slab [low, high] of one axis; false when the ray misses it.
bool clip(float origin, float direction, float low, float high, float& t0, float& t1) {
  if (std::fabs(direction) >= 1e-9f) {
    const float ta = (low - origin) / direction, tb = (high - origin) / direction;
    t0 = std::max(t0, std::min(ta, tb));
    t1 = std::min(t1, std::max(ta, tb));
    return true;
  }
  return !(origin < low || origin > high);
}

// One axis of the traversal: the distance to the next boundary, its step and the cell's move.
struct Axis {
  float next = kInfinity;
  float step = kInfinity;
  int move = 0;
};
Axis axis_of(float origin, float direction, std::uint32_t at, float cell, float min) {
  if (direction > 0)
    return {((static_cast<float>(at) + 1) * cell + min - origin) / direction, cell / direction, 1};
  if (direction < 0)
    return {(static_cast<float>(at) * cell + min - origin) / direction, -cell / direction, -1};
  return {};
}

// Moves a cell index one step; false when it would leave [0, count).
bool advance(std::uint32_t& at, int move, std::uint32_t count) {
  if (move == 0) return false;
  if (move > 0 ? at + 1 >= count : at == 0) return false;
  at = move > 0 ? at + 1 : at - 1;
  return true;
}

}  // namespace

Grid Grid::of(const Layer& layer) {
  Grid grid;
  Bounds b;
  for (const V3& v : layer.vertices) b.add(v);
  if (layer.vertices.empty() || layer.triangles.empty() || b.min_x > b.max_x) return grid;

  const auto k = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::ceil(std::sqrt(
                                                static_cast<double>(layer.triangles.size())))));
  const float extent = std::max(b.max_x - b.min_x, b.max_z - b.min_z);
  grid.cell = std::max(extent / static_cast<float>(k), 16.0f);
  grid.columns = plus_one(saturated(std::floor((b.max_x - b.min_x) / grid.cell)));
  grid.rows = plus_one(saturated(std::floor((b.max_z - b.min_z) / grid.cell)));
  grid.min_x = b.min_x;
  grid.min_z = b.min_z;
  grid.min_y = b.min_y;
  grid.max_y = b.max_y;

  std::vector<std::pair<Span, Span>> covers(layer.triangles.size());
  for (std::uint32_t t = 0; t < layer.triangles.size(); ++t) {
    Bounds tb;
    for (const V3& c : layer.corners(t)) tb.add(c);
    covers[t] = {cells_of(tb.min_x, tb.max_x, grid.min_x, grid.cell, grid.columns),
                 cells_of(tb.min_z, tb.max_z, grid.min_z, grid.cell, grid.rows)};
  }
  // Too wide to file: kept aside, so the items stay within the cap per triangle.
  std::vector<std::uint8_t> filed(covers.size(), 1);
  for (std::uint32_t t = 0; t < covers.size(); ++t) {
    const auto& [x, z] = covers[t];
    if (x.last < x.first || z.last < z.first) continue;
    const std::uint64_t area = (std::uint64_t{x.last} - x.first + 1) * (z.last - z.first + 1);
    if (area <= kMaxCellsPerTriangle) continue;
    filed[t] = 0;
    grid.wide.push_back(t);
    grid.wide_covers.push_back({x.first, x.last, z.first, z.last});
  }
  const std::uint64_t cells = std::uint64_t{grid.columns} * grid.rows;
  grid.starts.assign(cells + 1, 0);
  const auto each_cell = [&](auto&& visit) {
    for (std::uint32_t t = 0; t < covers.size(); ++t) {
      if (!filed[t]) continue;
      const auto& [x, z] = covers[t];
      for (std::uint32_t row = z.first; row <= z.last && z.first <= z.last; ++row) {
        for (std::uint32_t column = x.first; column <= x.last && x.first <= x.last; ++column)
          visit(t, std::uint64_t{row} * grid.columns + column);
      }
    }
  };
  each_cell([&](std::uint32_t, std::uint64_t c) { ++grid.starts[c + 1]; });
  for (std::uint64_t c = 0; c < cells; ++c) grid.starts[c + 1] += grid.starts[c];
  grid.items.resize(grid.starts[cells]);
  std::vector<std::uint32_t> filled(grid.starts.begin(), grid.starts.end() - 1);
  each_cell([&](std::uint32_t t, std::uint64_t c) { grid.items[filled[c]++] = t; });
  return grid;
}

std::optional<std::uint32_t> Grid::locate(const Layer& layer, float x, float z) const {
  if (columns == 0 || rows == 0 || x < min_x || z < min_z) return std::nullopt;
  // Both offsets are not negative here, so truncation is the floor.
  const std::uint32_t column = saturated((x - min_x) / cell);
  const std::uint32_t row = saturated((z - min_z) / cell);
  if (column >= columns || row >= rows) return std::nullopt;
  std::optional<std::uint32_t> found;
  for (const std::uint32_t t : triangles(row * columns + column)) {
    if (layer.contains(t, x, z)) {
      found = t;
      break;
    }
  }
  // A wide triangle of a lower index that covers the cell comes first, as it would in the
  // cell's list.
  for (std::size_t i = 0; i < wide.size() && (!found || wide[i] < *found); ++i) {
    if (wide_covers[i].holds(column, row) && layer.contains(wide[i], x, z)) return wide[i];
  }
  return found;
}

void Grid::along(V3 origin, V3 direction, float t0, float t1, Visitor visit) const {
  if (columns == 0) return;
  const float max_x = min_x + static_cast<float>(columns) * cell;
  const float max_z = min_z + static_cast<float>(rows) * cell;
  if (!clip(origin.x, direction.x, min_x, max_x, t0, t1)) return;
  if (!clip(origin.z, direction.z, min_z, max_z, t0, t1)) return;
  if (t1 < t0) return;

  if (!wide.empty() && !visit(t0, wide)) return;
  std::uint32_t column = entry_cell(origin.x + direction.x * t0 - min_x, cell, columns);
  std::uint32_t row = entry_cell(origin.z + direction.z * t0 - min_z, cell, rows);
  Axis x = axis_of(origin.x, direction.x, column, cell, min_x);
  Axis z = axis_of(origin.z, direction.z, row, cell, min_z);
  // Every turn moves one cell in a fixed direction, so the walk ends within columns + rows.
  float t = t0;
  while (visit(t, triangles(row * columns + column))) {
    if (z.next <= x.next) {
      if (std::isinf(z.next) || z.next > t1) return;
      t = z.next;
      z.next += z.step;
      if (!advance(row, z.move, rows)) return;
    } else {
      if (x.next > t1) return;
      t = x.next;
      x.next += x.step;
      if (!advance(column, x.move, columns)) return;
    }
  }
}

}  // namespace qel_core::field
