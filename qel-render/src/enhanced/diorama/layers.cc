// Coplanar layering of the diorama's rebuilt scene: a polygon over an earlier one in its plane
// lifted a step above the highest layer it overlaps.
#include "qel_render/enhanced/diorama/layers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>

namespace qel_render::enhanced::diorama {
namespace {

using Point = std::array<float, 2>;

float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The vector must have some length, since a zero one divides by zero. place() chooses its helper
// axis so that this holds for a unit normal.
Vec3 normalised(const Vec3& v) {
  const float length = std::sqrt(dot(v, v));
  return {v[0] / length, v[1] / length, v[2] / length};
}

// Rounded down or to nearest, saturated to the integer's range; NaN gives 0.
template <typename Int>
Int saturated(double v) {
  // Tested first, because NaN fails both range comparisons below and casting it to an integer is
  // undefined.
  if (std::isnan(v)) return 0;
  // Uses >= because the largest 64-bit integer rounds up to 2^63 as a double, which the final cast
  // could not hold.
  if (v >= static_cast<double>(std::numeric_limits<Int>::max()))
    return std::numeric_limits<Int>::max();
  if (v <= static_cast<double>(std::numeric_limits<Int>::min()))
    return std::numeric_limits<Int>::min();
  return static_cast<Int>(v);
}

// Starts inverted, so a polygon whose projections are all NaN stays inverted and parted_by()
// counts it as parted.
struct Range {
  float low = std::numeric_limits<float>::infinity();
  float high = -std::numeric_limits<float>::infinity();
};

Range projected(std::span<const Point> polygon, Point axis) {
  Range r;
  for (const Point& p : polygon) {
    const float v = p[0] * axis[0] + p[1] * axis[1];
    if (std::isnan(v)) continue;
    r.low = std::min(r.low, v);
    r.high = std::max(r.high, v);
  }
  return r;
}

// Whether some edge's normal of `edges` separates the two polygons by the margin.
bool parted_by(std::span<const Point> edges, std::span<const Point> a, std::span<const Point> b,
               float margin) {
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const Point& from = edges[i];
    const Point& to = edges[(i + 1) % edges.size()];
    const Point e{to[0] - from[0], to[1] - from[1]};
    const float length = std::sqrt(e[0] * e[0] + e[1] * e[1]);
    // Skips an edge whose length is zero, infinite or NaN, as it has no usable normal.
    if (!std::isnormal(1 / length)) continue;
    // The edge turned a quarter and made unit length, so the margin is measured in the polygons'
    // own units.
    const Point axis{-e[1] / length, e[0] / length};
    if (axis[0] == 0 && axis[1] == 0) continue;
    const Range ra = projected(a, axis), rb = projected(b, axis);
    // Sharing no more than the margin still counts as parted: with a margin of 0.5, ranges 0 to 10
    // and 9.5 to 20 give 9.5 + 0.5 >= 10.
    if (rb.low + margin >= ra.high || ra.low + margin >= rb.high) return true;
  }
  return false;
}

// Convex polygons overlapping by more than the margin: no edge of either parts them.
bool overlap(std::span<const Point> earlier, std::span<const Point> added, float margin) {
  return !parted_by(earlier, earlier, added, margin) && !parted_by(added, earlier, added, margin);
}

// Going through the unsigned 32-bit type keeps the upper half clear: -1 becomes 0xFFFFFFFF, not 64
// set bits.
std::uint64_t zero_extended(std::int32_t v) { return static_cast<std::uint32_t>(v); }

}  // namespace

void CellHasher::write(std::uint64_t word) {
  // The rotation carries the product's high bits into the low ones, and each word mixes with the
  // state before it, so the order of writes matters.
  state_ = std::rotl((state_ ^ word) * 0x9E3779B97F4A7C15ull, 29);
}

std::size_t CellKeyHash::operator()(const CellKey& key) const {
  CellHasher h;
  h.write(key.normal.size());
  for (const std::int32_t n : key.normal) h.write(zero_extended(n));
  h.write(static_cast<std::uint64_t>(key.bucket));
  h.write(zero_extended(key.x));
  h.write(zero_extended(key.y));
  return static_cast<std::size_t>(h.finish());
}

