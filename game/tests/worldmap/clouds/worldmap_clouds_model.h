// A host model of the clouds' frame, written from their rules: one step of drift with the wrap,
// the wrapped offsets round the masked target, the wedge's two normal clips from the apex
// behind the eye, the tilt RotY(h) RotX((p + 1024) / 8) RotY(-h) and the cloud matrix composed
// with the camera, the centre's projection and its level, the far level's depth cuts, the near
// and very near quads, the screen test, the sort-depth rule, the ordering table's entries and
// the limit after the cloud that passes 240 quads. Projections run on the geometry
// coprocessor's host reference. Its output is every word the frame leaves in the packet buffer
// and the ordering table, and the count.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/worldmap/cloud_tables.h"
#include "tests/gear_model/gear_model/gear_model_host_gte.h"

namespace worldmap_clouds_test {

using gear_model_test::HostGte;
using gear_model_test::HostMatrix;

// Word 0 is the list tag, word 1 the colour and command, then each of the four corners has a
// screen word and a texture word. The texture words' upper halves are set beforehand and must
// survive the frame.
constexpr u32 kPacketWords = 10;
// Room for the worst case: a cloud begun at 240 quads can still add a grid of 16 quads in each of
// 3 layers, and 240 + 48 = 288.
constexpr u32 kPackets = 288;
constexpr u32 kOtEntries = 1024;

// A position lies on a field of 8192 units a side, 0 to 0x1FFFFFF in 20.12. The steps are in the
// same 20.12 scale and are added once a frame.
struct Cloud {
  s32 x = 0, y = 0, z = 0;  // 20.12
  s16 step_x = 0, variant = 0, step_z = 0;
};

struct CloudScene {
  std::array<Cloud, 80> clouds{};
  s32 target_x = 0, target_z = 0;  // 20.12, unmasked
  s16 pitch = 0, heading = 0;
  s16 eye_x = 0, eye_z = 0;
  HostMatrix camera;
  gte_test::GteState gte;
};

struct CloudFrame {
  std::vector<u32> packets;  // kPackets x kPacketWords
  std::vector<u32> ot;       // kOtEntries
  u32 count = 0;
  // A cloud is counted once its centre projects, even if none of its quads is then emitted.
  std::array<u32, 3> levels{};  // clouds drawn far, near, very near
  u32 wedge_rejects = 0;
};

class CloudModel {
 public:
  CloudModel(const CloudScene& scene, u32 packets, u32 ot)
      : scene_(scene), packets_address_(packets), ot_address_(ot) {
    gte_.st = scene.gte;
  }

  // Meant for one call per model: the drift changes the model's own copy of the scene, and the
  // counts are not cleared at the start.
  CloudFrame run(std::vector<u32> packets, std::vector<u32> ot) {
    f_.packets = std::move(packets);
    f_.ot = std::move(ot);
    for (Cloud& c : scene_.clouds) {
      c.x = wrap(c.x + c.step_x);
      c.z = wrap(c.z + c.step_z);
    }
    const s32 h = scene_.heading, p = scene_.pitch;
    // Turning by -h, tilting about X and turning back tilts the clouds along the heading without
    // spinning them. The division truncates toward zero: a pitch of -300 gives 724 / 8 = 90.
    tilt_ = gte_.mul(rot_y(h), gte_.mul(rot_x((p + 1024) / 8), rot_y(-h)));
    const u32 below = edge(h - 361), above = edge(h + 361);
    // The apex lies half of 4096, so 2048 units, behind the doubled eye position. With heading 0
    // and eye_z -280, apex_z is -560 - 2048 = -2608.
    const s32 apex_x = 2 * scene_.eye_x + ((-sin(h)) >> 1);
    const s32 apex_z = 2 * scene_.eye_z + ((-cos(h)) >> 1);
    const s32 tx = scene_.target_x & 0x1FFFFFF, tz = scene_.target_z & 0x1FFFFFF;
    next_ = packets_address_;
    for (const Cloud& c : scene_.clouds) {
      const s32 dx = offset(c.x, tx), dz = offset(c.z, tz);
      const u32 point = pack(dx - apex_x, -dz - apex_z);
      // Each clip is the cross product of the point with one edge, both taken from the apex. A
      // point straight ahead makes both negative, and one exactly on an edge gives 0 and is kept.
      if (nclip(point, above, 0) > 0 || nclip(0, below, point) > 0) {
        ++f_.wedge_rejects;
      } else {
        draw_cloud(c, dx, dz);
      }
      // Tested between clouds, so a cloud that has been started always gets all its layers.
      if (f_.count > 240) break;
    }
    return f_;
  }

 private:
  using Vec = HostGte::Vec;

