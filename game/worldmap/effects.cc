// The effect emitters and their particles: 512 emitter records of the area data started and
// stopped by group, spawning into a pool of 256 particles that move under a constant
// acceleration, fade and grow, and are drawn as camera-facing semi-transparent quads.
#include "worldmap/effects.h"

#include "gte/gte.h"
#include "runtime/arithmetic.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace worldmap;

// 0x4C00 is 19,456 bytes, which is 76 bytes for each of the 256 slots; a change to the slot record
// or the slot count has to change this too.
constexpr u32 kPoolBytes = 0x4C00;
// Particles deeper than this are dropped. As depth is shifted right by 4 to pick the ordering
// table entry, 0xBFF makes 191 the last entry used.
constexpr s32 kFarDepth = 0xBFF;
// Bit 31 of the GTE's flag register, the summary of its error bits.
constexpr u32 kProjectionError = 0x80000000;
constexpr u8 kLevelTarget = 0x40, kLevelSpawn = 0x20;
constexpr u8 kExactTarget = 0x08, kExactSpawn = 0x04;

// The scratchpad work area.
constexpr u32 kDirection = 0x1F800000;   // VECTOR: a random direction, then a difference
// Shares its address with kDirection: spawning and drawing use the same bytes at different times,
// so nothing here lasts from one to the other.
constexpr u32 kCorners = 0x1F800000;     // SVECTOR[4] while drawing
// A VECTOR is 16 bytes, so this one runs over the first 8 bytes of kCameraCopy. Spawning therefore
// spoils the camera copy, and drawing has to take a new one each time.
constexpr u32 kTurned = 0x1F800020;      // VECTOR: a turned offset
constexpr u32 kViewVector = 0x1F800020;  // SVECTOR while drawing
constexpr u32 kCameraCopy = 0x1F800028;  // MATRIX
constexpr u32 kParticleMatrix = 0x1F800048;
constexpr u32 kWrapped = 0x1F800088;   // VECTOR
constexpr u32 kScale = 0x1F800098;     // VECTOR
constexpr u32 kRotation = 0x1F8000F0;  // MATRIX: the emitter's

AreaObject& emitter(u32 n) {
  return folded<AreaObject>(cell(worldmap_effect_emitters) + sizeof(AreaObject) * n);
}
u32 slot_address(u32 n) { return cell(worldmap_effect_slots) + sizeof(EffectSlot) * n; }
EffectSlot& slot(u32 n) { return folded<EffectSlot>(slot_address(n)); }

// Wrapping 32-bit arithmetic, as the console's.
s32 add(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) + static_cast<u32>(b)); }
s32 mul(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) * static_cast<u32>(b)); }

// A random direction of length 4,096 (y drawn first, then x, then z), level when asked.
VECTOR random_direction(bool level) {
  VECTOR& v = at<VECTOR>(kDirection);
  // Masking gives 0 to 4095, so each component lies in -2048 to 2047. A level direction skips this
  // draw and so uses two random numbers instead of three.
  v.vy = level ? 0 : (libc_rand() & 0xFFF) - 2048;
  v.vx = (libc_rand() & 0xFFF) - 2048;
  v.vz = (libc_rand() & 0xFFF) - 2048;
  v.pad = 0;
  VectorNormal(kDirection, kDirection);
  return v;
}

// An exact distance is the spread itself and draws no random number; otherwise the result is a
// remainder below the spread. The remainder goes through mips_remainder because C++ leaves % by
// zero undefined.
s32 distance(u16 spread, bool exact) {
  return exact ? spread : mips_remainder(libc_rand(), spread);
}

