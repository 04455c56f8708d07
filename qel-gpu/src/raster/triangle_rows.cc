// The exact triangle coverage walk: each row's first and last pixel from the edges' floor
// divisions.
#include <algorithm>

#include "qel_gpu/raster.h"

namespace qel_gpu::raster {
namespace {

// Turns a triangle and a clip rectangle into integer row steppers. The factory rejects zero area,
// orders the vertices one way round and clips the bounding box, then sets up each edge from that
// box's top-left corner. Sloping edges get a quotient and remainder that step per row, while
// horizontal ones only narrow the row range.
struct Division {
  std::int64_t quotient;
  std::int64_t remainder;  // 0 <= remainder < d
};

// Needs d > 0. C++ division truncates toward zero, so -7 / 2 gives -3 rest -1, corrected here to
// -4 rest 1.
Division floor_divide(std::int64_t n, std::int64_t d) {
  std::int64_t q = n / d;
  std::int64_t r = n % d;
  if (r < 0) {
    --q;
    r += d;
  }
  return {q, r};
}

void set_up_edge(TriangleRows& rows, RowEdge& edge, Point a, Point b) {
  const std::int64_t dx = static_cast<std::int64_t>(b.x) - a.x;
  const std::int64_t dy = static_cast<std::int64_t>(b.y) - a.y;
  const std::int64_t from_y = static_cast<std::int64_t>(rows.y_min) - a.y;
  const std::int64_t from_x = static_cast<std::int64_t>(rows.x_min) - a.x;
  edge = RowEdge{};
  if (dy == 0) {
    const std::int64_t s = dx <= 0 ? 1 : 0;
    // dx is nonzero here, since create rejects triangles with coinciding vertices.
    const std::int64_t k = floor_divide(from_y * dx - s, dx < 0 ? -dx : dx).quotient;
    if (dx > 0) {
      rows.rows_from = std::max(rows.rows_from, -k);
    } else {
      // A bottom edge's own row is left out: 10 rows below y_min with dx -4, floor(39 / 4) makes
      // row 9 the last.
      rows.rows_to = std::min(rows.rows_to, k);
    }
    return;
  }
  const bool right = dy > 0;
  const std::int64_t denominator = right ? dy : -dy;
  // Subtracting 1 leaves out pixels exactly on a right edge, while left edges keep theirs, so
  // triangles sharing an edge never both draw them.
  const std::int64_t n = from_y * dx - from_x * dy - (right ? 1 : 0);
  const Division start = floor_divide(n, denominator);
  const Division step = floor_divide(dx, denominator);
  edge.value = start.quotient;
  edge.remainder = start.remainder;
  edge.step = step.quotient;
  edge.step_remainder = step.remainder;
  edge.denominator = denominator;
  edge.left_mask = right ? 0 : -1;
  edge.right_mask = right ? -1 : 0;
}

}  // namespace

std::optional<TriangleRows> TriangleRows::create(Point p0, Point p1, Point p2,
                                                 const ClipRect& clip) {
  const std::int64_t c1 = (std::int64_t{p1.x} - p0.x) * (std::int64_t{p2.y} - p0.y);
  const std::int64_t c2 = (std::int64_t{p1.y} - p0.y) * (std::int64_t{p2.x} - p0.x);
  if (c1 == c2) {
    return std::nullopt;
  }
  const Point a = p0;
  // Swapping keeps the interior on the same side of every edge, which the sign tests on dx and dy
  // rely on.
  const Point b = c1 > c2 ? p1 : p2;
  const Point c = c1 > c2 ? p2 : p1;

  TriangleRows rows;
  rows.x_min = std::max(std::min({p0.x, p1.x, p2.x}), clip.left);
  rows.x_max = std::min(std::max({p0.x, p1.x, p2.x}), clip.right);
  rows.y_min = std::max(std::min({p0.y, p1.y, p2.y}), clip.top);
  rows.y_max = std::min(std::max({p0.y, p1.y, p2.y}), clip.bottom);
  if (rows.x_min > rows.x_max || rows.y_min > rows.y_max) {
    return std::nullopt;
  }
  // Edges are measured from x_min and y_min, so the clipped box must be final.
  set_up_edge(rows, rows.edges[0], a, b);
  set_up_edge(rows, rows.edges[1], b, c);
  set_up_edge(rows, rows.edges[2], c, a);
  rows.y = rows.y_min;
  return rows;
}

}  // namespace qel_gpu::raster
