// What the scenes' actors share: quads restyled as glowing semi-transparent ones (plain or
// blue), their recolouring for a fade, a value stepped toward a target and a point of a
// quadratic B-spline path.
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "worldmap/scenes/scenes.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr u8 kQuadWords = 9;
constexpr u8 kTexturedQuad = 0x2C;
constexpr u8 kSemiTransparent = 0x02;

struct Look {
  u16 tpage, clut;
  u8 r, g, b;
};

POLY_FT4& quad(u32 quads, s32 i) {
  return folded<POLY_FT4>(quads + kPolyFt4Bytes * static_cast<u32>(i));
}

// Both display buffers draw the same restyled quads: buffer 0's array is copied over buffer 1's.
void restyle(u32 object, u32 quads, s32 count, const Look& look) {
  for (s32 i = 0; i < count; i++) {
    POLY_FT4& q = quad(quads, i);
    q.tag = (q.tag & 0x00FFFFFF) | static_cast<u32>(kQuadWords) << 24;
    q.code = kTexturedQuad;
    q.tpage = look.tpage;
    q.clut = look.clut;
    q.code = static_cast<u8>(q.code | kSemiTransparent);
    q.r0 = look.r;
    q.g0 = look.g;
    q.b0 = look.b;
    qel_loop_poll();
  }
  if (count <= 0) return;
  const SceneObject& o = folded<SceneObject>(object);
  libc_memcpy(o.packets[1], o.packets[0], count * static_cast<s32>(kPolyFt4Bytes));
}

s32 magnitude(s32 v) { return v < 0 ? static_cast<s32>(0u - static_cast<u32>(v)) : v; }

}  // namespace

extern "C" {

void worldmap_build_translucent_quads(u32 object, u32 quads, s32 count) {
  // An 8-bit page blended back plus a quarter of front, texels as they are.
  restyle(object, quads, count, {GetTPage(1, 3, 832, 256), GetClut(256, 511), 128, 128, 128});
}

void worldmap_build_blue_translucent_quads(u32 object, u32 quads, s32 count, s32 rate) {
  // Red and green modulated by 60/128, blue by 192/128.
  restyle(object, quads, count, {GetTPage(0, rate, 768, 256), GetClut(0, 511), 60, 60, 192});
}

void worldmap_set_quad_colors(u32 quads, s32 count, s32 r, s32 g, s32 b) {
  for (s32 i = 0; i < count; i++) {
    POLY_FT4& q = quad(quads, i);
    q.r0 = static_cast<u8>(r);
    q.g0 = static_cast<u8>(g);
    q.b0 = static_cast<u8>(b);
    qel_loop_poll();
  }
}

s32 worldmap_step_value_toward(s32 current, s32 target, s32 step) {
  if (current == target) return target;
  // The step keeps the sign the caller gave it; a distance equal to its size still takes it.
  const s32 distance = static_cast<s32>(static_cast<u32>(target) - static_cast<u32>(current));
  if (magnitude(distance) >= magnitude(step)) {
    return static_cast<s32>(static_cast<u32>(current) + static_cast<u32>(step));
  }
  return target;
}

void worldmap_eval_quadratic_bspline(s32 t, u32 p0, u32 p1, u32 p2, u32 out) {
  // Each weight is truncated on its own, so the three add up to 65536 or up to 2 less.
  const s32 m = 4096 - t;
  const s32 w0 = (m * m * 8) >> 12;
  const s32 w1 = ((t * m) >> 8) + 0x8000;
  const s32 w2 = (t * t * 8) >> 12;
  const SVECTOR& a = folded<SVECTOR>(p0);
  const SVECTOR& b = folded<SVECTOR>(p1);
  const SVECTOR& c = folded<SVECTOR>(p2);
  const auto mix = [&](s16 x0, s16 x1, s16 x2) {
    return static_cast<s32>(static_cast<u32>(w0 * x0) + static_cast<u32>(w1 * x1) +
                            static_cast<u32>(w2 * x2));
  };
  VECTOR& r = folded<VECTOR>(out);
  r.vx = mix(a.vx, b.vx, c.vx);
  r.vy = mix(a.vy, b.vy, c.vy);
  r.vz = mix(a.vz, b.vz, c.vz);
}

}  // extern "C"
