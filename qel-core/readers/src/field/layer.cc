// Ground-plane geometry of one walk-mesh layer: containment, the plane's height, and the
// nearest floor point.
#include <algorithm>
#include <cmath>

#include "field/vectors.h"
#include "qel_core/readers/field/field.h"

namespace qel_core::field {

namespace {

using vectors::total_order_key;

constexpr float kThird = 0.33333334f;

struct SidePoint {
  V3 point;
  float distance = 0;
};

// Projects the point onto the line u to v in x and z alone, then clamps to the ends. For u at (0,
// 0), v at (10, 0) and the point (4, 3), t is 40 / 100 = 0.4, giving (4, 0) at distance 3. Height
// is interpolated with the same t but never counts in the distance.
SidePoint nearest_on_side(V3 u, V3 v, float x, float z) {
  const float dx = v.x - u.x, dz = v.z - u.z;
  const float length2 = dx * dx + dz * dz;
  float t = 0;
  // A side with almost no ground length keeps t at 0 and yields u, which avoids dividing by zero.
  if (!(length2 < 1e-9f)) t = std::clamp(((x - u.x) * dx + (z - u.z) * dz) / length2, 0.0f, 1.0f);
  const V3 p{u.x + t * dx, u.y + t * (v.y - u.y), u.z + t * dz};
  return {p, std::sqrt((p.x - x) * (p.x - x) + (p.z - z) * (p.z - z))};
}

}  // namespace

std::array<V3, 3> Layer::corners(std::uint32_t triangle) const {
  const auto& v = triangles[triangle].vertices;
  return {vertices[v[0]], vertices[v[1]], vertices[v[2]]};
}

V3 Layer::centroid(std::uint32_t triangle) const {
  const auto [a, b, c] = corners(triangle);
  return {(a.x + b.x + c.x) * kThird, (a.y + b.y + c.y) * kThird, (a.z + b.z + c.z) * kThird};
}

// Takes the sign of the point against each side, so either winding works and a point on an edge
// counts as inside. With corners (0, 0), (4, 0), (0, 4), point (1, 1) gives 4, 4, 8 and is inside;
// (5, 1) gives 20, 4, -8 and is outside.
bool Layer::contains(std::uint32_t triangle, float x, float z) const {
  const auto [a, b, c] = corners(triangle);
  const float s1 = (z - c.z) * (a.x - c.x) - (x - c.x) * (a.z - c.z);
  const float s2 = (z - a.z) * (b.x - a.x) - (x - a.x) * (b.z - a.z);
  if ((s1 < 0 && s2 > 0) || (s1 > 0 && s2 < 0)) return false;  // most misses end here
  const float s3 = (z - b.z) * (c.x - b.x) - (x - b.x) * (c.z - b.z);
  const bool negative = s1 < 0 || s2 < 0 || s3 < 0;
  const bool positive = s1 > 0 || s2 > 0 || s3 > 0;
  return !negative || !positive;
}

// Where triangles overlap or share an edge, the lowest index wins.
std::optional<std::uint32_t> Layer::locate(float x, float z) const {
  for (std::uint32_t t = 0; t < triangles.size(); ++t) {
    if (contains(t, x, z)) return t;
  }
  return std::nullopt;
}

float Layer::height(std::uint32_t triangle, float x, float z) const {
  const auto [a, b, c] = corners(triangle);
  const V3 u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
  const V3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  // A plane standing upright has no single height at x, z, and the division below would blow up.
  if (std::fabs(n.y) < 0.000001f) return a.y;
  return a.y - (n.x * (x - a.x) + n.z * (z - a.z)) / n.y;
}

std::optional<std::pair<std::uint32_t, V3>> Layer::nearest(float x, float z) const {
  if (const auto t = locate(x, z)) return std::pair{*t, V3{x, height(*t, x, z), z}};
  if (triangles.empty()) return std::nullopt;
  std::uint32_t best = 0;
  SidePoint best_point;
  for (std::uint32_t t = 0; t < triangles.size(); ++t) {
    const auto [a, b, c] = corners(t);
    SidePoint candidate = nearest_on_side(a, b, x, z);
    for (const SidePoint& side : {nearest_on_side(b, c, x, z), nearest_on_side(c, a, x, z)}) {
      if (total_order_key(side.distance) < total_order_key(candidate.distance)) candidate = side;
    }
    // The first triangle is taken unconditionally because best_point starts at distance 0, which
    // no candidate could beat. Ties keep the earlier triangle.
    if (t == 0 || total_order_key(candidate.distance) < total_order_key(best_point.distance)) {
      best = t;
      best_point = candidate;
    }
  }
  const V3 centre = centroid(best);
  V3 p = best_point.point;
  // Moves 2% of the way to the centroid, off the side and into the triangle: from x = 0 with the
  // centroid at x = 10, to 0.2. The height must be taken afresh afterwards, since x and z have
  // changed.
  p.x += (centre.x - p.x) * 0.02f;
  p.z += (centre.z - p.z) * 0.02f;
  p.y = height(best, p.x, p.z);
  return std::pair{best, p};
}

}  // namespace qel_core::field
