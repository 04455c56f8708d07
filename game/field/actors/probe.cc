// The walk-mesh probe of an actor's step: three whiskers feel ahead and a blocked one deflects
// the step along the wall; then the step is walked and its height snapped to the floor it ends
// on, or re-aimed along the slope.
#include "field/actors/actors.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace field_actors;

namespace {

constexpr s32 kWhiskerLength = 64;
constexpr s32 kWhiskerSide = 256;
constexpr u32 kPlainWalkers = 0x41800;  // flags bits 11, 12, 18
constexpr u32 kReaimed = 0x4000000;
constexpr s32 kSmallDrop = 64;

struct Walker {
  FieldActor& a;
  StepWork& work;
  bool attribute_aware;
  SVECTOR reached = {};
  u32 attribute = 0;

  bool walk(const VECTOR& step, s32 mode) {
    const u32 actor = address_of(&a);
    const u32 position = address_of(a.position);
    const u32 edge = address_of(&work.edge);
    const s32 result = attribute_aware ? field_collision_walk_attribute_aware(
                                             address_of(&step), position, actor, edge,
                                             address_of(&reached), mode, address_of(&attribute))
                                       : field_collision_walk(address_of(&step), position, actor,
                                                              edge, address_of(&reached), mode);
    return result != kWalkStopped;
  }
  // The whiskers at the angles in turn; false at the first blocked one.
  bool feel(const s32 (&angles)[3]) {
    for (const s32 angle : angles) {
      const s32 h = angle & 0xFFF;
      const VECTOR whisker = {work.delta.vx + kWhiskerLength * gpu_get_cos(h), 0,
                              work.delta.vz - kWhiskerLength * gpu_get_sin(h), 0};
      if (!walk(whisker, kModeTest)) return false;
    }
    return true;
  }
  // The step, deflected along the wall a whisker met.
  VECTOR step_after(bool clear, s32 h) {
    VECTOR step = work.delta;
    if (!clear) field_collision_slide_along_edge(h, address_of(&work.edge), address_of(&step));
    return step;
  }
  // Takes the walked step, its height down (or up) to the floor word f.
  void accept(VECTOR step, s32 f) {
    step.vy = (f << 16) - a.position[1];
    work.delta = step;
    a.ground_y = static_cast<s16>(whole(a.position[1] + step.vy));
  }
};

bool probe_plain(Walker& w, s32 h) {
  FieldActor& a = w.a;
  VECTOR step = w.step_after(w.feel({h, h - kWhiskerSide, h + kWhiskerSide}), h);
  if (!w.walk(step, kModeFloor)) return false;
  s32 f = w.reached.vy;
  if ((a.flags & FieldActor::kFlagHeightHeld) != 0) {
    f = a.held_height;
  } else if ((f << 16) < a.position[1] && at<s32>(field::kGroundOverrideEnabled) == 0) {
    return false;  // the floor would lift the actor
  }
  w.accept(step, f);
  return true;
}

// Whether the floor reached asks for the step to follow it: a floor above, a special floor,
// slope to slope, or a small drop onto plain floor.
bool needs_reaim(const FieldActor& a, u32 reached, s32 f) {
  const s32 y = whole(a.position[1]);
  if (f < y || (reached & kAttributeSpecialFloor) != 0) return true;
  if ((reached & kAttributeSlopes) != 0) return (a.floor_attribute & kAttributeSlopes) != 0;
  return f < y + kSmallDrop;
}

// The step keeps its planar length as its length along the rise; the rise is the floor's height
// above the actor, 0 when the floor is not above.
VECTOR reaimed(const FieldActor& a, const VECTOR& step, s32 f) {
  const bool above = f < whole(a.position[1]);
  if (!above) qel_loop_poll();
  const s32 rise = above ? (f << 16) - a.position[1] : 0;
  VECTOR v = {step.vx >> 8, rise >> 8, step.vz >> 8, 0};
  VECTOR n;
  VectorNormal(address_of(&v), address_of(&n));
  const s32 length = field_compute_planar_length(step.vx >> 8, step.vz >> 8);
  return {(n.vx * length) >> 4, (n.vy * length) >> 4, (n.vz * length) >> 4, 0};
}

bool probe_attribute_aware(Walker& w, s32 h) {
  FieldActor& a = w.a;
  VECTOR step = w.step_after(w.feel({h - kWhiskerSide, h + kWhiskerSide, h}), h);
  if (!w.walk(step, kModeFloor)) return false;
  const s32 f = w.reached.vy;
  if (!needs_reaim(a, w.attribute, f)) {
    w.accept(step, f);
    return true;
  }
  const VECTOR again = reaimed(a, step, f);
  if (!w.walk(again, kModeFloor)) return false;
  a.flags |= kReaimed;
  w.accept(again, w.reached.vy);
  return true;
}

}  // namespace

namespace field_actors {

bool probe_step(FieldActor& a, StepWork& work, s32 h) {
  const bool plain = (a.flags & kPlainWalkers) != 0 || a.ridden_actor != FieldActor::kNoActor ||
                     at<s32>(field::kGroundOverrideEnabled) != 0;
  Walker w = {a, work, !plain};
  return plain ? probe_plain(w, h) : probe_attribute_aware(w, h);
}

}  // namespace field_actors
