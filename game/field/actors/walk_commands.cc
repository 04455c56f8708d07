// The straight walk and the wander commands. A straight walk carries the running actor to a point
// in equal steps, one a frame, planned once from the distance and the actor's speed; it moves the
// actor and its drawable itself, switches between the walking and the idle animation and places
// the actor on the point at the end. The wander commands only steer, turning the heading by an
// eighth of a turn every 16th run, or pausing there.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/map_load.h"
#include "field/script/script.h"
#include "system/clib.h"
#include "system/geometry.h"

using namespace field_actors;
using field_script::advance;
using field_script::current;
using field_script::operand_byte;
using field_script::running_slot;

namespace {

constexpr s16 kWalkingAnimation = 1;
constexpr s16 kNoOverride = 255;
constexpr u32 kStartLength = 9;
constexpr u32 kPairLength = 11;
constexpr u32 kLimitedPairLength = 13;
constexpr u32 kLimitOffset = 11;  // the limited start form's V11, the continuation's V2
constexpr s32 kOneUnit = 0x10000;
constexpr u16 kWanderPeriod = 16;
constexpr s32 kEighthTurn = 0x200;
constexpr u32 kPauseBits = 0x30;

// The start form's point (X at 2, Z at 4, Y at 6, by the flags byte at 8), in 16.16.
struct Point {
  s32 x, y, z;
};
Point start_point() {
  const u32 f = operand_byte(8);
  return {selected(0x80, 2, f) << 16, selected(0x20, 6, f) << 16, selected(0x40, 4, f) << 16};
}

// Steps of at least one unit: N = the distance over the whole part of the speed.
s32 frames_to(const FieldActor& a, const Point& p, s32 speed) {
  const s32 step = static_cast<u32>(speed) < static_cast<u32>(kOneUnit) ? kOneUnit : speed;
  const s32 distance = field_compute_vector_length(
      (p.x - a.position[0]) >> 16, (p.y - a.position[1]) >> 16, (p.z - a.position[2]) >> 16);
  return qel_mips_div(distance, step >> 16);
}

// Plans the walk; the animation to use is the walking one.
s32 plan(FieldActor& a, s32 speed) {
  const Point p = start_point();
  const s32 n = frames_to(a, p, speed);
  a.walk_frames = static_cast<u16>(n == 0 ? 1 : n);
  const s32 frames = static_cast<s16>(a.walk_frames);
  a.target[0] = qel_mips_div(p.x - a.position[0], frames);
  a.target[1] = qel_mips_div(p.y - a.position[1], frames);
  a.target[2] = qel_mips_div(p.z - a.position[2], frames);
  // A point straight above or below keeps the heading; the angle is not reduced to 12 bits.
  if (static_cast<s16>(p.x >> 16) != static_cast<s16>(whole(a.position[0])) ||
      static_cast<s16>(p.z >> 16) != static_cast<s16>(whole(a.position[2]))) {
    a.heading = static_cast<s16>(-ratan2(a.target[2] >> 16, a.target[0] >> 16));
    a.heading_goal = a.heading;
  }
  advance(kStartLength);
  return kWalkingAnimation;
}

// One step of the walk, or its end: the point reached (unless the budget ran out) and pc past
// the pair. The animation to use comes back.
s32 continue_walk(FieldActor& a, bool limited) {
  ScriptSlot& slot = running_slot();
  s32 animation;
  if (static_cast<s16>(a.walk_frames) > 0 && slot.value() != 0) {
    for (u32 k = 0; k < 3; ++k) {
      a.position[k] += a.target[k];
      a.last_step[k] = a.target[k];
    }
    slot.set_value(slot.value() - 1);
    field_script::yield_requested() = 1;
    animation = kWalkingAnimation;
  } else {
    advance(static_cast<u32>(-static_cast<s32>(kStartLength)));
    if (slot.value() != 0) {
      const Point p = start_point();
      const s32 to[3] = {p.x, p.y, p.z};
      for (u32 k = 0; k < 3; ++k) {
        a.last_step[k] = to[k] - a.position[k];
        a.position[k] = to[k];
      }
    }
    animation = a.idle_animation;
    advance(limited ? kLimitedPairLength : kPairLength);
    slot.set_value(kNoMoveLimit);
  }
  a.walk_frames = static_cast<u16>(a.walk_frames - 1);
  show_position(a, folded<FieldDescriptor>(running_descriptor()));
  return animation;
}

// The override stands in for the walk's own animation; bit 0x2000000 keeps whatever plays.
void animate(FieldActor& a, s32 wanted) {
  const u32 descriptor = running_descriptor();
  const u32 model = folded<FieldDescriptor>(descriptor).model;
  const s32 chosen = a.animation_override != kNoOverride ? a.animation_override : wanted;
  if (chosen != a.current_animation && (a.flags & FieldActor::kFlagKeepAnimation) == 0) {
    a.current_animation = static_cast<s16>(chosen);
    field_actor_start_animation(model, chosen, descriptor);
  }
  field_actor_set_planar_velocity(model, a.heading, descriptor);
}

// The wander commands' new heading: the goal, turned an eighth either way every 16th run; the
// pause form stands there instead (the goal marked as asking no movement) on three draws of four.
void wander(bool pauses) {
  FieldActor& a = current();
  a.walk_frames = static_cast<u16>(a.walk_frames + 1);
  s32 h = a.heading_goal;
  if (a.walk_frames % kWanderPeriod == 0) {
    const s32 r = libc_rand();
    if (pauses && (static_cast<u32>(r) & kPauseBits) != 0) {
      a.heading_goal = static_cast<s16>(a.heading_goal | FieldActor::kNoHeading);
      h = a.heading_goal;
    } else {
      h = (a.heading_goal + ((r & 1) == 0 ? kEighthTurn : 0x1000 - kEighthTurn)) & 0xFFF;
    }
  }
  field_script::yield_requested() = 1;
  a.heading = static_cast<s16>(h);
  advance(1);
}

}  // namespace

extern "C" {

void field_event_walk_straight(s32 limited) {
  FieldActor& a = current();
  const s32 speed = move_speed(a);
  a.flags |= FieldActor::kFlagPlaced;
  const s32 wanted = operand_byte(1) == 0 ? plan(a, speed) : continue_walk(a, limited != 0);
  animate(a, wanted);
}

void field_event_walk() {
  running_slot().set_value(kNoMoveLimit);
  field_event_walk_straight(0);
}

// The limit is the start form's V11, which is the continuation's V2; while a walk is under way
// the countdown is not idle, so the continuation's runs do not reload it.
void field_event_walk_limited() {
  ScriptSlot& slot = running_slot();
  if (slot.value() == kNoMoveLimit) {
    slot.set_value(static_cast<u32>(field_event_read_imm_or_var(kLimitOffset)));
  }
  field_event_walk_straight(1);
}

void field_event_wander() { wander(false); }
void field_event_wander_pause() { wander(true); }

}  // extern "C"
