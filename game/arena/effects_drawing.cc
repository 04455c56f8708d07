// The view's effects phase: falling sparkles as screen-facing billboards, trail and line
// sparkles as quads joined to the sparkle before them, the ground particles (half of them a
// frame, by buffer parity) and the thrown cells projected three at a time into their tile lists,
// and both moved on by one step. Everything is linked into the current layer by its depth.
#include "arena/effects.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

using namespace arena;

namespace {

// Half sides of the billboards in world units, indexed by a kind's corner_set, so set 0 gives a
// square 192 units across.
constexpr s16 kCornerSizes[3] = {96, 72, 32};
constexpr u8 kQuadLength = 9;

s16 low(s32 v) { return static_cast<s16>(v); }
u32 buffer() { return at<u8>(kBufferIndex) & 1; }
// The low 16 bits of the depth, divided by 16, pick a four-byte table entry: depth 1000 gives
// entry 62, byte offset 248. The largest entry this can reach is 4095.
u32 layer_entry(s32 depth) {
  return at<u32>(kLayerOt) + static_cast<u32>((depth & 0xFFFF) >> 4) * 4;
}

// The length byte is written first because AddPrim replaces only the 24-bit link and keeps the top
// byte.
void link(u32 prim, u8 length, s32 depth) {
  folded<u32>(prim) = static_cast<u32>(length) << 24 | (folded<u32>(prim) & 0xFFFFFF);
  AddPrim(layer_entry(depth), prim);
}

// A world point relative to the view origin in the scratchpad, 16 bits an axis.
SVECTOR relative(s32 x, s32 y, s32 z) {
  const VECTOR& o = at<VECTOR>(kScratchOrigin);
  return {low(x - o.vx), low(y - o.vy), low(z - o.vz), 0};
}

void load_view(u32 view) {
  qel_gte_SetRotMatrix(view);
  qel_gte_SetTransMatrix(view);
}

// Slot n is the nth vertex loaded. Callers that load only two vertices must not ask for slot 3,
// which then comes from whatever the third vertex register still held.
s32 depth_of(u32 slot) {  // 1 to 3: the screen-z queue after RTPT
  s32 z[3] = {};
  qel_gte_stsz3(address_of(&z[0]), address_of(&z[1]), address_of(&z[2]));
  return z[slot - 1];
}

// A view-space offset turned into world space by the transpose of the view.
SVECTOR to_world(u32 back, s16 x, s16 y) {
  SVECTOR in = {x, y, 0, 0};
  VECTOR out;
  // This leaves the transposed rotation in the GTE, so a caller has to run load_view before it
  // projects anything.
  qel_gte_SetRotMatrix(back);
  libgte_rotate_svector(address_of(&in), address_of(&out));
  return {low(out.vx), low(out.vy), low(out.vz), 0};
}

// Each size takes 32 bytes of scratchpad: the (-s, -s) corner, then the (s, s) corner, both turned
// into world space. Projecting through the view cancels that turn, which keeps the billboards
// upright on screen. The view is loaded again at the end for the falling pass.
void build_corner_table(u32 view, u32 back) {
  qel_gte_SetRotMatrix(back);
  for (u32 k = 0; k < 3; k++) {
    const s16 s = kCornerSizes[k];
    const SVECTOR a = {low(-s), low(-s), 0, 0}, b = {s, s, 0, 0};
    libgte_rotate_svector(address_of(&a), kBillboardCorners + 32 * k);
    libgte_rotate_svector(address_of(&b), kBillboardCorners + 32 * k + 16);
  }
  load_view(view);
}

// Only two opposite corners are projected; the other two borrow their coordinates, which makes an
// upright rectangle. A corner_set above 2 adds no offset, so both corners land on the same point.
void draw_falling(Sparkle& s) {
  const SparkleKind& k = folded<SparkleKind>(s.fall.kind);
  SVECTOR c0 = relative(s.x, s.y, s.z), c1 = c0;
  if (k.corner_set <= 2) {
    const VECTOR& a = at<VECTOR>(kBillboardCorners + 32 * k.corner_set);
    const VECTOR& b = at<VECTOR>(kBillboardCorners + 32 * k.corner_set + 16);
    c0 = {low(c0.vx + a.vx), low(c0.vy + a.vy), low(c0.vz + a.vz), 0};
    c1 = {low(c1.vx + b.vx), low(c1.vy + b.vy), low(c1.vz + b.vz), 0};
  }
  POLY_FT4& q = s.prim[buffer()];
  qel_gte_ldv0(address_of(&c0));
  qel_gte_ldv1(address_of(&c1));
  qel_gte_rtpt();
  qel_gte_stsxy01(address_of(&q.x0), address_of(&q.x3));
  s32 z = depth_of(2);
  q.x1 = q.x3;
  q.y1 = q.y0;
  q.x2 = q.x0;
  q.y2 = q.y3;
  // Frames count from 1, so frame 1 reads the first entry of the u, v and palette tables.
  const u32 f = static_cast<u32>(s.frame - 1);
  q.u0 = q.u2 = folded<u8>(k.u + f);
  q.v0 = q.v1 = folded<u8>(k.v + f);
  q.u1 = q.u3 = static_cast<u8>(q.u0 + k.w);
  q.v2 = q.v3 = static_cast<u8>(q.v0 + k.h);
  // A kind with no palette of its own changes palette with each frame; otherwise the one already
  // in the primitive stays.
  if (k.clut == 0) q.clut = at<u16>(kSparkle0FrameCluts + 2 * f);
  // Moves the sprite four entries nearer, so it is drawn over things at its own depth: 1000
  // becomes 936, entry 58 instead of 62. Depths of 64 or less stay put, so the result cannot reach
  // zero or below.
  if (z > 64) z -= 64;
  link(address_of(&q), kQuadLength, z);
}

// Frame 1 gives 56 and frame 7 gives 8. Frames must not pass 8, since 9 would wrap round to 248.
u8 fade(const Sparkle& s) { return static_cast<u8>(64 - 8 * s.frame); }

// The sign tells which side of u the vector v lies on; 64 bits keep the products of screen
// differences from overflowing.
s64 cross(s32 ux, s32 uy, s32 vx, s32 vy) { return s64(ux) * vy - s64(uy) * vx; }

// Needs the view loaded on entry, for the centre is projected first. The screen array keeps the
// two side points in 0 to 3 and the centre in 4 and 5 for the next sparkle of the chain. The
// predecessor's values are the ones it last stored, which are this frame's only if it comes
// earlier in the pool.
void draw_trail(u32 view, u32 back, Sparkle& s) {
  const SVECTOR p = relative(s.x, s.y, s.z);
  qel_gte_ldv0(address_of(&p));
  qel_gte_rtps();
  qel_gte_stsxy2(address_of(&s.trail.screen[4]));
  SVECTOR o0, o1;
  const Sparkle* prev = s.trail.prev != 0 ? &folded<Sparkle>(s.trail.prev) : nullptr;
  if (prev != nullptr) {
    const s32 dx = s.trail.screen[4] - prev->trail.screen[4];
    const s32 dy = s.trail.screen[5] - prev->trail.screen[5];
    const s32 d = SquareRoot0(dx * dx + dy * dy);
    // The offset is the screen step turned a quarter and scaled to the size: a step of (30, 40)
    // has length 50, and size 10 gives a = 8, b = 6, so the sides lie at (8, -6) and (-8, 6).
    const s32 a = qel_mips_div(dy * s.trail.size, d), b = qel_mips_div(dx * s.trail.size, d);
    o0 = to_world(back, low(a), low(-b));
    o1 = to_world(back, low(-a), low(b));
  } else {
    // With no predecessor there is no direction, so the sides go straight up and down in view
    // space.
    o0 = to_world(back, 0, low(-s.trail.size));
    o1 = to_world(back, 0, low(s.trail.size));
  }
  const SVECTOR a0 = {low(p.vx + o0.vx), low(p.vy + o0.vy), low(p.vz + o0.vz), 0};
  const SVECTOR a1 = {low(p.vx + o1.vx), low(p.vy + o1.vy), low(p.vz + o1.vz), 0};
  load_view(view);
  POLY_FT4& q = s.prim[buffer()];
  qel_gte_ldv0(address_of(&a0));
  qel_gte_ldv1(address_of(&a1));
  qel_gte_rtpt();
  qel_gte_stsxy01(address_of(&q.x0), address_of(&q.x1));
  const s32 z = depth_of(2);
  s.trail.screen[0] = q.x0;
  s.trail.screen[1] = q.y0;
  s.trail.screen[2] = q.x1;
  s.trail.screen[3] = q.y1;
  // The first sparkle of a chain draws nothing, but its side points had to be stored before this
  // return for its successor to join.
  if (prev == nullptr) return;
  const s32 px = prev->trail.screen[4], py = prev->trail.screen[5];
  const s32 hx = s.trail.screen[4] - px, hy = s.trail.screen[5] - py;
  const s16 b0x = prev->trail.screen[0], b0y = prev->trail.screen[1];
  const s16 b1x = prev->trail.screen[2], b1y = prev->trail.screen[3];
  const s64 s0 = cross(hx, hy, b0x - px, b0y - py), s1 = cross(hx, hy, q.x0 - px, q.y0 - py);
  // The older side points go to the corners that keep the quad from crossing itself.
  const bool opposite = (s0 < 0) != (s1 < 0) || s0 == 0 || s1 == 0;
  // The quad's long edges run 0 to 2 and 1 to 3. With a step of (10, 0), an old side at (0, 5)
  // gives 50 and a new one at (10, -5) gives -50, so the older points swap places.
  if (opposite) {
    q.x3 = b0x, q.y3 = b0y, q.x2 = b1x, q.y2 = b1y;
  } else {
    q.x2 = b0x, q.y2 = b0y, q.x3 = b1x, q.y3 = b1y;
  }
  q.r0 = q.g0 = q.b0 = fade(s);
  link(address_of(&q), kQuadLength, z);
}

// Both ends of the predecessor are projected afresh from world positions, so pool order does not
// matter here. The caller has checked that there is a predecessor.
void draw_line(Sparkle& s) {
  const Sparkle& l = folded<Sparkle>(s.line.prev);
  const SVECTOR v0 = relative(s.x, s.y, s.z), v1 = relative(s.line.x, s.line.y, s.line.z);
  const SVECTOR v2 = relative(l.x, l.y, l.z), v3 = relative(l.line.x, l.line.y, l.line.z);
  POLY_FT4& q = s.prim[buffer()];
  qel_gte_ldv3(address_of(&v0), address_of(&v1), address_of(&v2));
  qel_gte_rtpt();
  qel_gte_stsxy3(address_of(&q.x0), address_of(&q.x1), address_of(&q.x2));
  // Read before the fourth point is projected, because RTPS shifts the depth queue.
  const s32 z = depth_of(3);
  qel_gte_ldv0(address_of(&v3));
  qel_gte_rtps();
  qel_gte_stsxy2(address_of(&q.x3));
  q.r0 = q.g0 = q.b0 = fade(s);
  link(address_of(&q), kQuadLength, z);
}

// Three loaded points projected together into the next three tiles of a list.
struct Batch {
  SVECTOR v[3];
  u32 loaded = 0;
  u32 tiles;
  u32 tile_bytes;
  u8 length;