// Returns how far to move the polygon along the unit normal n, and records it for later calls.
// With a step of 2, a first polygon at distance 100 gets 0, a second over it gets 2, and a third
// over the second gets 4. Calls must come in drawing order.
float Layers::place(const Vec3& n, std::span<const Vec3> points, float tolerance, float step,
                    float cell_size) {
  if (points.size() < 3) return 0.0f;
  // Picks an axis well away from n; crossing n = (1, 0, 0) with the x axis would give a zero
  // vector.
  const Vec3 h = std::fabs(n[0]) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  const Vec3 a = normalised(cross(n, h));
  const Vec3 b = cross(n, a);

  Layered placed;
  placed.count = points.size() == 4 ? 4 : 3;
  // Quad corners arrive in strip order, so the last two are swapped to walk the outline. Taken as
  // they come, two of the edges would be crossing diagonals and the overlap test would fail.
  constexpr std::array<std::size_t, 4> kOutline{0, 1, 3, 2};
  for (std::size_t i = 0; i < placed.count; ++i) {
    const Vec3& v = points[placed.count == 4 ? kOutline[i] : i];
    placed.points[i] = {dot(a, v), dot(b, v)};
  }
  const std::span<const Point> polygon(placed.points.data(), placed.count);

  const float d = dot(n, points[0]);
  std::array<std::int32_t, 3> normal_key{};
  // Components are rounded to 1/512, so 0.5 becomes 256. Polygons whose rounded normals differ are
  // not compared.
  for (std::size_t k = 0; k < 3; ++k)
    normal_key[k] = saturated<std::int32_t>(std::round(512.0 * static_cast<double>(n[k])));
  // Slabs one tolerance thick along the normal: distance 1.2 with tolerance 0.5 falls in bucket 2.
  const std::int64_t bucket =
      saturated<std::int64_t>(std::floor(static_cast<double>(d / tolerance)));
  const std::uint32_t call = ++calls_;

  Point low{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
  Point high{-low[0], -low[1]};
  for (const Point& p : polygon) {
    for (std::size_t k = 0; k < 2; ++k) {
      low[k] = std::min(low[k], p[k]);
      high[k] = std::max(high[k], p[k]);
    }
  }
  const auto cell = [&](float v) {
    return saturated<std::int32_t>(std::floor(static_cast<double>(v / cell_size)));
  };
  const std::int32_t x0 = cell(low[0]), x1 = cell(high[0]), y0 = cell(low[1]), y1 = cell(high[1]);
  // Counted in 64 bits, as the full 32-bit span holds 2^32 cells. An inverted box, left by NaN
  // corners, counts as 0.
  const std::uint64_t columns = x1 >= x0 ? std::uint64_t(std::int64_t{x1} - x0 + 1) : 0;
  // Both counts are checked before their product is taken, because 2^32 times 2^32 would wrap to
  // 0.
  const std::uint64_t rows = y1 >= y0 ? std::uint64_t(std::int64_t{y1} - y0 + 1) : 0;
  // A hostile polygon could span billions of cells; such a one is kept apart.
  const bool filed = columns <= kMostCells && rows <= kMostCells && columns * rows <= kMostCells;
  // At either end of the integer range, stepping to the neighbouring bucket would overflow, so the
  // search is skipped.
  const bool wraps = bucket == std::numeric_limits<std::int64_t>::min() ||
                     bucket == std::numeric_limits<std::int64_t>::max();

  // The counters are wider than the cell numbers so that the loop can end when the last cell is
  // the largest 32-bit value.
  const auto each_cell = [&](const auto& visit) {
    for (std::int64_t cx = x0; cx <= x1; ++cx)
      for (std::int64_t cy = y0; cy <= y1; ++cy)
        visit(static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy));
  };

  float level = d;
  if (filed && !wraps) {
    // Two distances within the tolerance can still fall in adjoining buckets, so the neighbours
    // are searched as well.
    for (std::int64_t bk = bucket - 1; bk <= bucket + 1; ++bk) {
      each_cell([&](std::int32_t cx, std::int32_t cy) {
        const auto found = cells_.find(CellKey{normal_key, bk, cx, cy});
        if (found == cells_.end()) return;
        for (const std::uint32_t i : found->second) {
          // A polygon is listed in several cells; its stamp lets this call test it once.
          if (stamps_[i] == call) continue;
          stamps_[i] = call;
          const Layered& earlier = layered_[i];
          // Compares the original planes, not the raised levels. The negated form also rejects
          // NaN.
          if (!(std::fabs(earlier.distance - d) <= tolerance)) continue;
          if (!overlap({earlier.points.data(), earlier.count}, polygon, tolerance)) continue;
          const float candidate = earlier.level + step;
          if (candidate > level) level = candidate;
        }
      });
    }
  }

  placed.distance = d;
  placed.level = level;
  // Indices are 32 bits wide, so a full list still gives a result but records nothing more.
  if (layered_.size() >= std::numeric_limits<std::uint32_t>::max()) return level - d;
  const auto index = static_cast<std::uint32_t>(layered_.size());
  // Added after the search, so a polygon cannot find itself; layered_ and stamps_ must grow
  // together to share indices.
  layered_.push_back(placed);
  stamps_.push_back(0);
  if (filed)
    each_cell([&](std::int32_t cx, std::int32_t cy) {
      cells_[CellKey{normal_key, bucket, cx, cy}].push_back(index);
    });
  return level - d;
}

}  // namespace qel_render::enhanced::diorama
