// The actor record's small routines: its floor attribute, its pending motion, its box, its
// planar speed from an angle and a few questions the field frame and the commands ask.
#include "field/actors/actors.h"
#include "gear_model/gear_model.h"
#include "runtime/imports.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace field_actors;

namespace {

// The debug monitor's routine behind an inside box test, which this system does not contain.
constexpr u32 kMonitorBoxRoutine = 8;

FieldActor& controlled_actor() {
  return actor_of(descriptor(at<s32>(field::kWorkControlled)).actor);
}

// The speed rules' quotient; a zero divisor gives 1.
s32 speed_quotient(s32 dividend, u16 divisor) {
  return divisor == 0 ? 1 : qel_mips_div(dividend, divisor);
}

// Speeds along an angle at dividend / divisor, scaled by the actor's x and z scale.
void set_scaled_speeds(Sprite& s, const FieldActor& a, s32 angle, s32 dividend) {
  const s32 q = (speed_quotient(dividend, a.motion_divisor) >> 3) & ~31;
  s.speed_x = ((gpu_get_cos(angle) * q) >> 12) * a.scale[0];
  s.speed_z = (-(gpu_get_sin(angle) * q) >> 12) * a.scale[2];
}

constexpr s32 kPlainDividend = 0x40000;
constexpr s32 kDoubleDividend = 0x80000;
constexpr s32 kOwnSpeedDividend = 0x4000000;

}  // namespace

extern "C" {

s32 field_actor_get_controlled_facing_octant() {
  const u32 goal = static_cast<u16>(controlled_actor().heading_goal);
  return static_cast<s32>((((goal + 256) >> 9) + 2) & 7);
}

// A layer with no floor triangle under the actor answers 0.
u32 field_actor_get_floor_attribute(u32 actor) {
  const FieldActor& a = actor_of(actor);
  if (a.attributes_off(a.layer)) return 0;
  const s32 t = a.triangle[a.layer & 3];
  if (t == CollisionTriangle::kWall) return 0;
  return attribute_word(triangle(a.layer, t).attribute);
}

s32 field_actor_get_planar_distance(s32 a, s32 b) {
  const FieldActor& from = actor_of(descriptor(a).actor);
  const FieldActor& to = actor_of(descriptor(b).actor);
  return field_compute_planar_length(whole(to.position[0]) - whole(from.position[0]),
                                     whole(to.position[2]) - whole(from.position[2]));
}

s32 field_actor_has_pending_motion(u32 actor) {
  const FieldActor& a = actor_of(actor);
  constexpr u32 kMovingFloors = 0x42;  // byte 2: attribute bits 17 and 22
  constexpr u32 kMovingFlags =
      FieldActor::kFlagJumpRequested | FieldActor::kFlagInAir | FieldActor::kFlagMotionPending;
  const bool pending = ((a.floor_attribute >> 16) & kMovingFloors) != 0 ||
                       at<s32>(field::kGroundOverrideEnabled) != 0 ||
                       (a.last_step[0] | a.last_step[1] | a.last_step[2]) != 0 ||
                       at<s32>(field::kUpdateRan) != 1 || a.ridden_actor != FieldActor::kNoActor ||
                       (a.flags & kMovingFlags) != 0 ||
                       (a.layer >= 0 && a.layer <= 2 && ((a.layer_flags >> a.layer) & 1) != 0);
  return pending ? -1 : 0;
}

s32 field_actor_is_jump_blocked_by_floor(u32 actor) {
  const FieldActor& a = actor_of(actor);
  return (((a.flags >> 9) & 3) & (a.floor_attribute >> 3)) != 0 ? -1 : 0;
}

// The box's corners and the point are packed as z + (x << 16), so a negative z borrows from x as
// on the console; a point on an edge is inside.
s32 field_actor_is_outside_box(s32 x, s32 z, u32 actor, s32 margin) {
  const FieldActor& a = actor_of(actor);
  const u32 ex = static_cast<u32>(a.extent_x + margin), ez = static_cast<u32>(a.extent_z + margin);
  const u32 centre =
      static_cast<u32>(a.position[2] >> 16) + (static_cast<u32>(whole(a.position[0])) << 16);
  const u32 corner[4] = {centre + ez - (ex << 16), centre + ez + (ex << 16),
                         centre - ez + (ex << 16), centre - ez - (ex << 16)};
  const u32 point = static_cast<u32>(z) + (static_cast<u32>(x) << 16);
  for (u32 i = 0; i < 4; ++i) {
    if (NormalClip(corner[i], corner[(i + 1) % 4], point) < 0) return -1;
  }
  if (at<s32>(field::kMonitorAbsent) != 0) return 0;
  qel_missing(kMonitorBoxRoutine);
  __builtin_trap();
}

void field_actor_set_controlled_flag_80() { controlled_actor().flags |= 0x80; }

void field_actor_set_planar_velocity(u32 sprite, s32 angle, u32 descriptor_address) {
  const FieldDescriptor& d = folded<FieldDescriptor>(descriptor_address);
  const FieldActor& a = actor_of(d.actor);
  Sprite& s = folded<Sprite>(sprite);
  if (angle < 0) {
    s.speed_x = s.speed_z = 0;
  } else if ((d.flags & FieldDescriptor::kAnimated) == 0) {
    set_scaled_speeds(s, a, angle, kPlainDividend);
  } else if ((a.layer_flags & FieldActor::kLayerGearDriven) == 0) {
    if ((a.layer_flags & FieldActor::kLayerOwnVelocity) == 0) {
      sprite_set_direction(sprite, static_cast<s16>(angle));
    } else {
      set_scaled_speeds(s, a, angle, kPlainDividend);
      s.speed = speed_quotient(kOwnSpeedDividend, a.motion_divisor);
    }
  } else if ((a.layer_flags & FieldActor::kLayerGearVelocity) != 0) {
    const u32 gear =
        at<u32>(gear_model::kActors + 4 * ((a.state >> FieldActor::kStateGearShift) & 7));
    s.speed_x = -(folded<s32>(gear + field::kGearRootMotionX) << 16);
    s.speed_z = -(folded<s32>(gear + field::kGearRootMotionZ) << 16);
  } else {
    set_scaled_speeds(s, a, angle, kDoubleDividend);
  }
  s.speed_x &= ~0xFFF;
  s.speed_z &= ~0xFFF;
}

}  // extern "C"
