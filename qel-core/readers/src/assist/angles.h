#pragma once

// The circular distance of two game angles, 4096 to a turn.

#include <cstdint>

namespace qel_core::assist {

// The circular distance of two game angles (4096 to a turn).
inline std::uint32_t angle_apart(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t d = (a - b) & 0xFFF;
  return d < 2048 ? d : 4096 - d;
}

}  // namespace qel_core::assist
