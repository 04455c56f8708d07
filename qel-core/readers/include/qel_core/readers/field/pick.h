#pragma once

// Picking on the field: what lies under a screen point or along a pointing ray (`Field::pick`,
// `Field::pick_ray`, `Field::pick_walkable`, `Field::actor_at`, `Field::actor_near_ray`, in
// field.h), and the screen geometry they share.

#include <cstdint>
#include <span>

#include "qel_core/readers/field/field.h"

namespace qel_core::field {

// The nearest point of a screen polygon to a point, and its distance.
struct PolygonPoint {
  ScreenPoint point;
  float distance = 0;
  bool operator==(const PolygonPoint&) const = default;
};

// The point itself at distance 0 when it lies inside the polygon (either winding, edges
// included), else the nearest point of its sides, the earlier side on equal distances.
PolygonPoint nearest_on_polygon(std::span<const ScreenPoint> polygon, ScreenPoint p);

// The field's controlled actor; none when its slot is empty.
const Actor* controlled_actor(const Field& field);

// How many times this thread has rebuilt the ray pick's grid cache; tests count rebuilds.
std::uint64_t pick_grid_builds();

}  // namespace qel_core::field
