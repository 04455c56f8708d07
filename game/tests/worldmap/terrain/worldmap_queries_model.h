// A host model of the terrain queries and the move probe, written from their rules over a kit
// area rather than from the module's code: the cell and attribute under a point from the
// area's cells, the layer by the shape's dividing line, the triangle by the split bit, the
// plane height and normal (the normalisation as the geometry library's formula gives it, its
// inverse-root entry read from the console's memory), the wave corners, and the probe's
// boundary steps and slide. All arithmetic is the console's 32-bit arithmetic.
#pragma once

#include <cstdint>
#include <functional>

#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/worldmap/terrain.h"
#include "qel_testkit/worldmap/terrain_tables.h"

namespace worldmap_queries_test {

struct V3 {
  std::int32_t x = 0, y = 0, z = 0;
  bool operator==(const V3&) const = default;
};

// 32-bit wrapping arithmetic.
inline std::int32_t wrap32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}
inline std::int32_t mul(std::int32_t a, std::int32_t b) {
  return wrap32(static_cast<std::int64_t>(a) * b);
}
inline std::int32_t add(std::int32_t a, std::int32_t b) {
  return wrap32(static_cast<std::int64_t>(a) + b);
}
inline std::int32_t sub(std::int32_t a, std::int32_t b) {
  return wrap32(static_cast<std::int64_t>(a) - b);
}
inline std::int32_t low16(std::int32_t v) { return static_cast<std::int16_t>(v); }
// The console's division: truncating, with its answers for a zero divisor and the one overflow.
inline std::int32_t console_div(std::int32_t a, std::int32_t b) {
  if (b == 0) return a >= 0 ? -1 : 1;
  if (a == INT32_MIN && b == -1) return a;
  return a / b;
}

class QueryModel {
 public:
  struct Probe {
    std::int32_t result = 0;
    bool slide_written = false;
    V3 slide;  // y only meaningful when slide_y_written
    bool slide_y_written = false;
    V3 target;  // the target as the probe leaves it (y not set)
    bool blocking_written = false;
    V3 blocking;  // x and z of the point copied to the blocking point; y from Q1's
  };

  // `inverse_root` answers the signed entry at the normaliser's table address for an index.
  QueryModel(const qel_testkit::worldmap::Terrain& terrain,
             std::function<std::int32_t(std::int32_t)> inverse_root, std::int32_t phase_x,
             std::int32_t phase_z)
      : t_(terrain),
        tables_(qel_testkit::worldmap::terrain_tables()),
        inverse_root_(std::move(inverse_root)),
        phase_x_(phase_x),
        phase_z_(phase_z) {}

  std::int32_t extent_x() const { return static_cast<std::int32_t>(t_.blocks_x()) << 23; }
  std::int32_t extent_z() const { return static_cast<std::int32_t>(t_.blocks_z()) << 23; }

  static std::int32_t fine(std::int32_t v) { return (v / 8) & 0xFFFF; }
  static std::int32_t cell_of(std::int32_t v) { return v >> 19; }

  V3 wrapped(V3 p) const {
    if (p.x >= extent_x()) p.x -= extent_x();
    if (p.x < 0) p.x += extent_x();
    if (p.z >= extent_z()) p.z -= extent_z();
    if (p.z < 0) p.z += extent_z();
    return p;
  }

  // Where the cell word of the point lies, with the area's blocks placed `block_bytes` apart.
  std::uint32_t cell_address(std::int32_t x, std::int32_t z, std::uint32_t blocks,
                             std::uint32_t block_bytes) const {
    const std::int32_t cx = cell_of(x), cz = cell_of(z);
    const std::uint32_t block =
        static_cast<std::uint32_t>(cx / 16 + static_cast<std::int32_t>(t_.blocks_x()) * (cz / 16));
    const std::uint32_t quarter = static_cast<std::uint32_t>((cx % 16) / 8 + 2 * ((cz % 16) / 8));
    return blocks + block_bytes * block + 324 * quarter + 36 * static_cast<std::uint32_t>(cz % 8) +
           4 * static_cast<std::uint32_t>(cx % 8);
  }

  std::int16_t attribute(std::int32_t x, std::int32_t z) const {
    return static_cast<std::int16_t>(
        qel_testkit::worldmap::attribute_word(t_.attribute(cell_of(x), cell_of(z))));
  }

  std::int32_t layer(std::int32_t x, std::int32_t z) const {
    const auto& a = t_.attribute(cell_of(x), cell_of(z));
    const auto& p = tables_.split_points[a.shape];
    const auto& n = tables_.split_normals[a.shape];
    const std::int32_t s = (mul(fine(x) - p.x, n.x) >> 12) + (mul(fine(z) - p.z, n.z) >> 12);
    return s > 0 ? a.front_layer : a.back_layer;
  }

  bool may_enter(std::int32_t mode, V3 p) const { return tables_.passable(mode, layer(p.x, p.z)); }

