#pragma once

// The little vector arithmetic the camera and picking share, and floats in their total order.

#include <bit>
#include <cmath>
#include <cstdint>

#include "qel_core/readers/field/field.h"

namespace qel_core::field::vectors {

inline V3 plus(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 minus(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 times(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(V3 a) { return std::sqrt(dot(a, a)); }
inline float screen_distance(ScreenPoint a, ScreenPoint b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}
// The ray's point at distance t.
inline V3 at(const Ray& ray, float t) { return plus(ray.origin, times(ray.direction, t)); }

// Floats in their total order (NaNs of either sign at the ends), as signed integers.
inline std::int32_t total_order_key(float f) {
  const auto bits = std::bit_cast<std::int32_t>(f);
  return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

}  // namespace qel_core::field::vectors