// A point of the emitter: its position moved by the turned offset, in 20.12, then `d` whole
// units along `r`.
VECTOR place(const AreaObject& e, u32 offset, bool level, u16 spread, bool exact) {
  // Relies on kRotation already holding this emitter's rotation, which spawn sets before its first
  // call.
  ApplyMatrix(kRotation, offset, kTurned);
  const VECTOR turned = at<VECTOR>(kTurned);
  const VECTOR r = random_direction(level);
  const s32 d = distance(spread, exact);
  VECTOR p{};
  // The direction has length 4,096, so whole units times direction is already 20.12. With position
  // 10, turned offset 5, d = 3 and r.vx = 4096, the result is 15 * 4096 + 3 * 4096, or 18 units.
  p.vx = add(mul(add(e.position.vx, turned.vx), 4096), mul(d, r.vx));
  p.vy = add(mul(add(e.position.vy, turned.vy), 4096), mul(d, r.vy));
  p.vz = add(mul(add(e.position.vz, turned.vz), 4096), mul(d, r.vz));
  return p;
}

// A slot is free when its shape is 0, whatever its other fields hold. Gives the lowest free index,
// or -1 when the pool is full.
s32 first_free_slot() {
  for (u32 k = 0; k < kEffectSlots; k++) {
    if (slot(k).shape == 0) return static_cast<s32>(k);
    qel_loop_poll();
  }
  return -1;
}

// Fills slot s from emitter n. The caller has already checked that the slot is free, the shape is
// nonzero and the emitter is below its particle limit.
void spawn(u32 n, AreaObject& e, u32 s) {
  EffectSlot& p = slot(s);
  p.emitter = static_cast<s16>(n);
  p.life = e.life;
  p.shape = e.shape;
  const u32 record = cell(worldmap_effect_emitters) + sizeof(AreaObject) * n;
  RotMatrixYXZ(record + __builtin_offsetof(AreaObject, angles), kRotation);
  p.position = place(e, record + __builtin_offsetof(AreaObject, spawn_offset),
                     (e.flags & kLevelSpawn) != 0, e.spawn_spread, (e.flags & kExactSpawn) != 0);
  const VECTOR aim =
      place(e, record + __builtin_offsetof(AreaObject, target_offset),
            (e.flags & kLevelTarget) != 0, e.target_spread, (e.flags & kExactTarget) != 0);
  // Reuses the scratch vector that place writes its random direction to, so it can be filled only
  // after both place calls are done.
  VECTOR& u = at<VECTOR>(kDirection);
  // Dropping the 12 fraction bits keeps the components small for VectorNormal, which works on
  // their squares.
  u.vx = add(aim.vx, -p.position.vx) >> 12;
  u.vy = add(aim.vy, -p.position.vy) >> 12;
  u.vz = add(aim.vz, -p.position.vz) >> 12;
  u.pad = 0;
  VectorNormal(kDirection, kDirection);
  // The direction's 4,096 cancels against the shift, leaving speed as 20.12 units per frame: a
  // speed of 2048 straight along x moves the particle half a unit a frame.
  p.velocity.vx = mul(e.speed, u.vx) >> 12;
  p.velocity.vy = mul(e.speed, u.vy) >> 12;
  p.velocity.vz = mul(e.speed, u.vz) >> 12;
  // The heading in the x-y plane, used at drawing time only when bit 0 of options is set.
  p.angle = static_cast<s16>(ratan2(u.vy, u.vx));
  p.acceleration = {e.acceleration.vx, e.acceleration.vy, e.acceleration.vz, 0};
  p.r = e.r, p.g = e.g, p.b = e.b, p.flags = e.flags;
  p.r_step = e.r_step, p.g_step = e.g_step, p.b_step = e.b_step, p.options = e.options;
  p.scale_x = e.scale_x, p.scale_y = e.scale_y;
  p.scale_step_x = e.scale_step_x, p.scale_step_y = e.scale_step_y;
  // Mode 1 is an 8-bit texture; the low two bits of the flags choose the semi-transparency rate.
  p.tpage = GetTPage(1, e.flags & 3, 832, 256);
  // Balanced by the decrement in move_particle when the particle's life runs out.
  e.live_particles = static_cast<s16>(e.live_particles + 1);
}

