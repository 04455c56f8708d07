// Sprite shadows: the sprite's current frame laid flat on its ground and drawn black, each part
// an opaque colour-modulated quad of its own texture cell, so the shadow has the frame's
// silhouette. Linked after the parts into their entry, it is drawn beneath them.
#include "gte/gte.h"
#include "hooks/scene.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"

namespace {

using namespace sprite;

constexpr u32 kShadowCommand = 0x2C000000;  // black, colour-modulated, opaque
constexpr u32 kPacketWords = 9;

// The view with its rows scaled for the ground: x by the scale, y by half of it, depth by 0, and
// moved to the ground point under the sprite.
void load_shadow_matrix(const Sprite& s) {
  MATRIX m = at<MATRIX>(kViewMatrix);
  VECTOR rows = {s.scale, s.scale / 2, 0, 0};
  ScaleMatrixL(reinterpret_cast<u32>(&m), reinterpret_cast<u32>(&rows));
  SVECTOR ground = {static_cast<s16>(s.x >> 16), s.ground, static_cast<s16>(s.z >> 16), 0};
  VECTOR q = {};
  ApplyMatrix(kViewMatrix, reinterpret_cast<u32>(&ground), reinterpret_cast<u32>(&q));
  m.t[0] += q.vx;
  m.t[1] += q.vy;
  m.t[2] += q.vz;
  set_rotation(reinterpret_cast<u32>(&m));
  qel_gte_SetTransMatrix(reinterpret_cast<u32>(&m));
}

// The part's corners on the ground: x as the drawer's, its vertical extent as depth.
void write_ground_corners(const Sprite& s, const SpritePart& part) {
  const Corners c = corners_of(s, part);
  const bool columns = (part.flags & kPartSwapColumns) != 0;
  const bool rows = (part.flags & kPartSwapRows) != 0;
  const s32 left = columns ? c.right : c.left, right = columns ? c.left : c.right;
  const u32 shift = coordinate_shift(s);
  s32 near = shifted(part.y, shift), extent = shifted(part.h + part.extra_h, shift);
  if (((s.render & kRenderFlipY) != 0) != rows) {
    near = -near;
    extent = -extent;
  }
  const s32 first_z = rows ? near + extent : near, second_z = rows ? near : near + extent;
  const s32 xs[4] = {left, right, right, left};
  const s32 zs[4] = {first_z, first_z, second_z, second_z};
  for (u32 i = 0; i < 4; i++) {
    SVECTOR& v = at<SVECTOR>(kShadowCorners + sizeof(SVECTOR) * i);
    v.vx = static_cast<s16>(xs[i]);
    v.vz = static_cast<s16>(zs[i]);
  }
}

void draw_shadow_part(const Sprite& s, const SpritePart& part, u32 ot_entry) {
  const u32 packet = queue_take(kPrimitiveBytes);
  POLY_FT4& p = folded<POLY_FT4>(packet);
  p.tag = kPacketWords << 24;
  folded<u32>(packet + 4) = kShadowCommand;
  write_ground_corners(s, part);
  project_corners(kShadowCorners, packet, true);
  p.y0 = p.y1 = static_cast<s16>(static_cast<s16>(p.y0 + p.y1) / 2);
  p.y2 = p.y3 = static_cast<s16>(static_cast<s16>(p.y2 + p.y3) / 2);
  p.tpage = part.tpage;
  p.clut = part.clut;
  write_texture(packet, part.u, part.u + part.w - 1u, part.v, part.v + part.h - 1u);
  qel_asm_link_9_words(ot_entry, packet);
}

}  // namespace

extern "C" {

void sprite_draw_shadow(u32 sprite, u32 ot_entry) {
  const Sprite& s = sprite_at(sprite);
  load_shadow_matrix(s);
  const u32 n = part_count(s);
  if (!admitted(n)) return;
  const u32 parts = renderer_of(s).parts[1];
  u32 group = 8;  // no group yet
  bool hidden = false;
  for (u32 k = 0; k < n; k++) {
    const SpritePart& part = folded<SpritePart>(parts + kPartBytes * k);
    const u32 g = part.flags & 7;
    if (g != group) {
      group = g;
      hidden = group_hidden(s, g);
    }
    if (!hidden) draw_shadow_part(s, part, ot_entry);
    qel_loop_poll();
  }
}

}  // extern "C"
