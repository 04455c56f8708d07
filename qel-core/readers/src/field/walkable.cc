// The walkable pick: the direct pick when the controlled actor can get there, else the reachable
// triangle nearest on screen, aimed half a pixel inside, with the pointed spot beyond it.
#include <cmath>
#include <limits>

#include "field/vectors.h"
#include "qel_core/readers/field/graph.h"
#include "qel_core/readers/field/pick.h"
#include "qel_core/readers/field/route.h"

namespace qel_core::field {

namespace {

using vectors::screen_distance;
using vectors::total_order_key;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kInside = 0.5f;                    // pixels inside the polygon to aim at
constexpr float kBeyondMin = 8, kBeyondMax = 600;  // ground distances of a kept beyond point

// The nearest reachable triangle on screen: its layer, triangle, polygon and nearest point.
struct Candidate {
  std::uint32_t layer = 0, triangle = 0;
  ScreenPolygon polygon;
  ScreenPoint nearest;
  float distance = 0;  // on screen
  float depth = 0;     // of the pointing ray's hit, +infinity without one
};

std::optional<Candidate> nearest_reachable(const Field& field, const Actor& actor, const Ray& ray,
                                           ScreenPoint s, float tolerance) {
  const std::vector<Layer>& all = layers_of(field);
  const std::uint32_t navigated = navigation_layers(all);
  if (navigated == 0) return std::nullopt;
  const std::vector<std::vector<bool>> reachable = field.reachable(actor);
  std::optional<Candidate> best;
  for (std::uint32_t k = 0; k < navigated; ++k) {
    for (std::uint32_t l = 0; l < all[k].triangles.size(); ++l) {
      if (!reachable[k][l]) continue;
      const auto [a, b, c] = all[k].corners(l);
      const ScreenPolygon polygon = field.camera.project_clipped(a, b, c);
      if (polygon.count <= 2) continue;
      const PolygonPoint near = nearest_on_polygon(polygon.view(), s);
      if (!(near.distance <= tolerance)) continue;
      float depth = kInfinity;
      if (near.distance == 0)
        depth = intersect(ray.origin, ray.direction, a, b, c).value_or(kInfinity);
      if (!best || near.distance < best->distance ||
          (near.distance == best->distance && depth < best->depth))
        best = Candidate{k, l, polygon, near.point, near.distance, depth};
    }
  }
  return best;
}

// Half a pixel from the nearest point towards the polygon's mean, or all the way when nearer.
ScreenPoint aim_inside(const Candidate& c) {
  ScreenPoint mean;
  for (const ScreenPoint& p : c.polygon.view()) {
    mean.x += p.x;
    mean.y += p.y;
  }
  mean.x /= static_cast<float>(c.polygon.count);
  mean.y /= static_cast<float>(c.polygon.count);
  const float vx = mean.x - c.nearest.x, vy = mean.y - c.nearest.y;
  const float f = kInside / std::fmax(std::sqrt(vx * vx + vy * vy), kInside);
  return {c.nearest.x + f * vx, c.nearest.y + f * vy};
}

// Where a ray meets the triangle, else its plane, else the triangle's centroid.
V3 point_on(const Layer& layer, std::uint32_t triangle, const Ray& ray) {
  const auto [a, b, c] = layer.corners(triangle);
  if (const auto t = intersect(ray.origin, ray.direction, a, b, c)) return vectors::at(ray, *t);
  const V3 n = vectors::cross(vectors::minus(b, a), vectors::minus(c, a));
  const float facing = vectors::dot(n, ray.direction);
  if (std::fabs(facing) > 1e-9f)
    return vectors::at(ray, vectors::dot(vectors::minus(a, ray.origin), n) / facing);
  return layer.centroid(triangle);
}

// The pointed spot past the chosen point: the direct hit, else where the pointing ray meets the
// chosen point's level; kept 8 to 600 units from the point and farther from the actor.
std::optional<V3> beyond_point(const std::optional<Hit>& first, const Ray& ray, V3 point,
                               V3 actor) {
  std::optional<V3> beyond;
  if (first) {
    beyond = first->point;
  } else if (std::fabs(ray.direction.y) > 1e-6f) {
    const float u = (point.y - ray.origin.y) / ray.direction.y;
    if (u > 0) beyond = vectors::at(ray, u);
  }
  if (!beyond) return std::nullopt;
  const float apart = ground_distance(*beyond, point);
  if (!(apart >= kBeyondMin && apart < kBeyondMax)) return std::nullopt;
  if (!(ground_distance(*beyond, actor) > ground_distance(point, actor))) return std::nullopt;
  return beyond;
}

}  // namespace

PolygonPoint nearest_on_polygon(std::span<const ScreenPoint> polygon, ScreenPoint p) {
  const std::size_t n = polygon.size();
  bool none_negative = true, none_positive = true;
  for (std::size_t i = 0; i < n; ++i) {
    const ScreenPoint a = polygon[i], b = polygon[(i + 1) % n];
    const float w = (p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y);
    none_negative = none_negative && w >= 0;
    none_positive = none_positive && w <= 0;
  }
  if (none_negative || none_positive) return {p, 0};
  PolygonPoint best;
  for (std::size_t i = 0; i < n; ++i) {
    const ScreenPoint a = polygon[i], b = polygon[(i + 1) % n];
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float dd = dx * dx + dy * dy;
    float t = 0;
    if (!(dd < 1e-9f)) t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / dd, 0.0f, 1.0f);
    const ScreenPoint side{a.x + t * dx, a.y + t * dy};
    const float distance = screen_distance(side, p);
    if (i == 0 || total_order_key(distance) < total_order_key(best.distance))
      best = {side, distance};
  }
  return best;
}

std::optional<WalkablePick> Field::pick_walkable(ScreenPoint s, float tolerance) const {
  const auto ray = camera.ray(s);
  std::optional<Hit> first;
  if (ray) {
    first = pick_ray(*ray, kInfinity);
    if (first && first->reach != Reach::Invalid) return WalkablePick{*first, std::nullopt};
  }
  const Actor* controller = controlled_actor(*this);
  if (!ray || !controller) return std::nullopt;
  const Actor& actor = *controller;
  const auto best = nearest_reachable(*this, actor, *ray, s, tolerance);
  if (!best) return std::nullopt;
  const auto aimed = camera.ray(aim_inside(*best));
  if (!aimed) return std::nullopt;
  const V3 point = point_on(layers_of(*this)[best->layer], best->triangle, *aimed);
  const Reach how = reach(actor, best->layer, best->triangle, point);
  if (how == Reach::Invalid) return std::nullopt;
  return WalkablePick{Hit{best->triangle, best->layer, point, how},
                      beyond_point(first, *ray, point, actor.position)};
}

}  // namespace qel_core::field