// One emitter's frame: its timing, its period, then at most one spawn.
void run_emitter(u32 n) {
  AreaObject& e = emitter(n);
  if ((e.flags & kEmitterRunning) == 0) return;
  if ((e.flags & kEmitterTimed) != 0) {
    // The delay runs out before the duration starts counting, and nothing spawns meanwhile.
    if (e.delay_left != 0) {
      e.delay_left = static_cast<s16>(e.delay_left - 1);
      return;
    }
    // A duration of 3 gives three active frames; the emitter switches itself off on the fourth.
    if (e.duration_left == 0) {
      e.flags = static_cast<u8>(e.flags & ~kEmitterRunning);
      return;
    }
    e.duration_left = static_cast<s16>(e.duration_left - 1);
  }
  // The count passes through zero, so a period of 2 gives one chance to spawn every three frames.
  if (e.period_left != 0) {
    e.period_left = static_cast<s16>(e.period_left - 1);
    return;
  }
  // Reloaded before the checks below, so a chance lost to the particle limit or a full pool waits
  // out another whole period.
  e.period_left = e.period;
  if (e.shape == 0 || e.max_particles < 1 || e.live_particles >= e.max_particles) return;
  const s32 s = first_free_slot();
  if (s < 0) return;
  spawn(n, e, static_cast<u32>(s));
}