  static s32 sin(s32 a) {
    return qel_testkit::geometry_tables::sine(static_cast<unsigned>(a) & 4095);
  }
  static s32 cos(s32 a) {
    return qel_testkit::geometry_tables::cosine(static_cast<unsigned>(a) & 4095);
  }
  // One correction is enough because a step is far shorter than the field. Both ends are legal
  // positions: 0x1FFFFFF stays, one more becomes 0, and -1 becomes 0x1FFFFFF.
  static s32 wrap(s32 v) { return v > 0x1FFFFFF ? v - 0x2000000 : v < 0 ? v + 0x2000000 : v; }
  // Takes the shorter way round the field, giving -4096 to 4095 units. A cloud at 100 with the
  // target at 8000 is -7900 apart, which becomes 292.
  static s32 offset(s32 position, s32 target) {
    const s32 d = position - target;
    const s32 units = d >> 12;
    return d > 0xFFFFFF ? units - 8192 : units < -4096 ? units + 8192 : units;
  }
  static u32 pack(s32 lo, s32 hi) {
    return (static_cast<u32>(lo) & 0xFFFF) | static_cast<u32>(hi) << 16;
  }
  static u32 edge(s32 a) { return pack(sin(a), cos(a)); }
  static HostMatrix rot_x(s32 a) {
    HostMatrix m;
    m.m = {4096,
           0,
           0,
           0,
           static_cast<s16>(cos(a)),
           static_cast<s16>(-sin(a)),
           0,
           static_cast<s16>(sin(a)),
           static_cast<s16>(cos(a))};
    return m;
  }
  static HostMatrix rot_y(s32 a) {
    HostMatrix m;
    m.m = {static_cast<s16>(cos(a)),  0, static_cast<s16>(sin(a)), 0, 4096, 0,
           static_cast<s16>(-sin(a)), 0, static_cast<s16>(cos(a))};
    return m;
  }

  // Overwrites the three screen registers, so no projected corner may still be waiting there.
  s32 nclip(u32 a, u32 b, u32 c) {
    gte_.st.regs[12] = a, gte_.st.regs[13] = b, gte_.st.regs[14] = c;
    gte_.run(0x01400006);
    return gte_.d(24);
  }

  // The camera's rotation through each tilt column, and the camera moved by the offset.
  HostMatrix cloud_matrix(s32 dx, s32 dy, s32 dz) {
    HostMatrix m;
    // The camera must stay loaded for both the column products and the moved offset below; the
    // caller loads the finished matrix afterwards.
    gte_.load(scene_.camera);
    for (u32 j = 0; j < 3; ++j) {
      gte_.set_ir(tilt_.m[j], tilt_.m[3 + j], tilt_.m[6 + j]);
      gte_.run(0x0049E012);
      for (u32 i = 0; i < 3; ++i) m.m[3 * i + j] = static_cast<s16>(gte_.d(9 + i));
    }
    const Vec t = gte_.rt(dx, dy, dz);
    m.t = {t[0], t[1], t[2]};
    return m;
  }

  bool failed(u32 mask) const { return (gte_.flag() & mask) != 0; }
  u32 sxy(u32 n) const { return gte_.st.regs[12 + n]; }

  // Three corners by RTPT, the fourth by RTPS; false on a bit of the mask.
  bool project(const std::array<std::array<s32, 3>, 4>& q, u32 mask, std::array<u32, 4>& xy) {
    for (u32 i = 0; i < 3; ++i) gte_.set_v(i, q[i][0], q[i][1], q[i][2]);
    gte_.run(0x00080030);
    if (failed(mask)) return false;
    // Saved before the fourth corner is projected, since that pushes the screen registers along by
    // one. The depth registers hold four values, so afterwards they contain all the corners for
    // depth().
    for (u32 i = 0; i < 3; ++i) xy[i] = sxy(i);
    gte_.set_v(0, q[3][0], q[3][1], q[3][2]);
    gte_.run(0x00080001);
    if (failed(mask)) return false;
    xy[3] = sxy(2);
    return true;
  }

  // The column and the row may be satisfied by different corners. Coordinates are compared as
  // unsigned 16-bit values, so a negative one counts as off the screen.
  static bool on_screen(const std::array<u32, 4>& xy) {
    bool column = false, row = false;
    for (const u32 w : xy) {
      const u32 x = w & 0xFFFF, y = w >> 16;
      column = column || x < 320;
      row = row || y < 216;
    }
    return column && row;
  }

  // The fourth depth matters only when the third does not exceed the first two: 100, 200, 300, 400
  // gives 300, while 100, 300, 200, 400 gives 400.
  s32 depth() const {
    const s32 z0 = gte_.d(16), z1 = gte_.d(17), z2 = gte_.d(18), z3 = gte_.d(19);
    const s32 m = std::max(z0, z1);
    return z2 > m ? z2 : std::max(m, z3);
  }

