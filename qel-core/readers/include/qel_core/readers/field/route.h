#pragma once

// Routes over the walk mesh: the obstacle masks, the `Route` the assist walks, the funnel that
// pulls a corridor of triangles tight, and the ground geometry other parts share. The planner
// itself (`Field::route` and its stages, `Field::reachable`, `Field::reach`) is in field.h.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qel_core/readers/field/field.h"
#include "qel_core/readers/field/search.h"

namespace qel_core::field {

// Actor flags that leave an actor out of an obstacle list.
inline constexpr std::uint32_t kObstacleMask = 0x1;
inline constexpr std::uint32_t kInTheWayMask = 0x1000001;
inline constexpr std::uint32_t kPlanningMask = 0x81;
inline constexpr std::uint32_t kPlansAlone = 0x80;  // the actor's own flag: no obstacles

// Consecutive waypoints closer than this on the ground are one.
inline constexpr float kMergeDistance = 0.5f;

struct Route {
  std::optional<Jump> jump;  // the leap that ends the walked part
  std::vector<V3> points;    // after the actor's position, in walking order
  V3 target;
  float length = 0;  // the points' ground length plus the cost left beyond them
  bool has_jump = false;
  bool operator==(const Route&) const = default;
};

// The waypoints after `start` through a corridor of one layer's triangles (consecutive ones
// neighbours) to `end`, kept `clearance` off the corridor's sides where the sides are wide
// enough: at most one more than the corridor's portals. None for a corridor it cannot walk: a
// triangle outside the layer, two consecutive ones not linked, or a string that would not move
// forward.
std::optional<std::vector<V3>> funnel(const Layer& layer, std::span<const std::uint32_t> corridor,
                                      V3 start, V3 end, float clearance);
// The ground length of the polyline from `start` through the points.
float path_length(V3 start, std::span<const V3> points);
// The ground distance from p to the segment (a, b).
float segment_planar(V3 p, V3 a, V3 b);
// The ray distance (in units of the direction's length) where the ray hits the triangle.
std::optional<float> intersect(V3 origin, V3 direction, V3 a, V3 b, V3 c);

// The hash of a field's attribute words the reach answers are kept under.
std::uint64_t attribute_hash(std::span<const std::uint32_t> words);

}  // namespace qel_core::field