// The sum is made in s32 so that it can leave the byte range before being clamped: 250 + 10 gives
// 255, and 5 - 10 gives 0, with no wrap.
u8 clamped(u8 c, s8 step) {
  const s32 v = c + step;
  return static_cast<u8>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Steps a living particle, or frees the slot of one whose life is already 0. A particle whose life
// drops from 1 to 0 here still moves and keeps its slot until the next call.
void move_particle(EffectSlot& p) {
  if (p.life >= 1) {
    p.life = static_cast<s16>(p.life - 1);
    p.r = clamped(p.r, p.r_step);
    p.g = clamped(p.g, p.g_step);
    p.b = clamped(p.b, p.b_step);
    p.scale_x = static_cast<u16>(p.scale_x + p.scale_step_x);
    p.scale_y = static_cast<u16>(p.scale_y + p.scale_step_y);
    // Position takes the old velocity before acceleration changes it, so a new particle's first
    // step is at its spawn velocity.
    p.position.vx = add(p.position.vx, p.velocity.vx);
    p.position.vy = add(p.position.vy, p.velocity.vy);
    p.position.vz = add(p.position.vz, p.velocity.vz);
    p.velocity.vx = add(p.velocity.vx, p.acceleration.vx);
    p.velocity.vy = add(p.velocity.vy, p.acceleration.vy);
    p.velocity.vz = add(p.velocity.vz, p.acceleration.vz);
    return;
  }
  // The pool's numbers come from game memory: one past the records has no count to lower.
  if (static_cast<u16>(p.emitter) < kEmitters) {
    AreaObject& e = emitter(static_cast<u16>(p.emitter));
    e.live_particles = static_cast<s16>(e.live_particles - 1);
  }
  // The zero shape is what hands the slot back to first_free_slot.
  p.emitter = 0, p.life = 0, p.shape = 0;
}

// Each GTE command rewrites the flag register, so this has to be asked straight after the
// projection it concerns.
bool projection_failed() { return (static_cast<u32>(gte::control(31)) & kProjectionError) != 0; }

s16 screen_x(u32 xy) { return static_cast<s16>(xy); }
s16 screen_y(u32 xy) { return static_cast<s16>(xy >> 16); }

// One particle into the next quad; false when it is not drawn (the quad stays free).
bool draw_particle(const EffectSlot& p, u32 quad, s32 cx, s32 cz) {
  // The shape comes from the area data: one past the table has no corners to draw.
  const u32 shape = static_cast<u16>(p.shape);
  if (shape >= kParticleShapes) return false;
  // Starts from identity for each particle, as the rotation and scaling below change the matrix in
  // place.
  at<MATRIX>(kParticleMatrix) = at<MATRIX>(worldmap_identity_matrix);
  if ((p.options & 1) != 0) RotMatrixZ(p.angle, kParticleMatrix);
  at<VECTOR>(kScale) = {p.scale_x, p.scale_y, 4096, 0};
  ScaleMatrix(kParticleMatrix, kScale);
  for (u32 k = 0; k < 4; k++)
    at<SVECTOR>(kCorners + 8 * k) =
        at<SVECTOR>(worldmap_effect_particle_shapes + 32 * shape + 8 * k);
  VECTOR& w = at<VECTOR>(kWrapped);
  // Whole units relative to the camera's target. Height takes no part in the wrap and is read
  // straight from the position below.
  w = {(p.position.vx >> 12) - cx, 0, (p.position.vz >> 12) - cz, 0};
  worldmap_wrap_world_offset(kWrapped);
  at<SVECTOR>(kViewVector) = {static_cast<s16>(w.vx), static_cast<s16>(p.position.vy >> 12),
                              static_cast<s16>(-w.vz), 0};
  // The camera's rotation is applied to the particle's centre only. The corners later go through
  // the particle's own matrix, which lacks that rotation, and this keeps the quad facing the
  // camera.
  qel_gte_SetRotMatrix(kCameraCopy);
  qel_gte_ldv0(kViewVector);
  qel_gte_rtv0();
  MATRIX& m = at<MATRIX>(kParticleMatrix);
  const MATRIX& camera = at<MATRIX>(kCameraCopy);
  // MAC1 to MAC3 hold the turned centre; adding the camera's translation gives the particle's
  // place in view space.
  for (u32 i = 0; i < 3; i++) m.t[i] = add(gte::data(gte::MAC1 + i), camera.t[i]);
  qel_gte_SetRotMatrix(kParticleMatrix);
  qel_gte_SetTransMatrix(kParticleMatrix);
  qel_gte_ldv3c(kCorners);
  qel_gte_rtpt();
  // Tested before the fourth corner is projected, which would overwrite the flags of the first
  // three.
  if (projection_failed()) return false;
  qel_gte_stsxy3(quad + 8, quad + 16, quad + 24);
  qel_gte_ldv0(kCorners + 24);
  qel_gte_rtps();
  if (projection_failed()) return false;
  qel_gte_stsxy2(quad + 32);
  const u32 xy[4] = {folded<u32>(quad + 8), folded<u32>(quad + 16), folded<u32>(quad + 24),
                     folded<u32>(quad + 32)};
  // Rejects a quad only when all four corners are past the right edge, or all four are below the
  // bottom, of the 320 x 216 picture.
  bool right = true, below = true;
  for (u32 k = 0; k < 4; k++) {
    right = right && screen_x(xy[k]) > 319;
    below = below && screen_y(xy[k]) > 215;
  }
  if (right || below) return false;
  // SZ3 holds the depth of the last point projected, so the fourth corner alone sorts the whole
  // quad.
  const s32 depth = gte::data(gte::SZ3);
  if (depth > kFarDepth) return false;
  POLY_FT4& q = folded<POLY_FT4>(quad);
  q.r0 = p.r, q.g0 = p.g, q.b0 = p.b;
  q.tpage = p.tpage;
  // Writes just the u and v bytes of each corner; the halfword after them holds the CLUT or
  // texture page and must be left alone.
  for (u32 k = 0; k < 4; k++)
    folded<u16>(quad + 12 + 8 * k) = at<u16>(worldmap_effect_particle_uvs + 2 * (4 * shape + k));
  const u32 entry = ot_entry(depth >> 4);
  const u32 old = folded<u32>(entry);
  // Puts the quad at the head of its depth's list: its tag holds a length of 9 words and the old
  // head's 24-bit address, then the entry is pointed at the quad with its own top byte kept.
  folded<u32>(quad) = 0x09000000 | (old & 0xFFFFFF);
  folded<u32>(entry) = (old & 0xFF000000) | (quad & 0xFFFFFF);
  return true;
}

}  // namespace

