// What the floor and the ridden actor add to an actor's velocity before its step is chosen: the
// terrain push, the slide down a slope, the carry of a turning platform and a gear actor's root
// motion.
#include "field/actors/actors.h"
#include "gear_model/gear_model.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace field_actors;

namespace {

constexpr u32 kReducedRules = 0x41800;  // flags bits 11, 12, 18
constexpr u32 kGearRootMotion = 0x22000;
constexpr u32 kPushedWithReducedRules = 1u << 14;
constexpr u32 kPushed = 1u << 15;
constexpr u32 kCarryingPlatform = 192;  // a ridden actor's low `layer_flags` byte from this on

void add(s32 (&v)[3], s32 x, s32 z) {
  v[0] += x;
  v[2] += z;
}

// The push of the floor class: its speed and angle from the overlay's tables.
VECTOR terrain_push(u32 floor_class) {
  const s32 angle = (at<u16>(field::kTerrainPushAngles + 2 * ((floor_class >> 11) & 7)) +
                     at<s16>(field::kWorkTerrainAngle)) &
                    0xFFF;
  const s32 p = at<s16>(field::kWorkScale) *
                at<s16>(field::kTerrainPushSpeeds + 2 * ((floor_class >> 9) & 3));
  const s32 m = (p << 4) >> 12;
  return {gpu_get_cos(angle) * m, 0, -(m * gpu_get_sin(angle)), 0};
}

s32 at_least_one(s32 v) { return v == 0 ? 1 : v; }

// Grows the slide speed toward the slope's cap and gives the sprite half of it downward; the
// push along the slope is from the speed before this frame's growth.
VECTOR slope_slide(FieldActor& a, Sprite& s, u32 floor_class) {
  const s32 old = a.fall_speed;
  const s32 cap = (floor_class & kAttributeLedge) != 0 ? 24 : 12;
  a.fall_speed = (old >> 16) >= cap ? cap << 16 : old + s.gravity;
  s.speed_y = a.fall_speed >> 1;
  const s32 nx = a.floor_normal[0], ny = a.floor_normal[1], nz = a.floor_normal[2];
  VECTOR downhill = {at_least_one((-nx * ny) >> 15), 1, at_least_one((-nz * ny) >> 15), 0};
  VECTOR unit;
  VectorNormal(address_of(&downhill), address_of(&unit));
  const s32 speed = old >> 17;
  return {(at_least_one(unit.vx) * speed) << 4, 0, (at_least_one(unit.vz) * speed) << 4, 0};
}

// A rider keeps its distance from the ridden actor and turns with it. A new link starts from
// the ridden actor's present yaw and distance, so the first carried frame moves it by nothing.
void carry(s32 index, FieldActor& a) {
  const s32 ridden = a.ridden_actor;
  const FieldDescriptor& rd = descriptor(ridden);
  const FieldActor& r = actor_of(rd.actor);
  if ((r.layer_flags & 0xFF) < kCarryingPlatform) return;
  if ((a.split_flags & FieldActor::kSplitLinkMade) == 0) {
    a.link = heap_alloc(sizeof(PlatformLink), 0);
    a.split_flags |= FieldActor::kSplitLinkMade;
    PlatformLink& made = folded<PlatformLink>(a.link);
    made.yaw = static_cast<u16>(rd.rotation.vy);
    made.distance = static_cast<s16>(field_actor_get_planar_distance(index, ridden));
  }
  PlatformLink& link = folded<PlatformLink>(a.link);
  const u16 last_yaw = link.yaw;
  link.yaw = static_cast<u16>(rd.rotation.vy);
  const s16 turn = static_cast<s16>(link.yaw - last_yaw);
  if (a.heading >= 0)
    link.distance = static_cast<s16>(field_actor_get_planar_distance(index, ridden));
  const s32 dx = r.position[0] - a.position[0], dz = r.position[2] - a.position[2];
  const s32 radius = link.distance;
  const s32 angle = ratan2(dz, dx) - turn - 2048;
  add(a.velocity, dx + ((radius * gpu_get_cos(angle)) << 4),
      dz + gpu_get_sin(angle) * (radius << 4));
}

// Gear actors take the animator's actors in descriptor order, one each.
void gear_root_motion(FieldActor& a) {
  s32& next = at<s32>(field::kLayerNextIndex);
  const u32 gear = at<u32>(gear_model::kActors + 4 * static_cast<u32>(next));
  const s32 divisor = a.motion_divisor;
  add(a.velocity, -qel_mips_div(folded<s32>(gear + field::kGearRootMotionX) << 16, divisor) * 256,
      -qel_mips_div(folded<s32>(gear + field::kGearRootMotionZ) << 16, divisor) * 256);
  next += 1;
}

}  // namespace

namespace field_actors {

void apply_floor_motion(s32 index, FieldActor& a, Sprite& s, VECTOR& push) {
  a.floor_attribute = field_actor_get_floor_attribute(address_of(&a));
  const u32 floor_class = a.attributes_off(a.layer) || party_processing() ? 0 : a.floor_attribute;
  push = terrain_push(floor_class);
  const bool rides = a.ridden_actor != FieldActor::kNoActor;
  if ((a.flags & kReducedRules) != 0) {
    if ((floor_class & kPushedWithReducedRules) != 0) add(a.velocity, push.vx, push.vz);
  } else {
    VECTOR slide = {};
    if ((floor_class & kAttributeSlopes) != 0) {
      slide = slope_slide(a, s, floor_class);
      if ((floor_class & kAttributeLedge) != 0) {
        add(a.velocity, slide.vx, slide.vz);
        a.heading |= FieldActor::kNoHeading;
      }
    }
    if (!rides) {
      if ((floor_class & kAttributeSlope) != 0) add(a.velocity, slide.vx, slide.vz);
      if ((floor_class & kPushed) != 0) add(a.velocity, push.vx, push.vz);
    }
  }
  if (rides) carry(index, a);
  if ((a.flags & kGearRootMotion) == kGearRootMotion) gear_root_motion(a);
}

}  // namespace field_actors