  void add(const SVECTOR& p) {
    // Nothing is projected until the third point arrives; one or two points left when a pass ends
    // are not drawn.
    v[loaded++] = p;
    if (loaded < 3) return;
    loaded = 0;
    qel_gte_ldv3(address_of(&v[0]), address_of(&v[1]), address_of(&v[2]));
    qel_gte_rtpt();
    const u32 t0 = tiles, t1 = tiles + tile_bytes, t2 = tiles + 2 * tile_bytes;
    // Byte 8 is the screen position in both tile layouts, after the tag and the colour word.
    qel_gte_stsxy3(t0 + 8, t1 + 8, t2 + 8);
    s32 z[3] = {};
    qel_gte_stsz3(address_of(&z[0]), address_of(&z[1]), address_of(&z[2]));
    link(t0, length, z[0]);
    link(t1, length, z[1]);
    link(t2, length, z[2]);
    tiles += 3 * tile_bytes;
  }
};

void step_ground_particles() {
  const u32 pool = at<u32>(kGroundParticles);
  if (pool == 0) return;
  Batch batch{{}, 0, at<u32>(kGroundParticleTiles + 4 * buffer()), sizeof(Tile1), 2};
  for (u32 j = buffer(); j < kGroundParticlesDrawn; j += 2) {
    SceneCell10& p = folded<SceneCell10>(pool + j * sizeof(SceneCell10));
    if (p.life != 0) {
      batch.add(relative(p.x, p.y, p.z));
      // The point was copied into the batch before this move. From y -10 with speed -4 and floor
      // 0, y runs -14, -16, -16, -14, -10, -4, 4, and the particle ends on the seventh step.
      p.y = low(p.y + p.vy);
      if (p.y >= p.floor) p.life = 0;
      p.vy = static_cast<s8>(p.vy + 2);
    }
    qel_loop_poll();
  }
}

void step_thrown_cells() {
  const u32 cells = at<u32>(kThrownCells);
  if (cells == 0) return;
  Batch batch{{}, 0, at<u32>(kThrownCellTiles + 4 * buffer()), sizeof(TILE), 3};
  for (u32 i = 0; i < kThrownCellsDrawn; i++) {
    SceneCell12& c = folded<SceneCell12>(cells + i * sizeof(SceneCell12));
    if (c.life != 0) {
      c.x = low(c.x + c.vx);
      c.z = low(c.z + c.vz);
      batch.add(relative(c.x, c.y, c.z));
      c.y = low(c.y + c.vy);
      c.vy = low(c.vy + 2);
      // A cell that lands stays at height 16 and slides on in x and z until its life runs out.
      if (c.y > 16) c.y = 16;
      c.life = low(c.life - 1);
    }
    qel_loop_poll();
  }
}

}  // namespace

