// Pose and animation commands: tweens released (all, or a record's slots), the nodes reset,
// an animation's first frame applied, its tracks started with the object animation, a tween to
// a keyframe (or the keyframe at once while keyframes snap), the object animation started or
// stopped, the hierarchy posed now, and frame events that follow the instruction inline.
#include "battle/objects/objects.h"
#include "gear_model/gear_model.h"
#include "gear_model/internal.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"

using namespace gear_model;

namespace {

enum SlotMask : u32 { kAnglesOnly = 1, kTranslationOnly = 2, kAllSlots = 7 };
constexpr u32 kDistanceOffset = 16;  // s16 of an animation: its travel, for `distance_unit`

struct Animation {
  u32 address;
  s32 flag;
};

Animation animation(const Instruction& in, u32 reference) {
  Animation a = {0, 0};
  a.address =
      gear_model_get_actor_animation(in.run.actor, reference, reinterpret_cast<u32>(&a.flag));
  return a;
}

void reset_nodes(const GearModelActor& a, u32 pool) {
  battle_release_transient_effects(pool, a.nodes);
  const u32 count = record_count(a.nodes);
  for (u32 k = 1; k < count; k++) {
    ModelNode& n = record(a.nodes, k);
    n.dirty = 1;
    n.angles_dirty = 1;
    for (u32 i = 0; i < 3; i++) {
      n.angles[i] = 0;
      n.translation[i] = 0;
    }
    qel_loop_poll();
  }
}

// Command 17: the animation's tracks and its object animation; `distance_unit` from its travel.
u32 start_tracks(const Instruction& in) {
  GearModelActor& a = in.actor();
  const Animation anim = animation(in, in.arg);
  if (anim.flag != 0) return in.next(4);
  const u32 wrap = in.op_high(1);
  battle_start_animation_tracks(in.run.pool, a.nodes, anim.address, wrap, in.op_low(1));
  const s32 travel =
      folded<s16>(anim.address + kDistanceOffset) * (node(a.nodes).scale[2] * a.scale >> 12) >> 12;
  a.distance_unit = static_cast<s16>(travel < 0 ? -travel : travel);
  battle_start_object_animation(in.run.actor, anim.address, wrap);
  in.run.status = kEntryCallStatus;
  return in.next(4);
}

// Command 19: a tween to the animation's first frame, or that frame at once.
u32 tween_to_keyframe(const Instruction& in) {
  const GearModelActor& a = in.actor();
  const u32 anim = animation(in, in.op_low(1)).address;
  if (at<s32>(kInstantKeyframes) != 0) {
    battle_apply_animation_frame(a.nodes, anim);
  } else {
    battle_tween_to_animation_frame(in.run.pool, a.nodes, anim, in.op_high(2), in.arg, in.op_low(2),
                                    in.op_high(1));
  }
  battle_stop_object_animation(in.run.actor);
  in.run.status = kEntryCallStatus;
  return in.next(6);
}

// Command 99: frame events that follow the instruction, up to the operand's offset.
u32 inline_events(const Instruction& in) {
  GearModelActor& a = in.actor();
  a.anim_frame = 0;
  a.anim_loop_frames = -1;
  a.anim_event_index = 0;
  a.anim_event_count = static_cast<s16>(in.arg);
  a.anim_event_cursor = in.pc + 4;
  return in.jump(in.op(1));
}

}  // namespace

u32 gear_model::run_pose_command(const Instruction& in, u32 op) {
  GearModelActor& a = in.actor();
  const u32 pool = in.run.pool;
  switch (op) {
    case 8:
      battle_release_transient_effects(pool, a.nodes);
      battle_stop_object_animation(in.run.actor);
      return in.next(2);
    case 10:
      battle_release_part_effects(pool, a.nodes, in.arg, kAllSlots);
      return in.next(2);
    case 13:
      battle_release_part_effects(pool, a.nodes, in.arg, kAnglesOnly);
      return in.next(2);
    case 14:
      battle_release_part_effects(pool, a.nodes, in.arg, kTranslationOnly);
      return in.next(2);
    case 11:
      reset_nodes(a, pool);
      return in.next(2);
    case 16:
      battle_apply_animation_frame(a.nodes, animation(in, in.arg).address);
      return in.next(2);
    case 17:
      return start_tracks(in);
    case 19:
      return tween_to_keyframe(in);
    case 24:
      battle_start_object_animation(in.run.actor, animation(in, in.arg).address,
                                    static_cast<u32>(static_cast<s32>(in.op(1))));
      return in.next(4);
    case 25:
      battle_stop_object_animation(in.run.actor);
      return in.next(2);
    case 39:
      if (a.scaled_pose != 0) {
        battle_pose_model_hierarchy_scaled(a.nodes, a.scale);
      } else {
        battle_pose_model_hierarchy(a.nodes, a.scale);
      }
      return in.next(2);
    case 99:
      return inline_events(in);
  }
  return in.yield_here();
}
