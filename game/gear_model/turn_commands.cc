// Tween and turn commands: a node tween from the script's operands, homing turns toward
// `target`, and turns of the root to given angles, by given angles, or to face `target`.
// Those that start a motion leave the run's status word at -1, so no wait after them passes
// in the same run.
#include "battle/objects/objects.h"
#include "gear_model/gear_model.h"
#include "gear_model/internal.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "system/geometry.h"

using namespace gear_model;

namespace {

enum HomingMode : u32 { kHoming = 0, kHomingOther = 1 };

// Command 29: the tween on record `arg`, and on its subtree when its flags ask.
u32 node_tween(const Instruction& in) {
  const u32 n = record_address(in.actor(), in.arg);
  if (n != 0) {
    gear_model_start_node_tween(in.run.actor, in.run.pool, n, in.op_low(1), in.op_high(1),
                                in.op_low(2), in.op_high(2), in.op(3), in.op(4), in.op(5), in.op(6),
                                in.op(7), in.op(8), in.op(9));
  }
  in.run.status = kEntryCallStatus;
  return in.next(20);
}

u32 homing_turn(const Instruction& in, u32 mode) {
  const GearModelActor& a = in.actor();
  battle_start_homing_turn(in.run.pool, a.nodes, mode, in.arg, in.op_low(1), in.op_high(1),
                           a.target[0], a.target[1], a.target[2]);
  return in.next(4);
}

u32 turn_root(const Instruction& in, s32 x, s32 y, s32 z, u32 length) {
  battle_turn_part_to(in.run.pool, in.actor().nodes, in.arg, x, y, z);
  in.run.status = kEntryCallStatus;
  return in.next(length);
}

u32 turn_by(const Instruction& in) {
  const ModelNode& root = node(in.actor().nodes);
  s16 to[3];
  for (u32 i = 0; i < 3; i++) to[i] = static_cast<s16>(root.angles[i] + in.op(1 + i));
  return turn_root(in, to[0], to[1], to[2], 8);
}

// Commands 66 and 67: face `target`, with the pitch toward it (66) or level (67). A root on
// `target` has no direction to face and starts no turn.
u32 face_target(const Instruction& in, bool pitched) {
  const GearModelActor& a = in.actor();
  const ModelNode& root = node(a.nodes);
  const s32 dx = a.target[0] - root.translation[0];
  const s32 dy = a.target[1] - root.translation[1];
  const s32 dz = a.target[2] - root.translation[2];
  if (dx == 0 && dz == 0 && (dy == 0 || !pitched)) return in.next(2);
  const s32 yaw = ratan2(-dx, -dz);
  const s32 pitch = pitched ? ratan2(dy, SquareRoot0(dx * dx + dz * dz)) : 0;
  return turn_root(in, pitch, yaw, 0, 2);
}

}  // namespace

u32 gear_model::run_turn_command(const Instruction& in, u32 op) {
  switch (op) {
    case 29:
      return node_tween(in);
    case 56:
      return homing_turn(in, kHoming);
    case 57:
      return homing_turn(in, kHomingOther);
    case 64:
      return turn_root(in, in.op(1), in.op(2), in.op(3), 8);
    case 65:
      return turn_by(in);
    case 66:
      return face_target(in, true);
    case 67:
      return face_target(in, false);
  }
  return in.yield_here();
}