  void emit(const std::array<u32, 4>& xy, s32 d, u32 uv0, u32 size) {
    // Too deep for the table: the quad takes no packet and is not counted.
    if (d >= 16 * static_cast<s32>(kOtEntries)) return;
    const u32 k = (next_ - packets_address_) / 4;
    // The far edges are set by OR, so the origin's bits under size must be clear. The corner order
    // matches square(): right is +u, and -z is +v.
    const std::array<u32, 4> uv{uv0, uv0 | size, uv0 | size << 8, uv0 | size | size << 8};
    for (u32 i = 0; i < 4; ++i) {
      f_.packets[k + 2 + 2 * i] = xy[i];
      u32& w = f_.packets[k + 3 + 2 * i];
      w = (w & 0xFFFF0000) | (uv[i] & 0xFFFF);
    }
    u32& entry = f_.ot[static_cast<u32>(d >> 4)];
    // The packet takes over the entry's old link before the entry is pointed at it. Within one
    // entry the newest quad therefore comes first in the list.
    f_.packets[k] = entry | 0x09000000;
    entry = next_ & 0xFFFFFF;
    next_ += 40;
    ++f_.count;
  }

  using Quad = std::array<std::array<s32, 3>, 4>;
  static Quad corners(const qel_testkit::worldmap::QuadCorners& c) {
    Quad q;
    for (u32 i = 0; i < 4; ++i) q[i] = {c[i].x, c[i].y, c[i].z};
    return q;
  }
  static Quad square(s32 x, s32 y, s32 z, s32 side) {
    return {{{x, y, z}, {x + side, y, z}, {x, y, z - side}, {x + side, y, z - side}}};
  }

  void draw_cloud(const Cloud& c, s32 dx, s32 dz) {
    // Z is negated here just as in the wedge test, so both see the cloud on the same side.
    const HostMatrix m = cloud_matrix(dx, c.y >> 12, -dz);
    gte_.load(m);
    gte_.set_v(0, 0, 0, 0);
    gte_.run(0x00080001);
    // The mask holds the error bits that bit 31 sums up, except bit 17, the divide overflow, so
    // that overflow alone does not drop a point.
    if (failed(0x7F85E000)) return;
    const s32 centre = gte_.d(19);
    const auto& t = qel_testkit::worldmap::cloud_tables();
    const auto origin = [&](s32 layer) {
      // Variant 0 uses origins 0 to 2 and variant 1 uses 4 to 6.
      return static_cast<u32>(t.origins[(4 * c.variant + layer) & 7]);
    };
    std::array<u32, 4> xy{};
    if (centre > 1408) {
      ++f_.levels[0];
      for (s32 layer = 0; layer < 3; ++layer) {
        if (!project(corners(t.far[layer]), 0x80000000, xy) || !on_screen(xy)) continue;
        const s32 d = depth();
        // Ends the whole cloud, not just this layer. A depth of 3400 emits nothing, while 3000
        // emits this layer and then stops at the test below.
        if (d > 3328) return;
        emit(xy, d, origin(layer), 0x3F);
        if (d > 2816) return;
      }
    } else if (centre > 1024) {
      ++f_.levels[1];
      for (s32 layer = 0; layer < 3; ++layer) {
        for (u32 q = 0; q < 4; ++q) {
          if (!project(corners(t.near[4 * layer + q]), 0x80000000, xy) || !on_screen(xy)) continue;
          // Bit 0 of q picks the right half of the 64-texel cell and bit 1 the lower half, so q =
          // 3 adds 32 to both u and v.
          emit(xy, depth(), origin(layer) + 32 * (q & 1) + (32 * (q >> 1) << 8), 0x1F);
        }
      }
    } else {
      ++f_.levels[2];
      const auto& a = t.far[0][0];
      for (s32 layer = 0; layer < 3; ++layer) {
        const s32 y = a.y - 8 * layer;
        const Quad outline = square(a.x, y, a.z, 384);
        // The outline is projected only for its flags: a failure at any of its corners skips all
        // 16 pieces of the layer.
        gte_.set_v(0, outline[0][0], outline[0][1], outline[0][2]);
        gte_.run(0x00080001);
        if (failed(0x7F85E000)) continue;
        for (u32 i = 0; i < 3; ++i)
          gte_.set_v(i, outline[i + 1][0], outline[i + 1][1], outline[i + 1][2]);
        gte_.run(0x00080030);
        if (failed(0x7F85E000)) continue;
        for (s32 r = 0; r < 4; ++r) {
          for (s32 k = 0; k < 4; ++k) {
            if (!project(square(a.x + 96 * k, y, a.z - 96 * r, 96), 0x7F85E000, xy) ||
                !on_screen(xy))
              continue;
            // Each piece covers 96 units and 16 texels; row 2, column 3 starts at u + 48, v + 32.
            emit(xy, depth(),
                 origin(layer) + 16 * static_cast<u32>(k) + (16 * static_cast<u32>(r) << 8), 0x0F);
          }
        }
      }
    }
  }

  CloudScene scene_;
  u32 packets_address_, ot_address_;
  HostGte gte_;
  HostMatrix tilt_;
  CloudFrame f_;
  // Console address of the next free packet, stepped by 40 bytes only when a quad is emitted.
  u32 next_ = 0;
};

}  // namespace worldmap_clouds_test
