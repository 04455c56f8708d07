// Attachment commands: the actors a reference names follow a node of this actor (the stepper
// carries them), at a given offset or at the offset that keeps them where they stand; and
// the actors a reference names stop following.
#include "battle/objects/objects.h"
#include "gear_model/gear_model.h"
#include "gear_model/internal.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/geometry.h"

using namespace gear_model;

namespace {

constexpr u32 kOffsetFromPlace = 1;  // `arg` bits of command 37
constexpr u32 kFollowRotation = 2;
constexpr s16 kUnit = 4096;

// The node's axes in model space, X, Y and Z of its pose's rotation.
struct Axes {
  VECTOR x, y, z;
};

Axes axes_of(u32 pose) {
  Axes axes = {};
  const SVECTOR units[3] = {{kUnit, 0, 0, 0}, {0, kUnit, 0, 0}, {0, 0, kUnit, 0}};
  VECTOR* out[3] = {&axes.x, &axes.y, &axes.z};
  for (u32 i = 0; i < 3; i++) {
    ApplyMatrix(pose, reinterpret_cast<u32>(&units[i]), reinterpret_cast<u32>(out[i]));
  }
  return axes;
}

// The offset along the node's axes from its pose to where the follower's root stands.
void offset_from_place(GearModelActor& follower, const MATRIX& pose, const Axes& axes, s16 scale) {
  const ModelNode& root = node(follower.nodes);
  VECTOR d = {root.translation[0] - pose.t[0], root.translation[1] - pose.t[1],
              root.translation[2] - pose.t[2], 0};
  const u32 v = reinterpret_cast<u32>(&d);
  const u32 x = reinterpret_cast<u32>(&axes.x);
  const u32 y = reinterpret_cast<u32>(&axes.y);
  const u32 z = reinterpret_cast<u32>(&axes.z);
  follower.attach_offset[0] = static_cast<s16>(battle_dot_with_cross_normal(v, y, z, scale));
  follower.attach_offset[1] = static_cast<s16>(battle_dot_with_cross_normal(v, z, x, scale));
  follower.attach_offset[2] = static_cast<s16>(battle_dot_with_cross_normal(v, x, y, scale));
}

// Command 37.
u32 attach(const Instruction& in) {
  const GearModelActor& a = in.actor();
  u16 mask = 0;
  gear_model_resolve_actor_reference(in.run.actor, in.op_low(1), reinterpret_cast<u32>(&mask));
  const u32 n = in.op_high(1);
  const u32 pose = a.nodes + sizeof(ModelNode) * n + __builtin_offsetof(ModelNode, pose);
  const bool from_place = (in.arg & kOffsetFromPlace) != 0;
  const Axes axes = from_place ? axes_of(pose) : Axes{};
  for (u32 k = 0; k < kFileSlots; k++) {
    const u32 address = (mask & (1u << k)) ? actor_in(k) : 0;
    if (address != 0) {
      GearModelActor& t = actor(address);
      t.attach_node = static_cast<s16>(n);
      t.attach_actor = a.index;
      t.attach_rotation = static_cast<u8>(in.arg & kFollowRotation);
      t.attached = 1;
      if (from_place) {
        offset_from_place(t, folded<MATRIX>(pose), axes, a.scale);
      } else {
        for (u32 i = 0; i < 3; i++) t.attach_offset[i] = in.op(2 + i);
      }
    }
    qel_loop_poll();
  }
  return in.next(10);
}

// Command 38.
u32 detach_followers(const Instruction& in) {
  u16 mask = 0;
  gear_model_resolve_actor_reference(in.run.actor, in.arg, reinterpret_cast<u32>(&mask));
  for (u32 k = 0; k < kFileSlots; k++) {
    const u32 address = (mask & (1u << k)) ? actor_in(k) : 0;
    if (address != 0) actor(address).attach_actor = kNoActor;
    qel_loop_poll();
  }
  return in.next(2);
}

}  // namespace

u32 gear_model::run_attach_command(const Instruction& in, u32 op) {
  return op == 37 ? attach(in) : detach_followers(in);
}
