// The field frame's actor motion step: for every actor the motion passes move, what the scripts
// and the player asked for becomes this frame's step, tested against the actor's boundary and
// the walk mesh and committed to its `last_step`, and its motion animation follows.
#include "field/actors/actors.h"
#include "field/map_load.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/geometry.h"

using namespace field_actors;

namespace {

constexpr u32 kRemovedOrFinished = 0x10001;  // flags bits 0 and 16
constexpr u32 kStepClasses = 0x600;          // flags bits 9-10, the probe's collision classes
constexpr u32 kMayRun = 0x4000;
constexpr u32 kKeepsMoving = 0x40800;  // flags bits 11 and 18: a step without a heading
constexpr u32 kRunButton = 0x40;
constexpr u32 kLayerAnimationOnly = 0x200000;  // layer_flags bit 21
constexpr s32 kNoAnimation = 255;
constexpr s32 kWalk = 1;
constexpr s32 kRun = 2;
constexpr s32 kSpecialFloorAnimation = 6;
// As 16.16 fixed point this is one unit. The slope slide pushes at fall_speed >> 17, and 0x10000
// >> 17 is 0, so a slide that resumes from this value gives no horizontal push in its first frame.
constexpr s32 kRestingSlide = 0x10000;

// The 48-byte work area of one actor's step.
struct WorkArea {
  VECTOR push;
  StepWork step;
};
static_assert(sizeof(WorkArea) == 48);

// Removed or finished actors take no step; only their override animation may start.
void settle_without_step(FieldActor& a, const FieldDescriptor& d, u32 descriptor) {
  // In both branches below the two fields end up equal, so the animation starts once and is not
  // restarted on every following frame.
  const bool changes = a.current_animation != a.animation_override;
  if ((a.flags & FieldActor::kFlagPlaced) == 0 &&
      (a.layer_flags & FieldActor::kLayerAnimationFrozen) != 0) {
    if (changes) {
      a.animation_override = kRun;
      a.current_animation = kRun;
      sprite_start_animation(d.model, kRun);
    }
  } else if ((a.layer_flags & kLayerAnimationOnly) != 0 && changes) {
    a.current_animation = a.animation_override;
    field_actor_start_animation(d.model, a.animation_override, descriptor);
  }
}

// The result serves both as the speed class and as the animation number, so kWalk and kRun must
// stay valid for both.
s32 speed_class(const FieldActor& a) {
  s32 c = kWalk;
  if ((a.flags & kMayRun) != 0 && (at<u16>(field::kPadPort0Held) & kRunButton) != 0 &&
      at<s32>(field::kPlayerControlPolled) == 1) {
    c = kRun;
  }
  // With flags bit 11 or 12 set, a walk or run already playing decides the class: an actor in
  // animation 2 stays at 2 even when the button is released.
  if (((a.flags >> 11) & 3) != 0 && (a.current_animation == kWalk || a.current_animation == kRun)) {
    c = a.current_animation;
  }
  return c;
}

bool any(const s32 (&v)[3]) { return (v[0] | v[1] | v[2]) != 0; }

// The point the step reaches is inside the boundary's quad (on an edge counts as inside).
bool inside_boundary(const FieldActor& a, const VECTOR& delta) {
  if ((a.state & FieldActor::kStateBoundary) == 0) return true;
  const ActorBoundary& b = folded<ActorBoundary>(a.boundary);
  // The cast to u16 keeps a negative Z out of the X half: z = -1 packs as 0xFFFF, where sign
  // extension would overwrite X.
  const auto pack = [](s32 x, s32 z) { return static_cast<u32>(x) << 16 | static_cast<u16>(z); };
  const u32 point = pack(whole(a.position[0] + delta.vx), whole(a.position[2] + delta.vz));
  for (u32 i = 0; i < 4; ++i) {
    const u32 from = pack(b.corner[i][0], b.corner[i][1]);
    const u32 to = pack(b.corner[(i + 1) % 4][0], b.corner[(i + 1) % 4][1]);
    // The sign depends on the winding, so the corners must be stored in one consistent order
    // around the quad; reversed, they would refuse the points inside.
    if (NormalClip(from, to, point) < 0) return false;
  }
  return true;
}

// The leader is held wherever a follower's collision classes would be.
u32 followers_classes() {
  u32 classes = 0;
  for (u32 slot = 1; slot <= 2; ++slot) {
    const s32 index = at<s32>(field::kModePartyActors + 4 * slot);
    if (index != field::kNoActor) classes |= actor_of(descriptor(index).actor).flags & kStepClasses;
  }
  return classes;
}

bool probe(s32 index, FieldActor& a, StepWork& step, s32 chosen, u32 saved_flags) {
  const VECTOR& d = step.delta;
  if (!inside_boundary(a, d)) return false;
  // The direction is taken from the whole displacement, since floor pushes can turn it away from
  // the chosen heading. For vx = 0, vz = 100, ratan2 gives 1024 and the result is 3072. A zero
  // displacement has no direction and uses `chosen`.
  const s32 h = d.vx != 0 || d.vz != 0 ? -ratan2(d.vz, d.vx) & 0xFFF : chosen;
  if (a.triangle[a.layer & 3] == CollisionTriangle::kWall) return false;
  // The followers' classes are lent to the controlled actor for this probe only. The line after
  // the probe puts back just these two bits from the saved flags, keeping other flag changes; the
  // early returns above need no such restore.
  if (is_controlled(index)) a.flags |= followers_classes();
  const bool accepted = probe_step(a, step, h);
  a.flags = (a.flags & ~kStepClasses) | (saved_flags & kStepClasses);
  return accepted;
}

// Also the ordinary path for an actor with nothing to do. Clearing `delta` makes commit write a
// zero step, while speed_y is left alone so that a fall goes on.
void abandon(FieldActor& a, Sprite& s, VECTOR& delta) {
  a.fall_speed = kRestingSlide;
  a.velocity[0] = a.velocity[1] = a.velocity[2] = 0;
  delta = {};
  s.speed_x = s.speed_z = 0;
  a.heading_goal |= FieldActor::kNoHeading;
}

s32 wanted_animation(FieldActor& a, Sprite& s, s32 speed) {
  if ((a.flags & FieldActor::kFlagJumpRequested) == 0) {
    const bool special =
        (field_actor_get_floor_attribute(address_of(&a)) & 0x3FFFFF & kAttributeSpecialFloor) != 0;
    if (a.heading >= 0) return special ? kSpecialFloorAnimation : speed;
    if (!special) return a.idle_animation;
    // The repeat mark is set only once the special animation is already playing, not in the frame
    // that first asks for it.
    if (a.current_animation == kSpecialFloorAnimation)
      a.layer_flags |= FieldActor::kLayerMotionRepeat;
    return kSpecialFloorAnimation;
  }
  if (at<s16>(field::kWorkJumpMode) == 0) {
    s.speed = whole(s.y) == s.ground ? 0 : s.gravity_scale * (speed == kRun ? 96 : 48);
  }
  return at<s16>(field::kWorkAnimationMode);
}

void settle_animation(FieldActor& a, Sprite& s, const FieldDescriptor& d, u32 descriptor,
                      s32 speed) {
  // Must precede wanted_animation, which may set this bit again. That call is made even when an
  // override replaces its result, because it also sets the sprite's jump speed.
  a.layer_flags &= ~FieldActor::kLayerMotionRepeat;
  s32 wanted = wanted_animation(a, s, speed);
  if (a.animation_override != kNoAnimation) wanted = a.animation_override;
  // A kept animation leaves current_animation unchanged too, so the wanted one can still start
  // once the flag is gone.
  if (wanted == a.current_animation || (a.flags & FieldActor::kFlagKeepAnimation) != 0) return;
  a.current_animation = static_cast<s16>(wanted);
  field_actor_start_animation(d.model, wanted, descriptor);
}

void commit(FieldActor& a, VECTOR& delta) {
  // Halving comes after the probe, which saw the full step. The shift rounds down, so -3 becomes
  // -2; the vertical part is not halved.
  if ((a.floor_attribute & kAttributeHalfStep) != 0) {
    delta.vx >>= 1;
    delta.vz >>= 1;
  }
  a.last_step[0] = delta.vx;
  a.last_step[1] = delta.vy;
  a.last_step[2] = delta.vz;
  // The velocity has been spent in this step; left standing, it would be added again next frame.
  a.velocity[0] = a.velocity[1] = a.velocity[2] = 0;
}

void step_actor(s32 index) {
  const u32 descriptor_at = descriptor_address(index);
  const FieldDescriptor& d = descriptor(index);
  if (d.kind() != FieldDescriptor::kKindMoved) return;
  FieldActor& a = actor_of(d.actor);
  if ((a.flags & kRemovedOrFinished) != 0) {
    settle_without_step(a, d, descriptor_at);
    return;
  }
  if (((a.layer_flags >> 9) & 3) == 1) return;
  Sprite& s = sprite_of(d);
  WorkArea work = {};
  // Must come before the heading is copied, since a ledge slide marks the actor as having none. It
  // also comes before the script-ran return, so that such a gear actor still takes its entry and
  // later gears keep theirs.
  apply_floor_motion(index, a, s, work.push);
  at<s32>(field::kModeFieldLastMovedActor) = index;
  const s16 heading = a.heading;
  const u32 saved_flags = a.flags;
  if ((a.flags & FieldActor::kFlagScriptRan) != 0) return;
  const s32 speed = speed_class(a);
  // Counts down to 8 and stops there; smaller values are left as they are.
  if (a.speed_ramp >= 9) a.speed_ramp -= 1;
  const s32 pending = field_actor_has_pending_motion(address_of(&a));
  VECTOR& delta = work.step.delta;
  bool accepted = false;
  if (heading >= 0) {
    field_actor_set_planar_velocity(d.model, heading, descriptor_at);
    delta = {s.speed_x + a.velocity[0], s.speed_y + a.velocity[1], s.speed_z + a.velocity[2], 0};
    a.heading_goal = heading;
    accepted = probe(index, a, work.step, heading, saved_flags);
  } else if (pending == -1 || any(a.velocity) || (a.flags & kKeepsMoving) != 0) {
    // Without a heading only the gathered velocity moves the actor, not the sprite's planar speed.
    // The mask strips the no-heading mark from the goal and leaves its 12-bit angle.
    delta = {a.velocity[0], a.velocity[1], a.velocity[2], 0};
    accepted = probe(index, a, work.step, a.heading_goal & 0xFFF, saved_flags);
  } else {
    a.heading |= FieldActor::kNoHeading;
  }
  if (!accepted) abandon(a, s, delta);
  settle_animation(a, s, d, descriptor_at, speed);
  commit(a, delta);
}

}  // namespace

extern "C" void field_run_actor_motion_step() {
  // Gear actors advance this index as they are stepped, so it has to restart at zero each frame
  // for the first of them to get entry 0.
  at<s32>(field::kLayerNextIndex) = 0;
  for (s32 i = 0; i < at<s32>(field::kEventActorCount); ++i) {
    step_actor(i);
    qel_loop_poll();
  }
}
