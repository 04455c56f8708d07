// Actors under a screen point or near a pointing ray: the other present actors off the
// controlled one's spot, each tested at its feet and its middle.
#include <algorithm>
#include <cmath>

#include "field/vectors.h"
#include "qel_core/readers/field/graph.h"
#include "qel_core/readers/field/pick.h"

namespace qel_core::field {

namespace {

using vectors::total_order_key;

// Followers standing on the leader are this close.
constexpr float kOnTheSpot = 2.0f;

struct TestPoints {
  V3 feet, middle;
};

// The lesser distance: the middle's unless the feet's is smaller or the middle's is not a
// number.
float lesser(float feet, float middle) {
  return (feet < middle || std::isnan(middle)) ? feet : middle;
}

// The counting candidate of least distance, the earlier slot on equal distances; `distance`
// gives a candidate's distance or none.
template <typename Distance>
std::optional<std::uint32_t> nearest_actor(const Field& field, float tolerance, Distance distance) {
  const Actor* controller = controlled_actor(field);
  if (!controller) return std::nullopt;
  std::optional<std::pair<std::uint32_t, float>> best;
  for (std::uint32_t slot = 0; slot < field.actors.size(); ++slot) {
    const auto& actor = field.actors[slot];
    if (!actor || slot == *field.controlled || (actor->flags & 1) ||
        !(ground_distance(actor->position, controller->position) > kOnTheSpot))
      continue;
    const V3 feet = actor->position;
    const V3 middle{feet.x,
                    feet.y - static_cast<float>(std::max<std::int16_t>(actor->height, 0)) * 0.5f,
                    feet.z};
    const std::optional<float> d = distance(TestPoints{feet, middle});
    if (!d || !(*d <= tolerance)) continue;
    if (!best || total_order_key(*d) < total_order_key(best->second)) best = std::pair{slot, *d};
  }
  if (!best) return std::nullopt;
  return best->first;
}

}  // namespace

std::optional<std::uint32_t> Field::actor_at(ScreenPoint s, float tolerance) const {
  return nearest_actor(*this, tolerance, [&](const TestPoints& q) -> std::optional<float> {
    const auto on_screen = [&](V3 p) -> std::optional<float> {
      const auto at = camera.project(p);
      if (!at) return std::nullopt;
      return vectors::screen_distance(*at, s);
    };
    const auto feet = on_screen(q.feet), middle = on_screen(q.middle);
    if (feet && middle) return lesser(*feet, *middle);
    return feet ? feet : middle;
  });
}

std::optional<std::uint32_t> Field::actor_near_ray(const Ray& ray, float length,
                                                   float tolerance) const {
  const float dd = vectors::dot(ray.direction, ray.direction);
  if (!(dd > 0)) return std::nullopt;
  // A negative or not-a-number length reaches no farther than the origin.
  const float reach = length >= 0 ? length : 0.0f;
  return nearest_actor(*this, tolerance, [&](const TestPoints& q) -> std::optional<float> {
    const auto off_ray = [&](V3 p) {
      const float t =
          std::clamp(vectors::dot(vectors::minus(p, ray.origin), ray.direction) / dd, 0.0f, reach);
      return vectors::length(vectors::minus(p, vectors::at(ray, t)));
    };
    return lesser(off_ray(q.feet), off_ray(q.middle));
  });
}

}  // namespace qel_core::field
