// The walk of an acting sprite as the approach routines and the battle menu are meant to make it:
// each leg's distance and heading, its run or walk speed as the kit's animations give it, one
// step a frame, a leg covered once its distance stops shrinking, the run beside the target from
// the side the sprite comes from, and the arrival. Roots and headings come from the module's
// geometry library (whose tables are the kit's), the velocity from the kit's sine table.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "qel_testkit/geometry_tables.h"

namespace battle_slot_sprites_test {

struct WalkModel {
  using s32 = std::int32_t;
  using u32 = std::uint32_t;
  struct Leg {
    s32 x, z;
    bool run;
  };
  s32 x = 0, z = 0;    // 16.16
  s32 vx = 0, vz = 0;  // per frame, 16.16
  s32 tx = 0, tz = 0;  // whole units
  s32 state = 0, distance = 0;
  u32 next = 0;  // the next leg
  bool arrived = false;
  std::vector<Leg> legs;
  s32 target_x = 0, target_z = 0;
  std::function<s32(s32)> root;
  std::function<s32(u32 point, u32 origin)> heading;

  s32 whole_x() const { return x >> 16; }
  s32 whole_z() const { return z >> 16; }
  static u32 packed(s32 px, s32 pz) {
    return static_cast<u32>(static_cast<std::uint16_t>(pz)) << 16 | static_cast<std::uint16_t>(px);
  }
  s32 ground(s32 dx, s32 dz) const { return root(dx * dx + dz * dz); }
  void walk_to(s32 x2, s32 z2, bool run) {
    tx = x2;
    tz = z2;
    distance = ground(whole_x() - tx, whole_z() - tz);
    const s32 d = heading(packed(tx, tz), packed(whole_x(), whole_z())) & 4095;
    const s32 l = run ? 0x8000 : 0x4000;  // the speed over 16, by the normal divisor
    vx = (l * (qel_testkit::geometry_tables::cosine(static_cast<unsigned>(d)) >> 2)) >> 6;
    vz = (-(l * (qel_testkit::geometry_tables::sine(static_cast<unsigned>(d)) >> 2))) >> 6;
    state = 6;
  }
  void beside() {
    if (next < legs.size()) {
      walk_next();
      return;
    }
    x = tx * 65536;
    z = tz * 65536;
    tx = whole_x() < target_x ? target_x - 80 : target_x + 80;
    tz = target_z;
    if (whole_x() == tx && whole_z() == tz) {
      arrived = true;
      return;
    }
    walk_to(tx, tz, true);
    state = 2;
  }
  void walk_next() {
    if (next >= legs.size()) {
      tx = whole_x();
      tz = whole_z();
      beside();
      return;
    }
    const Leg& l = legs[next++];
    walk_to(l.x, l.z, l.run);
  }
  void frame() {
    x += (vx >> 4) * 16;
    z += (vz >> 4) * 16;
    if (arrived) return;
    const s32 d = ground(whole_x() - tx, whole_z() - tz);
    if (d != 0 && d <= distance) {
      distance = d;
      return;
    }
    if (state == 6) {
      walk_next();
    } else {
      beside();
    }
  }
};

}  // namespace battle_slot_sprites_test
