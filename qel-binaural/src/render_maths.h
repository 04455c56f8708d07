#pragma once

// The renderer's small arithmetic, shared by its per-frame and its block-end halves.

#include <algorithm>
#include <cmath>
#include <optional>

#include "qel_binaural/render.h"

namespace qel_binaural::render {

// A 16-bit sample or volume at full scale.
inline constexpr float kFullScale = 32768.0f;

inline float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The vector scaled to unit length; none when it is 1e-6 long or shorter, infinite or not a
// number.
inline std::optional<Vec3> unit(const Vec3& v) {
  const float length = std::sqrt(dot(v, v));
  if (!(length > 1e-6f) || !std::isfinite(length)) return std::nullopt;
  return Vec3{v[0] / length, v[1] / length, v[2] / length};
}

// One step toward the target, never past it.
inline float step_toward(float value, float target, float step) {
  return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

}  // namespace qel_binaural::render
