// The frame's effect stage: for every active effect slot and each of its eight template copies,
// the start delay, then each pool particle spawned (its random draws in a fixed order), placed in
// the world by the copy's attach mode when its delay runs out, moved, grown, recoloured and drawn
// as a screen-facing quad into the current block's scene table; a slot with nothing alive is
// released. Nothing runs while a video-memory column is saved.
#include "field/actors/actors.h"
#include "field/frame/drawing.h"
#include "field/view/effects.h"
#include "gear_model/gear_model.h"
#include "gte/gte.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace field_effects;

namespace {

constexpr s32 kUnit = 4096;
constexpr u32 kFraction = 12;
constexpr s32 kFullTurn = 4095;
constexpr u32 kAngleMask = 0xFFF;
constexpr u32 kOctantShift = 9;
constexpr s16 kPitchLean = 1024;
constexpr s32 kInverseScale = 0x1000000;  // 4096 x 4096
constexpr s32 kDepthNudge = 16;
constexpr s32 kFixedEntry = 1;
constexpr s32 kLastEntry = 4095;

enum AttachMode : u32 { kActor = 0, kGearNode = 1, kTransform = 2, kScaledActor = 3 };

const FieldDescriptor& owner_descriptor(const EffectTemplate& t) {
  return field_drawing::descriptor(t.owner);
}
const FieldActor& owner_actor(const EffectTemplate& t) {
  return field_drawing::actor_of(owner_descriptor(t));
}

// The facing offset row of the owner's facing as the camera sees it (the table is disc data; its
// rows past the eight are not taken).
const s16* facing_offset(const EffectTemplate& t) {
  const u32 turned =
      ((owner_actor(t).facing & kAngleMask) + (field::view().view_angle & kAngleMask)) & kAngleMask;
  const u32 row = at<u8>(kOctantOffsetTable + (turned >> kOctantShift));
  return t.facing_offsets[row & (EffectTemplate::kFacingOffsets - 1)];
}

s16 low16(s32 v) { return static_cast<s16>(v); }
SVECTOR low_halves(const VECTOR& v) { return {low16(v.vx), low16(v.vy), low16(v.vz), 0}; }
VECTOR widened(const SVECTOR& v) { return {v.vx, v.vy, v.vz, 0}; }

// A free particle taken up: its delay staggered after the frame's earlier spawns, its spawn point
// on the circle around the spawn offset, its way towards the spread aim point.
void spawn(EffectTemplate& t, Particle& p, u32& accumulator) {
  p.in_use = 1;
  p.delay = static_cast<u16>(accumulator + t.spawn_stagger);
  accumulator += t.spawn_stagger;
  p.life = t.particle_life;
  p.angle = (t.flags & EffectTemplate::kRandomAngle) ? static_cast<u16>(libc_rand() & kAngleMask)
                                                     : t.fixed_angle;
  const s32 r = (t.flags & EffectTemplate::kExactRadius) ? t.start_radius
                                                         : field_effect_get_random(t.start_radius);
  const s32 a = field_effect_get_random(kFullTurn);
  const s32 c = gpu_get_cos(a), sn = gpu_get_sin(a);
  const s16* offset = facing_offset(t);
  const s32 z = (t.flags & EffectTemplate::kFlatCircle) ? 0 : (r * sn) >> kFraction;
  p.position.vx = t.origin.vx + offset[0] + ((r * c) >> kFraction);
  p.position.vy = t.origin.vy;
  p.position.vz = t.origin.vz + offset[1] + z;
  const s32 d = field_effect_get_random(t.end_spread);
  p.velocity.vx = t.destination.vx + ((c * d) >> kFraction) - p.position.vx;
  p.velocity.vy = t.destination.vy - t.origin.vy;
  p.velocity.vz = t.destination.vz + ((sn * d) >> kFraction) - p.position.vz;
  p.acceleration = widened(t.acceleration);
  p.size = t.initial_size;
  p.size_step = t.size_step;
  for (u32 k = 0; k < 3; ++k) {
    p.color[k] = t.color[k];
    p.color_step[k] = t.color_step[k];
  }
}

// The attach frame: a turn M and a start point S.
struct AttachFrame {
  MATRIX m;
  VECTOR start;
};

// S = the spawn offset through M (rotation and translation).
void start_at_turned_origin(const EffectTemplate& t, AttachFrame& f) {
  field_drawing::load_matrix(address_of(&f.m));
  s32 flag = 0;
  RotTrans(address_of(&t.origin), address_of(&f.start), address_of(&flag));
}

AttachFrame attach_frame(const EffectTemplate& t, u32 mode) {
  AttachFrame f = {};
  if (mode == kGearNode) {
    // A gear model actor that does not exist leaves the identity in place.
    f.m.m[0][0] = f.m.m[1][1] = f.m.m[2][2] = kUnit;
    gear_model_get_node_matrix(address_of(&f.m), t.node_actor, t.node);
    start_at_turned_origin(t, f);
  } else if (mode == kTransform) {
    f.m = owner_descriptor(t).transform;
    start_at_turned_origin(t, f);
  } else {
    const FieldActor& a = owner_actor(t);
    const SVECTOR facing = {0, a.facing, 0, 0};
    gpu_build_rotation_matrix(address_of(&facing), address_of(&f.m));
    f.start = {a.position[0] >> 16, a.position[1] >> 16, a.position[2] >> 16, 0};
  }
  return f;
}

// Mode 3 leans the turned spawn point toward the camera: its height goes through the frame
// turned by the camera's pitch less a quarter turn and by the negated view angle.
VECTOR leaned(const VECTOR& p) {
  const SVECTOR angles = {static_cast<s16>(low16(at<s32>(field::kCameraPitch)) - kPitchLean),
                          static_cast<s16>(-field::view().view_angle), 0, 0};
  MATRIX lean = {};
  RotMatrix(address_of(&angles), address_of(&lean));
  field_drawing::load_matrix(address_of(&lean));
  const VECTOR up = {0, p.vy, 0, 0};
  VECTOR v = {};
  rotate_long_vector(address_of(&up), address_of(&v));
  return {p.vx + v.vx, v.vy, p.vz + v.vz, 0};
}

// The spawn point and way, taken from emitter space into the world.
void place(EffectTemplate& t, Particle& p) {
  const u32 mode = t.attach_mode();
  AttachFrame f = attach_frame(t, mode);
  f.m.t[0] = f.m.t[1] = f.m.t[2] = 0;
  field_drawing::load_matrix(address_of(&f.m));
  const s32 scale = mode == kScaledActor ? owner_actor(t).scale[0] : kUnit;
  t.draw_scale = static_cast<s16>(scale);

  const SVECTOR way = low_halves(p.velocity);
  VECTOR turned = {};
  libgte_rotate_svector(address_of(&way), address_of(&turned));
  VectorNormal(address_of(&turned), address_of(&p.velocity));
  s32* v = &p.velocity.vx;
  for (u32 k = 0; k < 3; ++k) v[k] = t.speed_scale * ((t.speed * v[k]) >> kFraction);

  s32* position = &p.position.vx;
  if (mode == kScaledActor) {
    for (u32 k = 0; k < 3; ++k) position[k] = (scale * position[k]) >> kFraction;
  }
  const SVECTOR spawn_point = low_halves(p.position);
  VECTOR q = {};
  s32 flag = 0;
  RotTrans(address_of(&spawn_point), address_of(&q), address_of(&flag));
  const s32* start = &f.start.vx;
  if (mode == kScaledActor) {
    const VECTOR l = leaned(q);
    const s32* lp = &l.vx;
    const s32 inverse = qel_mips_div(kInverseScale, scale);
    for (u32 k = 0; k < 3; ++k) position[k] = inverse * (start[k] + lp[k]);
  } else {
    const s32* qp = &q.vx;
    for (u32 k = 0; k < 3; ++k) {
      position[k] = static_cast<s32>(static_cast<u32>(start[k] + qp[k]) << kFraction);
    }
  }
}

void move(Particle& p) {
  s32* v = &p.velocity.vx;
  s32* position = &p.position.vx;
  const s32* a = &p.acceleration.vx;
  for (u32 k = 0; k < 3; ++k) {
    v[k] += a[k];
    position[k] += v[k];
  }
  p.size.vx = static_cast<s16>(p.size.vx + p.size_step.vx);
  p.size.vy = static_cast<s16>(p.size.vy + p.size_step.vy);
  p.size.vz = static_cast<s16>(p.size.vz + p.size_step.vz);
  for (u32 k = 0; k < 3; ++k) {
    p.color[k] = static_cast<u8>(field_effect_add_clamped_u8(p.color[k], p.color_step[k]));
  }
}

// The scene entry of a projected depth under the copy's depth mode, or 0 when not drawn.
s32 scene_entry(const EffectTemplate& t, s32 z) {
  const s32 d = z >> field_drawing::depth_shift();
  switch (t.depth_mode()) {
    case 0:
      return kFixedEntry;
    case 1:
      return d - kDepthNudge;
    case 2:
      return d;
    default:
      return d + kDepthNudge;
  }
}

// The particle's quad faces the screen: only its position goes through the view, and its corners
// are scaled by its size. Mode 3 carries the owner's scale in the view.
void draw(const EffectTemplate& t, Particle& p, const MATRIX& world) {
  const bool scaled = t.attach_mode() == kScaledActor;
  const SVECTOR turn = {0, 0, static_cast<s16>(p.angle), 0};
  MATRIX r = {};
  gpu_build_rotation_matrix(address_of(&turn), address_of(&r));
  r.t[0] = p.position.vx >> kFraction;
  r.t[1] = p.position.vy >> kFraction;
  r.t[2] = p.position.vz >> kFraction;
  const VECTOR e = {t.draw_scale, t.draw_scale, t.draw_scale, 0};
  MATRIX view = world, d = {};
  if (scaled) ScaleMatrix(address_of(&view), address_of(&e));
  CompMatrix(address_of(&view), address_of(&r), address_of(&d));
  field_matrix_copy_rotation(address_of(&d), address_of(&r));
  const VECTOR size = widened(p.size);
  ScaleMatrix(address_of(&d), address_of(&size));

  POLY_FT4& q = p.quads[field::draw_buffer_index() & 1];
  q.r0 = p.color[0];
  q.g0 = p.color[1];
  q.b0 = p.color[2];
  qel_gte_SetTransMatrix(address_of(&d));
  if (scaled) ScaleMatrix(address_of(&d), address_of(&e));
  qel_gte_SetRotMatrix(address_of(&d));
  s32 cue = 0, flag = 0;
  const s32 z =
      RotAverage4(address_of(&p.corners[0]), address_of(&p.corners[1]), address_of(&p.corners[2]),
                  address_of(&p.corners[3]), address_of(&q.x0), address_of(&q.x1),
                  address_of(&q.x2), address_of(&q.x3), address_of(&cue), address_of(&flag));
  const s32 entry = scene_entry(t, z);
  if (entry < kFixedEntry || entry > kLastEntry) return;
  AddPrim(field_drawing::scene_ot() + 4 * static_cast<u32>(entry), address_of(&q));
}

// One particle's frame; whether it was in use during it.
bool step_particle(EffectTemplate& t, Particle& p, u32& accumulator, const MATRIX& world) {
  if (p.in_use == 0) {
    if (t.emit_frames == 0) return false;
    spawn(t, p, accumulator);
  }
  if (p.delay != 0) {
    p.delay = static_cast<u16>(p.delay - 1);
    if (p.delay == 0) place(t, p);
    return true;
  }
  move(p);
  if (p.life == 1) {
    p.life = 0;
    p.in_use = 0;
    return true;
  }
  draw(t, p, world);
  p.life = static_cast<u16>(p.life - 1);
  return true;
}

// One copy's frame; whether it is alive: waiting, emitting, or with particles in use.
bool step_copy(EffectTemplate& t, const MATRIX& world) {
  if (t.count == 0) return false;
  if (t.start_delay != 0) {
    t.start_delay = static_cast<u16>(t.start_delay - 1);
    return true;
  }
  bool alive = false;
  u32 accumulator = 0;
  for (s32 k = 0; k < t.count; ++k) {
    if (step_particle(t, particle(t, static_cast<u32>(k)), accumulator, world)) alive = true;
    qel_loop_poll();
  }
  if (t.emit_frames == 0) return alive;
  if (t.emit_frames != EffectTemplate::kEndless)
    t.emit_frames = static_cast<u16>(t.emit_frames - 1);
  return true;
}

void step_slot(u32 s, const MATRIX& world) {
  bool alive = false;
  for (u32 k = 0; k < kTemplateCount; ++k) {
    if (step_copy(slot_copy(s, k), world)) alive = true;
    qel_loop_poll();
  }
  if (!alive) field_effect_release_slot(static_cast<s32>(s));
}

}  // namespace

extern "C" {

void field_run_effect_stage() {
  if (at<s32>(field::kVramColumnSaved) != 0) return;
  const MATRIX world = field::view().scaled_world;
  for (u32 s = 0; s < kSlotCount; ++s) {
    if (slot_state(s) == kSlotActive) step_slot(s, world);
    qel_loop_poll();
  }
}

}  // extern "C"