extern "C" {

// The origin must be copied first, since every relative position is taken from it. The last two
// steps also move their records, so a second call in a frame would advance them twice.
void arena_view_draw_effects(u32 view) {
  at<VECTOR>(kScratchOrigin) = at<VECTOR>(kViewOrigin);
  MATRIX back;
  libgte_transpose_matrix(view, address_of(&back));
  build_corner_table(view, address_of(&back));
  for (u32 i = 0; i < kSparkleCount; i++) {
    Sparkle& s = at<Sparkle>(sparkle_at(i));
    if (s.active != 0 && s.type == kSparkleFalling) draw_falling(s);
    qel_loop_poll();
  }
  load_view(view);
  for (u32 i = 0; i < kSparkleCount; i++) {
    Sparkle& s = at<Sparkle>(sparkle_at(i));
    if (s.active != 0 && s.type == kSparkleTrail) draw_trail(view, address_of(&back), s);
    qel_loop_poll();
  }
  load_view(view);
  for (u32 i = 0; i < kSparkleCount; i++) {
    Sparkle& s = at<Sparkle>(sparkle_at(i));
    if (s.active != 0 && s.type == kSparkleLine && s.line.prev != 0) draw_line(s);
    qel_loop_poll();
  }
  step_ground_particles();
  step_thrown_cells();
}

}  // extern "C"
