// The host's model of the target cursor's direction search, written from its rules: the
// arctangent of the kit's table (4096 units a turn, 0 along +x), the four windows, and the
// nearest listed candidate inside the window, the first of equal distances winning.
#pragma once

#include <cstdint>

#include "qel_testkit/geometry_tables.h"

namespace battle_target_model {

using s32 = std::int32_t;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;

inline s32 angle_of(s32 y, s32 x) {
  if (y == 0 && x == 0) return 0;
  const s32 a = y < 0 ? -y : y, b = x < 0 ? -x : x;
  using qel_testkit::geometry_tables::arctangent;
  s32 angle = a < b ? arctangent(static_cast<u32>((a << 10) / b))
                    : 1024 - arctangent(static_cast<u32>((b << 10) / a));
  if (x < 0) angle = 2048 - angle;
  return y < 0 ? -angle : angle;
}

inline bool window_holds(u32 direction, s32 a) {
  switch (direction) {
    case 0:
      return a >= -512 && a < 512;
    case 1:
      return a >= -1536 && a < -512;
    case 2:
      return a >= 1536 || a < -1536;
    case 3:
      return a >= 512 && a < 1536;
    default:
      return false;
  }
}

// The slots' ground points and the candidate list (255 empty).
struct Layout {
  u16 x[11]{}, z[11]{};
  u8 candidates[12]{255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
};

inline u8 nearest(const Layout& l, u8 current, u32 direction) {
  u8 best = current;
  s32 best_distance = 0xFFFFFF;
  for (u32 k = 0; k < 11; ++k) {
    const u8 c = l.candidates[k];
    if (c == 255 || c == current) continue;
    const s32 dx = s32(l.x[c]) - s32(l.x[current]), dz = s32(l.z[c]) - s32(l.z[current]);
    if (!window_holds(direction, angle_of(dz, dx))) continue;
    const s32 d = static_cast<s32>(u32(dx) * u32(dx) + u32(dz) * u32(dz));
    if (d < best_distance) best_distance = d, best = c;
  }
  return best;
}

}  // namespace battle_target_model
