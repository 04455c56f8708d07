// The curve weight rows the battle effects suite writes in place of the battle overlay's: a cubic
// B-spline basis sampled at (row % 8) / 8, scaled by 16384.
#pragma once

#include <cmath>
#include <cstdint>

namespace battle_effects_test {

inline std::int32_t bspline_weight(unsigned row, unsigned k) {
  const double t = (row % 8) / 8.0;
  const double b[4] = {(1 - t) * (1 - t) * (1 - t) / 6, (3 * t * t * t - 6 * t * t + 4) / 6,
                       (-3 * t * t * t + 3 * t * t + 3 * t + 1) / 6, t * t * t / 6};
  return static_cast<std::int32_t>(std::lround(b[k & 3] * 16384));
}

}  // namespace battle_effects_test