extern "C" {

// Clears the emitters' counters and placement but not their flags, then takes the pool from the
// heap and marks each slot free.
void worldmap_effects_alloc_slots() {
  for (u32 n = 0; n < kEmitters; n++) {
    AreaObject& e = emitter(n);
    e.delay_left = 0, e.duration_left = 0;
    e.live_particles = 0, e.period_left = 0;
    e.position.vx = e.position.vy = e.position.vz = 0;
    e.angles.vx = e.angles.vy = e.angles.vz = 0;
    qel_loop_poll();
  }
  cell(worldmap_effect_slots) = heap_alloc(kPoolBytes, 0);
  for (u32 k = 0; k < kEffectSlots; k++) {
    slot(k).life = 0;
    slot(k).shape = 0;
  }
}

void worldmap_effects_free_slots() { heap_free(cell(worldmap_effect_slots)); }

u32 worldmap_effects_start_emitters(s32 group, u32 position, u32 angles) {
  const u32 first = static_cast<u32>(group) * kEmittersPerGroup;
  // Read once before the loop, because the loop sets the first emitter's running bit. That emitter
  // decides for the whole group: if it is already running, the call only moves and turns the
  // group, leaving timers and live counts as they are.
  const bool fresh = (emitter(first).flags & kEmitterRunning) == 0;
  for (u32 n = first; n < first + kEmittersPerGroup; n++) {
    AreaObject& e = emitter(n);
    if (fresh) {
      e.flags = static_cast<u8>(e.flags | kEmitterRunning);
      e.delay_left = e.delay, e.duration_left = e.duration;
      e.period_left = e.period;
      e.live_particles = 0;
    }
    // A zero address means no position was given, and the group goes to the origin; zero angles
    // likewise mean no turn.
    if (position != 0) {
      e.position = folded<SVECTOR>(position);
    } else {
      e.position.vx = e.position.vy = e.position.vz = 0;
    }
    if (angles != 0) {
      const SVECTOR& a = folded<SVECTOR>(angles);
      e.angles.vx = static_cast<s16>(-a.vx);
      e.angles.vy = static_cast<s16>(-a.vy);
      e.angles.vz = static_cast<s16>(-a.vz);
    } else {
      e.angles.vx = e.angles.vy = e.angles.vz = 0;
    }
  }
  return 0;
}

// Ends spawning only: particles already in the pool live out their lives, and the timers stay as
// they were until the next fresh start reloads them.
u32 worldmap_effects_stop_emitters(s32 group) {
  const u32 first = static_cast<u32>(group) * kEmittersPerGroup;
  for (u32 n = first; n < first + kEmittersPerGroup; n++)
    emitter(n).flags = static_cast<u8>(emitter(n).flags & ~kEmitterRunning);
  return 0;
}

void worldmap_effects_stop_particles(s32 group) {
  const s32 first = group * static_cast<s32>(kEmittersPerGroup);
  for (u32 k = 0; k < kEffectSlots; k++) {
    EffectSlot& p = slot(k);
    // Ending the life rather than clearing the slot leaves the freeing to move_particle, which
    // also lowers the emitter's live count.
    if (p.shape != 0 && p.emitter >= first && p.emitter < first + 8) p.life = 0;
    qel_loop_poll();
  }
}

// Emitters run before particles, so a new particle takes its first step in the frame it is
// spawned, and a slot freed here can be filled from the next call on.
void worldmap_effects_run_emitters() {
  for (u32 n = 0; n < kEmitters; n++) {
    run_emitter(n);
    qel_loop_poll();
  }
  for (u32 k = 0; k < kEffectSlots; k++) {
    if (slot(k).shape != 0) move_particle(slot(k));
    qel_loop_poll();
  }
}

void worldmap_effects_draw_particles() {
  at<MATRIX>(kCameraCopy) = at<MATRIX>(worldmap_camera_matrix);
  at<MATRIX>(kParticleMatrix) = at<MATRIX>(worldmap_identity_matrix);
  const VECTOR& target = at<Camera>(worldmap_camera).target;
  const s32 cx = target.vx >> 12, cz = target.vz >> 12;
  // Each display buffer has its own set of quads, so the set being filled is not the one linked
  // for the other picture.
  u32 quad = cell(worldmap_effect_quads + 4 * static_cast<u32>(display_buffer_index() & 1));
  for (u32 k = 0; k < kEffectSlots; k++) {
    const EffectSlot& p = slot(k);
    // The address moves on only after a quad is linked, so a rejected particle's quad is reused by
    // the next one.
    if (p.shape != 0 && draw_particle(p, quad, cx, cz)) quad += kPolyFt4Bytes;
    qel_loop_poll();
  }
}

}  // extern "C"
