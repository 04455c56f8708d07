// Decals moved in the replay to just after the last floor piece they lie on, the order kept per
// tracked frame and view state.
#include "qel_render/enhanced/frame/decal.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "qel_render/enhanced/frame/motion.h"

namespace qel_render::enhanced::frame {

using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;

namespace {

// Reorders the replay so that a decal quad is drawn just after the last floor piece found beneath
// it. decal_order walks the ops, asks Decal::of whether each is a decal, and lets floor_end scan
// forward from it, with Decal::under judging the overlapping primitives by screen overlap and
// plane depth. The ops themselves stay where they are: the result is a permutation of their
// indices, and an empty one means the trace order stands. cached_decal_order keeps the latest
// permutation under its key.
Point3 sub(const Point3& a, const Point3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point3 cross(const Point3& a, const Point3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(const Point3& a, const Point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float length(const Point3& a) { return std::sqrt(dot(a, a)); }

// These ops do not end floor_end's scan, so a decal may be moved past them; other ops that are not
// primitives do end it.
bool record(const TraceOp& op) {
  return std::holds_alternative<qel_gpu::trace::History>(op) ||
         std::holds_alternative<qel_gpu::trace::ViewPoint>(op) ||
         std::holds_alternative<qel_gpu::trace::Camera>(op) ||
         std::holds_alternative<qel_gpu::trace::Placement>(op);
}

}  // namespace

// Shoelace sum without the final halving, so the result is twice the signed area: the unit square
// gives 2 or -2 by its winding. Callers rely only on the sign and on closeness to zero.
float Polygon::area() const {
  float sum = 0;
  for (std::size_t k = 0; k < count; k++) {
    const Point2& a = points[k];
    const Point2& b = points[(k + 1) % count];
    sum += a[0] * b[1] - b[0] * a[1];
  }
  return sum;
}

// Cuts the subject by one edge of clip at a time, which needs a convex clip. An empty result ends
// the loop early.
Polygon clipped(const Polygon& subject, const Polygon& clip) {
  Polygon current = subject;
  // Makes the inner side of an edge non-negative for either winding of clip.
  const float sign = std::copysign(1.0f, clip.area());
  for (std::size_t e = 0; e < clip.count && current.count > 0; e++) {
    const Point2 a = clip.points[e];
    const Point2 b = clip.points[(e + 1) % clip.count];
    const auto side = [&](const Point2& p) {
      return sign * ((b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]));
    };
    Polygon next;
    for (std::size_t k = 0; k < current.count; k++) {
      const Point2 p = current.points[k];
      const Point2 q = current.points[(k + 1) % current.count];
      const float sp = side(p), sq = side(q);
      if (sp >= 0) next.add(p);
      // The two ends lie on different sides here, so sp - sq cannot be zero. With sp = 3 and sq =
      // -1 the cut falls at t = 0.75.
      if ((sp >= 0) != (sq >= 0)) {
        const float t = sp / (sp - sq);
        next.add({p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t});
      }
    }
    current = next;
  }
  return current;
}

Polygon outline(const Primitive& primitive) {
  Polygon polygon;
  // Four-cornered primitives store their vertices in zigzag order; swapping the last two walks the
  // perimeter. Unswapped, the outline would cross itself and break both area and clipping.
  static constexpr std::array<std::size_t, 4> kQuad{0, 1, 3, 2};
  const std::size_t n = primitive.shape == 0 ? 3 : primitive.shape == 3 ? 2 : 4;
  for (std::size_t k = 0; k < n; k++)
    polygon.add(primitive.vertices[n == 4 ? kQuad[k] : k].position);
  return polygon;
}

// Strict comparisons: rectangles that merely share an edge do not meet.
bool Bounds::meets(const Bounds& o) const {
  return min[0] < o.max[0] && min[1] < o.max[1] && max[0] > o.min[0] && max[1] > o.min[1];
}

Bounds bounds_of(const Polygon& polygon) {
  // An empty polygon keeps these inverted infinities and so meets nothing.
  Bounds b{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
  for (std::size_t k = 0; k < polygon.count; k++) {
    for (int i = 0; i < 2; i++) {
      b.min[i] = std::min(b.min[i], polygon.points[k][i]);
      b.max[i] = std::max(b.max[i], polygon.points[k][i]);
    }
  }
  return b;
}

// Accepts a textured, semi-transparent scene quad of shape 1 whose mode has the value 2 in bits 5
// and 6, as 0x40 does. When the scene offset is known, the quad's own must equal it.
std::optional<Decal> Decal::of(const Primitive& p,
                               const std::optional<ScreenOffset>& scene_offset) {
  if (p.shape != 1 || !p.textured || !p.semi || ((p.mode >> 5) & 3) != 2) return std::nullopt;
  if (p.class_of != qel_gpu::trace::Class::kScene || !p.projection) return std::nullopt;
  const std::optional<ScreenOffset> own = projection_offset(p);
  if (scene_offset && own != scene_offset) return std::nullopt;
  const auto points = view_points(p, 4);
  if (!points) return std::nullopt;
  Decal decal;
  decal.points = *points;
  decal.outline = frame::outline(p);
  decal.bounds = bounds_of(decal.outline);
  const ScreenOffset at = own.value_or(ScreenOffset{});
  decal.centre = {static_cast<float>(p.offset_x) + at.x, static_cast<float>(p.offset_y) + at.y};
  // At least 1, since under() divides by it.
  decal.h = std::max<float>(p.projection->second, 1);
  const Point3& p0 = decal.points[0];
  // How far the recorded depth lies beyond the view z, never negative: depth 1100 over z 1000
  // gives 100.
  decal.lift = std::max(p.vertices[0].depth - p0[2], 0.0f);
  decal.normal = cross(sub(decal.points[1], p0), sub(decal.points[2], p0));
  // Plane constant of the lifted plane. Along a ray whose z is 1, d divided by normal·ray is
  // directly the depth.
  decal.d = dot(decal.normal, {p0[0], p0[1], p0[2] + decal.lift});
  float nearest = p0[2];
  for (const Point3& q : decal.points) nearest = std::min(nearest, q[2]);
  // Nearest corner after the lift, with a margin of 256: z 1000 and lift 100 give 844.
  decal.near = nearest + decal.lift - 256;
  // Scaled by the normal's length, so the edge-on test does not depend on the quad's size.
  decal.tolerance = length(decal.normal) * 1e-6f;
  return decal;
}

Decal::Under Decal::under(const Primitive& p) const {
  if (p.shape == 3) return Under::Stop;
  const Polygon common = clipped(outline, frame::outline(p));
  // Tested before the kinds below, so that a sprite or line elsewhere on screen does not end the
  // scan.
  if (common.count < 3 || std::abs(common.area()) < 0.001f) return Under::Skip;
  if (p.shape == 2 || p.semi || p.class_of == qel_gpu::trace::Class::kSpritePiece)
    return Under::Stop;
  const auto q = view_points(p, 3);
  if (!q) return Under::Stop;
  Point2 g{};
  for (std::size_t k = 0; k < common.count; k++) {
    g[0] += common.points[k][0];
    g[1] += common.points[k][1];
  }
  g[0] /= static_cast<float>(common.count);
  g[1] /= static_cast<float>(common.count);
  // The ray through the mean corner of the overlap, where both planes are compared.
  const Point3 ray{(g[0] - 0.5f - centre[0]) / h, (g[1] - 0.5f - centre[1]) / h, 1};
  const Point3& q0 = (*q)[0];
  const Point3 m = cross(sub((*q)[1], q0), sub((*q)[2], q0));
  const float mr = dot(m, ray), nr = dot(normal, ray);
  // A plane seen edge-on gives no usable depth, and the divisions below would blow up.
  if (std::abs(mr) <= length(m) * 1e-6f || std::abs(nr) <= tolerance) return Under::Stop;
  const float t_decal = d / nr;
  // The floor gets the decal's lift too, so the two depths stay comparable.
  const float t_floor = dot(m, {q0[0], q0[1], q0[2] + lift}) / mr;
  // The decal may be up to 64 nearer than the floor. Against a floor at 1000, a decal at 950 lies
  // on it, while one at 900 ends the scan.
  return t_decal < t_floor - 64 ? Under::Stop : Under::Under;
}

// With an order given, from, end and the result are positions in that order, not op indices.
std::optional<std::size_t> floor_end(const Decal& decal, std::span<const TraceOp> ops,
                                     const std::vector<std::uint32_t>* order, std::size_t from,
                                     std::size_t end, const std::optional<ScreenOffset>&) {
  std::optional<std::size_t> result;
  for (std::size_t k = from + 1; k < end; k++) {
    const TraceOp& op = ops[order ? (*order)[k] : k];
    if (record(op)) continue;
    const auto* p = std::get_if<Primitive>(&op);
    if (!p) break;
    const std::size_t n = vertex_count(*p);
    bool all_ahead = true;
    float deepest = -INFINITY;
    for (std::size_t v = 0; v < n; v++) {
      all_ahead = all_ahead && p->vertices[v].depth > 0;
      deepest = std::max(deepest, p->vertices[v].depth);
    }
    // A primitive wholly in front of the decal's margin ends the scan even without overlapping it.
    // One corner without positive depth disables this test.
    if (all_ahead && deepest < decal.near) break;
    if (!bounds_of(outline(*p)).meets(decal.bounds)) continue;
    const Decal::Under u = decal.under(*p);
    if (u == Decal::Under::Stop) break;
    // Later hits overwrite earlier ones, so the last floor piece before the stop wins.
    if (u == Decal::Under::Under) result = k;
  }
  return result;
}

std::vector<std::uint32_t> decal_order(std::span<const TraceOp> ops, std::size_t end,
                                       const std::optional<ScreenOffset>& offset) {
  end = std::min(end, ops.size());
  std::vector<std::uint32_t> order;
  std::size_t i = 0;
  while (i < end) {
    const std::size_t idx = order.empty() ? i : order[i];
    const auto* p = std::get_if<Primitive>(&ops[idx]);
    const std::optional<Decal> decal = p ? Decal::of(*p, offset) : std::nullopt;
    const std::optional<std::size_t> j =
        decal ? floor_end(*decal, ops, order.empty() ? nullptr : &order, i, end, offset)
              : std::nullopt;
    if (!j) {
      i++;
      continue;
    }
    // The identity permutation is built only at the first move.
    if (order.empty()) {
      order.resize(end);
      for (std::size_t k = 0; k < end; k++) order[k] = static_cast<std::uint32_t>(k);
    }
    // Ops i+1 to j slide down one place and the decal lands at j: with i = 1 and j = 3, 0 1 2 3 4
    // becomes 0 2 3 1 4. i stays put because its slot now holds an op not yet examined.
    std::rotate(order.begin() + static_cast<std::ptrdiff_t>(i),
                order.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                order.begin() + static_cast<std::ptrdiff_t>(*j) + 1);
  }
  return order;
}

// Holds one entry, so the returned reference lasts until a different key replaces it. ops and
// offset are read only on a miss; the key must therefore change whenever they do.
const std::vector<std::uint32_t>& cached_decal_order(DecalCache& cache, const DecalKey& key,
                                                     std::span<const TraceOp> ops,
                                                     const std::optional<ScreenOffset>& offset) {
  if (!cache || !(cache->first == key)) cache.emplace(key, decal_order(ops, key.end, offset));
  return cache->second;
}

}  // namespace qel_render::enhanced::frame
