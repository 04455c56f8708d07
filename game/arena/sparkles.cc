// The sparkle pool (falling, trail and line sparkles), the line list filled during a frame and
// latched at its advance, and the bolts of jittered lines. The random draws happen exactly where
// and in the order the effects make them: they share the game's one sequence.
#include "arena/effects.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"

using namespace arena;

namespace {

// Keeps short-lived sparkles in a fixed pool and coloured lines in a fixed array, both filled by
// other effects during a frame. A new sparkle takes the first free slot and is dropped when none
// is left; the frame advance ages the pool and frees what has run out. Lines are appended under a
// queued count, which the advance moves to the latched count that drawing uses. Both counts index
// the same array, so latched lines must be drawn before new ones are queued over them.
constexpr u8 kCodeRawTexture = 1;
// Taken modulo and shifted by half, these give offsets of -24 to 23 and -32 to 31.
constexpr s32 kSvectorJitter = 48, kVectorJitter = 64;

Sparkle& sparkle(u32 i) { return at<Sparkle>(sparkle_at(i)); }

// The first free sparkle in index order, or kSparkleCount.
u32 first_free() {
  for (u32 i = 0; i < kSparkleCount; i++) {
    if (sparkle(i).active == 0) return i;
    qel_loop_poll();
  }
  return kSparkleCount;
}

s16 low(s32 v) { return static_cast<s16>(v); }

// Trail and line sparkles show one texel of the side palette row over the whole quad.
void set_side_texel(Sparkle& s, s32 side) {
  POLY_FT4& q = s.prim[0];
  const u8 u = static_cast<u8>(4 * at<s16>(kSidePaletteX) + 4 * side + 8);
  const u8 v = static_cast<u8>(at<s16>(kSidePaletteY));
  q.u0 = q.u1 = q.u2 = q.u3 = u;
  q.v0 = q.v1 = q.v2 = q.v3 = v;
  q.tpage = at<u16>(kTrailTexturePage);
  q.clut = at<u16>(kSidePaletteClut);
  // With the raw texture bit cleared, the primitive's colour tints the texel.
  q.code = static_cast<u8>(q.code & ~kCodeRawTexture);
  s.prim[1] = s.prim[0];
}

// Two clocks are in play: this one tells whether a key was already used in the displayed frame,
// while effect_frame, stepped by arena_effect_advance_frame, orders the links of a chain. Both are
// cut to the 16 bits a sparkle stores.
s16 display_frame() { return static_cast<s16>(at<s32>(kFrameCounter)); }
u16 effect_frame() { return static_cast<u16>(at<s32>(kEffectFrameCount)); }

// The line and trail chains: the same key in one displayed frame is one sparkle, and a new one
// points at the sparkle of its key started one effect frame earlier.
struct Chain {
  // Byte offsets into a Sparkle, as the line and trail variants keep the same four fields in
  // different places. They must follow any change to that layout.
  u32 key_offset, owner_offset, stamp_offset, prev_offset;
  u8 type;
};
constexpr Chain kLineChain = {112, 108, 106, 96, kSparkleLine};
constexpr Chain kTrailChain = {120, 114, 112, 108, kSparkleTrail};

bool already_started(const Chain& c, s32 key) {
  const s16 owner = display_frame();
  for (u32 i = 0; i < kSparkleCount; i++) {
    const u32 s = sparkle_at(i);
    if (at<u8>(s + 80) != 0 && at<s32>(s + c.key_offset) == key &&
        at<s16>(s + c.owner_offset) == owner)
      return true;
    qel_loop_poll();
  }
  return false;
}

void link_to_previous(const Chain& c, u32 self, s32 key) {
  const u16 now = effect_frame();
  for (u32 i = 0; i < kSparkleCount; i++) {
    const u32 s = sparkle_at(i);
    // The sum is cut to 16 bits before the comparison, so a chain survives the counter's wrap:
    // stamp 65535 still precedes frame 0.
    if (s != self && at<u8>(s + 80) != 0 && at<s32>(s + c.key_offset) == key &&
        at<u8>(s + 83) == c.type && static_cast<u16>(at<u16>(s + c.stamp_offset) + 1) == now) {
      at<u32>(self + c.prev_offset) = s;
      return;
    }
    qel_loop_poll();
  }
}

void queue_colored(const VECTOR& from, const VECTOR& to, u8 r, u8 g, u8 b) {
  const u8 colour[4] = {r, g, b, 0};
  arena_effect_queue_line(address_of(&from), address_of(&to), address_of(&colour[0]));
}

}  // namespace