  std::int32_t height(std::int32_t x, std::int32_t z) const {
    const Cell c = ground_cell(x, z, 1);
    const std::int32_t px = fine(x), pz = fine(z);
    const V3 n = normal_of(c, px, pz, 16);
    const V3 plane = c.split ? V3{0, c.h00 * 4096, 0} : V3{65536, c.h01 * 4096, 0};
    return mul(on_plane({px, 0, -pz}, plane, n), 8);
  }

  V3 normal(std::int32_t x, std::int32_t z) const {
    return normal_of(ground_cell(x, z, 1), fine(x), fine(z), 16);
  }

  std::int32_t wave(std::int32_t x, std::int32_t z) const {
    Cell c = ground_cell(x, z, 8);
    const std::int32_t k = (x >> 19) & 7, r = (z >> 19) & 7;
    const auto w = [&](std::int32_t dr, std::int32_t dk) {
      return (sine(phase_x_ + 512 * (k + dk)) * sine(phase_z_ + 512 * (r + dr))) >> 19;
    };
    c.h00 += w(0, 0);
    c.h01 += w(0, 1);
    c.h10 += w(1, 0);
    c.h11 += w(1, 1);
    const V3 n = normal_of(c, fine(x), fine(z), 128);
    const V3 plane = c.split ? V3{0, c.h00, 0} : V3{128, c.h01, 0};
    return on_plane({(x >> 12) & 127, 0, -((z >> 12) & 127)}, plane, n) << 12;
  }

  // point.y on the plane through `plane` with normal `n`.
  static std::int32_t on_plane(V3 point, V3 plane, V3 n) {
    const std::int32_t sum = add(mul(n.z, sub(plane.z, point.z)), mul(n.x, sub(plane.x, point.x)));
    return add(plane.y, console_div(sum, n.y));
  }

  // The geometry library's normalisation to length 4096.
  V3 normalised(V3 v) const {
    const std::int32_t x = low16(v.x), y = low16(v.y), z = low16(v.z);
    const std::int32_t s =
        wrap32(static_cast<std::int64_t>(x) * x + static_cast<std::int64_t>(y) * y +
               static_cast<std::int64_t>(z) * z);
    std::int32_t count = 0;  // leading bits equal to the sign bit
    for (int bit = 31; bit >= 0 && (((s >> bit) & 1) == ((s >> 31) & 1)); --bit) count++;
    const std::int32_t even = count & ~1;
    const std::int32_t m = count <= 23 ? s >> (24 - even)
                                       : wrap32(static_cast<std::int64_t>(
                                             static_cast<std::uint32_t>(s) << ((even - 24) & 31)));
    const std::int32_t factor = inverse_root_(m);
    const int shift = ((30 - even) >> 1) & 31;
    return {wrap32(static_cast<std::int64_t>(factor) * x) >> shift,
            wrap32(static_cast<std::int64_t>(factor) * y) >> shift,
            wrap32(static_cast<std::int64_t>(factor) * z) >> shift};
  }

  static V3 cross(V3 a, V3 b) {
    a = {low16(a.x), low16(a.y), low16(a.z)};
    b = {low16(b.x), low16(b.y), low16(b.z)};
    return {wrap32(static_cast<std::int64_t>(a.y) * b.z - static_cast<std::int64_t>(a.z) * b.y),
            wrap32(static_cast<std::int64_t>(a.z) * b.x - static_cast<std::int64_t>(a.x) * b.z),
            wrap32(static_cast<std::int64_t>(a.x) * b.y - static_cast<std::int64_t>(a.y) * b.x)};
  }

