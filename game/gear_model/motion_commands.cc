// Motion and placement commands: the actor's angular and linear velocity and acceleration set
// or added, the root placed, pulled toward `target` or given the speed to reach it, `target`
// set, and the unit of the distance tests from the model's scale or another actor's shadow.
#include "gear_model/gear_model.h"
#include "gear_model/internal.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/geometry.h"

using namespace gear_model;

namespace {

constexpr u32 kPullToTarget = 251;  // command 74 acts only with this `arg`
constexpr u16 kFlagShadowAcross = 0x0008;
constexpr s32 kQuarterTurn = 1024;
constexpr s32 kHalfTurnBit = 0x800;

// Set (or add) the operands to a triple of s16 motion values.
u32 set_triple(const Instruction& in, s16 (&v)[3], bool add) {
  for (u32 i = 0; i < 3; i++) v[i] = static_cast<s16>((add ? v[i] : 0) + in.op(1 + i));
  return in.next(8);
}

void stop_all(GearModelActor& a) {
  for (u32 i = 0; i < 3; i++) {
    a.angular_velocity[i] = 0;
    a.angular_acceleration[i] = 0;
    a.velocity[i] = 0;
    a.acceleration[i] = 0;
  }
}

// The model's scale along z: the root's scale.z times the actor's `scale`.
s32 scale_z(const GearModelActor& a) { return node(a.nodes).scale[2] * a.scale >> 12; }

// Command 74: the root moved along the line from `target` through it to about `distance_unit`
// from `target`.
void pull_to_target(GearModelActor& a) {
  ModelNode& root = node(a.nodes);
  s32 d[3];
  for (u32 i = 0; i < 3; i++) d[i] = root.translation[i] - a.target[i];
  const s32 length = SquareRoot0(d[1] * d[1] + d[0] * d[0] + d[2] * d[2]);
  for (u32 i = 0; i < 3; i++) {
    root.translation[i] = qel_mips_div(d[i] * a.distance_unit, length + 1) + a.target[i];
  }
}

// Command 79: the forward speed that reaches `target` in `arg` ticks, backward when the root
// faces away from it by more than a quarter turn.
void speed_to_target(GearModelActor& a, u32 ticks) {
  const ModelNode& root = node(a.nodes);
  s32 d[3];
  for (u32 i = 0; i < 3; i++) d[i] = a.target[i] - root.translation[i];
  const s32 per_tick =
      qel_mips_div(SquareRoot0(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), ticks > 1 ? ticks : 1);
  const s32 v = qel_mips_div(per_tick << 12, scale_z(a));
  s16 z = static_cast<s16>(v / 2);
  const s32 bearing = ratan2(root.translation[0] - a.target[0], root.translation[2] - a.target[2]);
  if (((bearing - root.angles[1] + kQuarterTurn) & kHalfTurnBit) == 0) z = static_cast<s16>(-z);
  a.velocity[2] = z;
}

// Command 87: the other actor's shadow half-depth (or half-width) at its scale.
void add_shadow_of(const Instruction& in) {
  GearModelActor& a = in.actor();
  const u32 other = actor_in(resolve(in.run.actor, in.arg));
  if (other == 0) return;
  const GearModelActor& r = actor(other);
  const ModelNode& root = node(r.nodes);
  const bool across = (r.flags & kFlagShadowAcross) != 0;
  const s32 m = r.scale * (across ? root.scale[0] : root.scale[2]) >> 12;
  const s32 half = across ? r.shadow_half_x : r.shadow_half_z;
  a.distance_unit = static_cast<s16>(a.distance_unit + (m * half >> 12));
}

}  // namespace

u32 gear_model::run_motion_command(const Instruction& in, u32 op) {
  GearModelActor& a = in.actor();
  ModelNode& root = node(a.nodes);
  switch (op) {
    case 12:
      stop_all(a);
      return in.next(2);
    case 68:
      return set_triple(in, a.angular_velocity, false);
    case 69:
      return set_triple(in, a.angular_velocity, true);
    case 70:
      return set_triple(in, a.angular_acceleration, false);
    case 71:
      return set_triple(in, a.angular_acceleration, true);
    case 75:
      return set_triple(in, a.velocity, false);
    case 76:
      return set_triple(in, a.velocity, true);
    case 77:
      return set_triple(in, a.acceleration, false);
    case 78:
      return set_triple(in, a.acceleration, true);
    case 73:
      for (u32 i = 0; i < 3; i++) root.translation[i] = in.op(1 + i);
      return in.next(8);
    case 74:
      if (in.arg == kPullToTarget) pull_to_target(a);
      return in.next(2);
    case 79:
      speed_to_target(a, in.arg);
      return in.next(2);
    case 80:
      a.anchor_mode = 0;
      return set_triple(in, a.target, false);
    case 84:
      a.distance_unit = static_cast<s16>(scale_z(a) * in.op(1) >> 12);
      return in.next(4);
    case 85:
      a.distance_unit = static_cast<s16>(a.distance_unit + (scale_z(a) * in.op(1) >> 12));
      return in.next(4);
    case 86:
      a.distance_unit = static_cast<s16>(a.distance_unit + in.op(1));
      return in.next(4);
    case 87:
      add_shadow_of(in);
      return in.next(2);
  }
  return in.yield_here();
}
