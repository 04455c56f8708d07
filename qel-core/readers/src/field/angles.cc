// The small angle functions of the assist, in game angles (4096 to a turn).
#include <cmath>
#include <limits>

#include "qel_core/readers/field/field.h"

namespace qel_core::field {

namespace {

// Rounded half away from zero, saturated to 32 bits; not-a-number gives 0.
std::int32_t saturated(float value) {
  const float r = std::round(value);
  if (std::isnan(r)) return 0;
  if (r >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (r < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

}  // namespace

std::uint16_t heading(float dx, float dz) {
  const float turns = std::atan2(-dz, dx) / 6.2831855f;
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(saturated(turns * 4096.0f)) & 0xFFF);
}

std::uint16_t screen_direction(std::int32_t a, std::int32_t b, bool half_turn) {
  const std::uint32_t sum =
      static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b) + (half_turn ? 2048u : 0u);
  return static_cast<std::uint16_t>(sum & 0xFFF);
}

std::array<bool, 4> dpad_of_sector(std::uint32_t sector) {
  // Up, Down, Left, Right from sector 0 (right) a half quadrant at a time toward down.
  static constexpr std::array<std::array<bool, 4>, 8> kSectors = {{
      {false, false, false, true},
      {false, true, false, true},
      {false, true, false, false},
      {false, true, true, false},
      {false, false, true, false},
      {true, false, true, false},
      {true, false, false, false},
      {true, false, false, true},
  }};
  return kSectors[sector % 8];
}

}  // namespace qel_core::field