  Probe probe(V3 position, V3 direction, std::int32_t step, std::int32_t mode) const {
    Probe out;
    V3 t = position;
    t.x = add(position.x, mul(direction.x, step) >> 12);
    t.z = add(position.z, mul(direction.z, step) >> 12);
    out.target = t;
    const std::int32_t sx = sign(cell_of(t.x) - cell_of(position.x));
    const std::int32_t sz = sign(cell_of(t.z) - cell_of(position.z));
    std::int32_t r = 0;
    const auto step_axis = [&](bool x) {
      return boundary(position, t, direction, mode, x, (x ? sx : sz) > 0, out);
    };
    if (sx != 0 && sz != 0) {
      const std::int32_t kx = (position.x & ~0x7FFFF) + (sx > 0 ? 0x80000 : 0);
      const std::int32_t kz = (position.z & ~0x7FFFF) + (sz > 0 ? 0x80000 : 0);
      const std::int32_t ax = low16((position.x - kx) >> 12), az = low16((position.z - kz) >> 12);
      const std::int32_t bx = low16((t.x - kx) >> 12), bz = low16((t.z - kz) >> 12);
      const std::int32_t c =
          wrap32(static_cast<std::int64_t>(bx) * az - static_cast<std::int64_t>(ax) * bz);
      if (c == 0) {
        r = step_axis(true);
      } else {
        const bool x_first = sx == sz ? c < 0 : c > 0;
        r = step_axis(x_first);
        if (r == 0) r = step_axis(!x_first);
      }
    } else if (sx != 0) {
      r = step_axis(true);
    } else if (sz != 0) {
      r = step_axis(false);
    }
    V3 blocking = out.blocking;
    if (r == 0) {
      out.target = wrapped(t);
      if (may_enter(mode, out.target)) {
        out.result = 1;
        return out;
      }
      blocking = out.target;
    } else if (r == 2 || r == 3) {
      out.slide_written = out.slide_y_written = true;
      out.slide = r == 2 ? V3{direction.x < 0 ? -4096 : 4096, 0, 0}
                         : V3{0, 0, direction.z < 0 ? -4096 : 4096};
      return out;
    }
    const auto& v = tables_.slope_normals[attribute(blocking.x, blocking.z) & 15];
    const std::int32_t dot = add(mul(v.x, direction.x), mul(v.z, direction.z));
    out.slide_written = true;
    if (dot == 0) {
      out.slide_y_written = true;
      out.slide = {0, 0, 0};
    } else {
      out.slide = dot > 0 ? V3{v.x, 0, v.z} : V3{-v.x, 0, -v.z};
    }
    return out;
  }

 private:
  struct Cell {
    std::int32_t h00, h01, h10, h11;
    bool split;
  };

  static std::int32_t sign(std::int32_t v) { return (v > 0) - (v < 0); }
  static std::int32_t sine(std::int32_t a) {
    return qel_testkit::geometry_tables::sine(static_cast<unsigned>(a) & 4095);
  }

  Cell ground_cell(std::int32_t x, std::int32_t z, std::int32_t scale) const {
    const std::int32_t cx = cell_of(x), cz = cell_of(z);
    return {scale * t_.height(cx, cz), scale * t_.height(cx + 1, cz), scale * t_.height(cx, cz + 1),
            scale * t_.height(cx + 1, cz + 1), t_.cell(cx, cz).split != 0};
  }

  // The triangle's normal from its two edges (x along columns, z against rows, side `u`).
  V3 normal_of(const Cell& c, std::int32_t px, std::int32_t pz, std::int32_t u) const {
    V3 e1, e2;
    if (c.split) {
      const auto& d = tables_.diagonal_normals[1];
      if (mul(px, d.x) - mul(pz, d.z) < 0) {
        e1 = {u, c.h11 - c.h00, -u};
        e2 = {0, c.h10 - c.h00, -u};
      } else {
        e1 = {u, c.h01 - c.h00, 0};
        e2 = {u, c.h11 - c.h00, -u};
      }
    } else {
      const auto& d = tables_.diagonal_normals[0];
      if (mul(d.x, px - 65536) - mul(pz, d.z) < 0) {
        e1 = {-u, c.h10 - c.h01, -u};
        e2 = {-u, c.h00 - c.h01, 0};
      } else {
        e1 = {0, c.h11 - c.h01, -u};
        e2 = {-u, c.h10 - c.h01, -u};
      }
    }
    return normalised(cross(e2, e1));
  }

  // One boundary step; on a closed first point it records the blocking point.
  std::int32_t boundary(V3 p, V3 t, V3 d, std::int32_t mode, bool x, bool upward,
                        Probe& out) const {
    const auto a_of = [x](const V3& v) { return x ? v.x : v.z; };
    const auto o_of = [x](const V3& v) { return x ? v.z : v.x; };
    const std::int32_t pa = a_of(p), po = o_of(p);
    const std::int32_t slope =
        console_div(wrap32(static_cast<std::int64_t>(o_of(d)) << 12), a_of(d));
    const std::int32_t d_edge = upward ? sub(a_of(t) & ~0x7FFFF, pa) : -(pa & 0x7FFFF);
    const std::int32_t q1a = upward ? add(pa, d_edge - 1) : add(pa, d_edge);
    const std::int32_t q2a = upward ? add(pa, d_edge) : add(pa, d_edge - 1);
    const auto point = [&](std::int32_t qa) {
      const std::int32_t qo = add(po, mul(slope, sub(qa, pa)) >> 12);
      return wrapped(x ? V3{qa, 0, qo} : V3{qo, 0, qa});
    };
    const V3 q1 = point(q1a);
    if (!may_enter(mode, q1)) {
      out.blocking_written = true;
      out.blocking = q1;
      return 1;
    }
    return may_enter(mode, point(q2a)) ? 0 : (x ? 3 : 2);
  }

  const qel_testkit::worldmap::Terrain& t_;
  const qel_testkit::worldmap::TerrainTables& tables_;
  std::function<std::int32_t(std::int32_t)> inverse_root_;
  std::int32_t phase_x_, phase_z_;
};

}  // namespace worldmap_queries_test
