// The console's generator as tests see it: seed x 1103515245 + 12345, each draw the 15 bits from
// bit 16; and the seed whose next draw is `draw`, through the multiplier's inverse modulo 2^32
// (Newton's steps).
#pragma once

#include <cstdint>

namespace console_rand {

inline std::uint32_t seed_for_draw(std::uint32_t draw) {
  constexpr std::uint32_t kMultiplier = 1103515245u;
  std::uint32_t inverse = kMultiplier;
  for (std::uint32_t k = 0; k < 5; ++k) inverse *= 2 - kMultiplier * inverse;
  return ((draw << 16) - 12345u) * inverse;
}

}  // namespace console_rand