extern "C" {

void arena_effect_advance_frame() {
  for (u32 i = 0; i < kSparkleCount; i++) {
    Sparkle& s = sparkle(i);
    if (s.active != 0) {
      // The test comes before the increment, so a frame_count of 3 shows frames 0 to 3 and the
      // fourth advance frees the slot.
      if (static_cast<u8>(s.frame) == s.frame_count) {
        s.active = 0;
      } else {
        s.frame = static_cast<s8>(s.frame + 1);
        if (s.type == kSparkleFalling) {
          // Speed grows before it is applied: gravity 2 lowers the sparkle by 2, 4, then 6 units,
          // 12 in all after three advances.
          s.fall.fall_speed = low(s.fall.fall_speed + s.fall.gravity);
          s.y = low(s.y + s.fall.fall_speed);
        }
      }
    }
    qel_loop_poll();
  }
  at<s32>(kEffectFrameCount) += 1;
  at<s32>(kLatchedLineCount) = at<s32>(kQueuedLineCount);
  at<s32>(kQueuedLineCount) = 0;
}

void arena_effect_clear_sparkles() {
  for (u32 i = 0; i < kSparkleCount; i++) {
    sparkle(i).active = 0;
    qel_loop_poll();
  }
}

void arena_effect_jitter_svector(u32 v) {
  SVECTOR& p = folded<SVECTOR>(v);
  p.vx = low(p.vx + libc_rand() % kSvectorJitter - kSvectorJitter / 2);
  p.vy = low(p.vy + libc_rand() % kSvectorJitter - kSvectorJitter / 2);
  p.vz = low(p.vz + libc_rand() % kSvectorJitter - kSvectorJitter / 2);
}

void arena_effect_spawn_sparkle(u32 at_point, s32 kind) {
  const VECTOR& a = folded<VECTOR>(at_point);
  SVECTOR p = {low(a.vx), low(a.vy), low(a.vz), 0};
  // Kinds 8 to 12 are kinds 0 to 4 with a jittered position, so 10 spawns kind 2. The jitter comes
  // before the slot search, so its three random draws are spent even when the pool is full.
  if (kind >= 8 && kind <= 12) {
    kind -= 8;
    arena_effect_jitter_svector(address_of(&p));
  } else if (kind < 0 || kind > 4) {
    return;
  }
  const u32 i = first_free();
  if (i == kSparkleCount) return;
  Sparkle& s = sparkle(i);
  const u32 kind_at = kSparkleKinds + static_cast<u32>(kind) * sizeof(SparkleKind);
  const SparkleKind& k = at<SparkleKind>(kind_at);
  s.active = 1;
  s.type = kSparkleFalling;
  s.frame = 0;
  s.fall.kind = kind_at;
  s.frame_count = k.frame_count;
  s.fall.gravity = k.gravity;
  s.fall.fall_speed = 0;
  s.x = p.vx;
  s.y = p.vy;
  s.z = p.vz;
  POLY_FT4& q = s.prim[0];
  q.tpage = k.tpage;
  if (kind == 2) {
    q.code = static_cast<u8>(q.code & ~kCodeRawTexture);
    // The shared colour is copied into the primitive at spawn, so a later
    // arena_effect_set_sparkle2_color leaves live sparkles as they are.
    const u8* c = &at<u8>(kSparkle2Color);
    q.r0 = c[0];
    q.g0 = c[1];
    q.b0 = c[2];
  } else {
    // The bit has to be set again because the slot may last have held a kind 2, line or trail
    // sparkle, which clear it.
    q.code = static_cast<u8>(q.code | kCodeRawTexture);
  }
  q.clut = k.clut;
  s.prim[1] = s.prim[0];
}

void arena_effect_set_sparkle2_color(u32 colour) { at<u32>(kSparkle2Color) = folded<u32>(colour); }

void arena_effect_start_line_sparkle(s32 side, u32 from, u32 to, s32 key) {
  if (already_started(kLineChain, key)) return;
  const u32 i = first_free();
  if (i == kSparkleCount) return;
  Sparkle& s = sparkle(i);
  const VECTOR& f = folded<VECTOR>(from);
  const VECTOR& t = folded<VECTOR>(to);
  s.frame_count = kChainFrames;
  s.type = kSparkleLine;
  s.active = 1;
  s.frame = 0;
  s.x = low(f.vx);
  s.y = low(f.vy);
  s.z = low(f.vz);
  s.line.x = low(t.vx);
  s.line.y = low(t.vy);
  s.line.z = low(t.vz);
  s.line.owner = display_frame();
  s.line.stamp = effect_frame();
  s.line.key = key;
  // Cleared first because link_to_previous writes only when it finds a match; 0 then marks the
  // start of a chain.
  s.line.prev = 0;
  set_side_texel(s, side);
  link_to_previous(kLineChain, sparkle_at(i), key);
}

void arena_effect_start_trail_sparkle(s32 side, u32 at_point, s32 key, s32 size) {
  // The size indexes a table of three; another index is refused before anything changes.
  if (size < 0 || size >= static_cast<s32>(kTrailSizeCount)) return;
  if (already_started(kTrailChain, key)) return;
  const u32 i = first_free();
  if (i == kSparkleCount) return;
  Sparkle& s = sparkle(i);
  const VECTOR& a = folded<VECTOR>(at_point);
  set_side_texel(s, side);
  s.frame_count = kChainFrames;
  s.type = kSparkleTrail;
  s.active = 1;
  s.frame = 0;
  s.x = low(a.vx);
  s.y = low(a.vy);
  s.z = low(a.vz);
  s.trail.owner = display_frame();
  s.trail.key = key;
  s.trail.prev = 0;
  s.trail.stamp = effect_frame();
  s.trail.size = at<s16>(kTrailSizes + 2 * static_cast<u32>(size));
  link_to_previous(kTrailChain, sparkle_at(i), key);
}

u32 arena_effect_pack_trail_key(u32 a, u32 b, u32 c, u32 d) {
  // From the top: eight bits of b, sixteen of c, one of a, seven of d. With a = 1, b = 2, c = 3, d
  // = 4 the key is 0x02000384.
  return b << 24 | (c & 0xFFFF) << 8 | (a & 1) << 7 | (d & 0x7F);
}

void arena_effect_queue_line(u32 from, u32 to, u32 colour) {
  const s32 n = at<s32>(kQueuedLineCount);
  // A full list drops further lines until the next advance resets the count.
  if (n < 0 || n >= static_cast<s32>(kLineCount)) return;
  SceneLine& l = at<SceneLine>(kEffectLines + static_cast<u32>(n) * sizeof(SceneLine));
  const VECTOR& f = folded<VECTOR>(from);
  const VECTOR& t = folded<VECTOR>(to);
  const u8* c = &folded<u8>(colour);
  l.from = {low(f.vx), low(f.vy), low(f.vz), l.from.pad};
  l.to = {low(t.vx), low(t.vy), low(t.vz), l.to.pad};
  l.r0 = c[0];
  l.g0 = c[1];
  l.b0 = c[2];
  at<s32>(kQueuedLineCount) = n + 1;
}

void arena_effect_jitter_vector(u32 src, u32 dst) {
  const VECTOR& s = folded<VECTOR>(src);
  VECTOR& d = folded<VECTOR>(dst);
  // All three sums are finished before dst is written, so src and dst may be the same vector.
  const s32 x = s.vx + libc_rand() % kVectorJitter - kVectorJitter / 2;
  const s32 y = s.vy + libc_rand() % kVectorJitter - kVectorJitter / 2;
  const s32 z = s.vz + libc_rand() % kVectorJitter - kVectorJitter / 2;
  d.vx = x;
  d.vy = y;
  d.vz = z;
}

void arena_effect_queue_bolt_by_type(u32 from, u32 to, s32 type) {
  if (type < 17 || type > 19) return;
  const VECTOR f = folded<VECTOR>(from);
  const VECTOR t = folded<VECTOR>(to);
  // The division truncates, so seven steps can fall up to 6 units short per axis: 100 gives 14 a
  // step and 98 in all. The last segment therefore ends on t itself.
  const VECTOR step = {(t.vx - f.vx) / 7, (t.vy - f.vy) / 7, (t.vz - f.vz) / 7, 0};
  for (s32 bolt = 0; bolt < 3; bolt++) {
    VECTOR prev = f, cur = f, next = f;
    for (s32 s = 0; s < 7; s++) {
      cur.vx += step.vx;
      cur.vy += step.vy;
      cur.vz += step.vz;
      // Jitter goes into next and never back into cur, so the bolt wavers around the straight line
      // without drifting off. It is drawn for the last segment too, where the point goes unused,
      // which keeps the random sequence in step.
      arena_effect_jitter_vector(address_of(&cur), address_of(&next));
      u8 r, g, b;
      if (type == 17) {
        r = static_cast<u8>(libc_rand() & 0x3F);
        g = static_cast<u8>(libc_rand() % 191 + 64);
        b = 255;
      } else if (type == 18) {
        // One draw sets the whole colour: n = 0 gives 64, 64, 21 and n = 255 gives 255, 255, 106.
        const s32 n = libc_rand() % 256;
        r = g = static_cast<u8>(n < 192 ? n + 64 : 255);
        b = static_cast<u8>((n + 64) / 3);
      } else {
        r = 255;
        // No draw here: even segments are red and odd ones white.
        g = b = (s & 1) != 0 ? 255 : 0;
      }
      queue_colored(prev, s == 6 ? t : next, r, g, b);
      prev = next;
      qel_loop_poll();
    }
  }
}

void arena_effect_draw_lines(u32 ot) {
  const s32 ox = at<s32>(kScratchOrigin), oy = at<s32>(kScratchOrigin + 4),
            oz = at<s32>(kScratchOrigin + 8);
  // No matrix is loaded here, so the caller must have set the rotation and translation for points
  // relative to the scratch origin.
  s32 n = at<s32>(kLatchedLineCount);
  if (n > static_cast<s32>(kLineCount)) n = kLineCount;
  for (s32 i = 0; i < n; i++) {
    const u32 line = kEffectLines + static_cast<u32>(i) * sizeof(SceneLine);
    SceneLine& l = at<SceneLine>(line);
    SVECTOR& a = at<SVECTOR>(kScratchLineFrom);
    SVECTOR& b = at<SVECTOR>(kScratchLineTo);
    a = {low(l.from.vx - ox), low(l.from.vy - oy), low(l.from.vz - oz), l.from.pad};
    b = {low(l.to.vx - ox), low(l.to.vy - oy), low(l.to.vz - oz), l.to.pad};
    qel_gte_ldv0(kScratchLineFrom);
    qel_gte_ldv1(kScratchLineTo);
    // RTPT projects three vertices although two are loaded; only the first two results are read,
    // and the depth is that of the line's to end.
    qel_gte_rtpt();
    qel_gte_stsxy01(line + 8, line + 12);
    s32 depth = 0;
    qel_gte_stsz2(address_of(&depth));
    l.tag = 3u << 24 | (l.tag & 0xFFFFFF);
    // Sixteen depth units share one table entry, so depth 800 goes to entry 50. The largest depth,
    // 65535, reaches entry 4095, which the table must hold.
    AddPrim(ot + static_cast<u32>((depth & 0xFFFF) >> 4) * 4, line);
    qel_loop_poll();
  }
}

}  // extern "C"
