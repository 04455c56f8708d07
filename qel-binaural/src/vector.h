#pragma once

// Directions in the listener's frame.

#include <cmath>
#include <optional>

#include "qel_binaural/render.h"

namespace qel_binaural::render {

inline float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The vector scaled to unit length; none when it is 1e-6 long or shorter, infinite or not a
// number.
inline std::optional<Vec3> unit(const Vec3& v) {
  const float length = std::sqrt(dot(v, v));
  if (!(length > 1e-6f) || !std::isfinite(length)) return std::nullopt;
  return Vec3{v[0] / length, v[1] / length, v[2] / length};
}

}  // namespace qel_binaural::render
