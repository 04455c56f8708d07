// The arena camera's look-at on the host's coprocessor, step by step as the rig's aim takes it:
// the view matrix from `position` looking at `focus` (the screen scale the identity), its
// translation the position turned into view space.
#pragma once

#include <array>
#include <cstdint>

#include "tests/gear_model/gear_model/gear_model_host_gte.h"

namespace arena_test {

inline gear_model_test::HostMatrix look_at(gear_model_test::HostGte& gte,
                                           const std::array<std::int32_t, 3>& position,
                                           const std::array<std::int32_t, 3>& focus) {
  using gear_model_test::HostGte;
  using s16 = std::int16_t;
  std::array<std::int32_t, 3> d{};
  for (unsigned k = 0; k < 3; k++) d[k] = static_cast<s16>(position[k] - focus[k]);
  const auto cross = [&](const HostGte::Vec& a, const HostGte::Vec& b) {
    gte.set_rotation(
        {static_cast<s16>(a[0]), 0, 0, 0, static_cast<s16>(a[1]), 0, 0, 0, static_cast<s16>(a[2])});
    gte.set_ir(b[0], b[1], b[2]);
    gte.run(0x4B78000C);
    return gte.mac();
  };
  const HostGte::Vec z = gte.normal({-d[0], -d[1], -d[2]});
  const HostGte::Vec x = gte.normal(cross({0, 4096, 0}, z));
  const HostGte::Vec y = gte.normal(cross(z, x));
  gear_model_test::HostMatrix v;
  for (unsigned k = 0; k < 3; k++) {
    v.m[k] = static_cast<s16>(x[k]);
    v.m[3 + k] = static_cast<s16>(y[k]);
    v.m[6 + k] = static_cast<s16>(z[k]);
  }
  v.t = {0, 0, 0};
  gte.load(v);
  const HostGte::Vec f = gte.rt(d[0], d[1], d[2]);
  v.t = {-f[0], -f[1], -f[2]};
  return v;
}

}  // namespace arena_test
