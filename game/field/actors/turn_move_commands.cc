// The turn-and-move commands: the running actor is steered, its heading aimed each run at a point,
// an offset from where the move began, a point along an angle or another actor, and the field
// frame walks it along that heading. Only X and Z count; the script waits on the command until
// the actor is close enough or its frame budget is spent.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/script/script.h"
#include "system/gpu.h"

using namespace field_actors;
using field_script::current;
using field_script::operand_byte;
using field_script::running_slot;

namespace {

// The end of a steered move drops the jump request, the steering toward the controlled actor and
// the kept animation.
constexpr u32 kEndClears =
    FieldActor::kFlagKeepAnimation | kFlagTowardControlled | FieldActor::kFlagJumpRequested;

struct PlanarDestination {
  s32 x, z;
  s32 margin;
};

PlanarDestination operand_point() {
  const u32 f = operand_byte(5);
  return {selected(0x80, 1, f), selected(0x40, 3, f), 0};
}

// The destination of the slot's move mode; false for a move toward an empty party slot. The
// angle form aims 4096 whole units away, the table's values taken as whole units.
bool destination(FieldActor& a, u32 mode, PlanarDestination& d) {
  switch (mode) {
    case kMoveAbsolute:
      d = operand_point();
      return true;
    case kMoveRelative:
      d = operand_point();
      d.x += a.target[0];
      d.z += a.target[2];
      return true;
    case kMoveTowardActor: {
      const s32 i = field_event_read_actor_index(1);
      if (i == field::kNoActor) return false;
      const FieldActor& other = field_script::actor(i);
      d = {whole(other.position[0]), whole(other.position[2]), contact_margin(a, other)};
      // Only the plain index counts as naming the controlled actor, not its party slot.
      if (operand_byte(1) == static_cast<u32>(field::work().controlled)) {
        a.flags |= kFlagTowardControlled;
      }
      return true;
    }
    default: {
      const s32 angle = field_event_read_imm_or_var(1) & 0xFFF;
      d = {a.target[0] + gpu_get_cos(angle), a.target[2] - gpu_get_sin(angle), 0};
      return true;
    }
  }
}

// A speed already in the model is kept unless the doubling bit asks for its own.
s32 steering_speed(const FieldActor& a, Sprite& s) {
  if ((a.layer_flags & kLayerDoubleSpeed) != 0 || s.speed == 0) s.speed = move_speed(a);
  return s.speed;
}

void force_mode(u32 mode) { running_slot().set_move_mode(mode); }

}  // namespace

extern "C" {

s32 field_event_turn_move(s32 limit) {
  FieldActor& a = current();
  ScriptSlot& slot = running_slot();
  const s32 tolerance = field_compute_abs_via_gte(steering_speed(a, running_sprite()) >> 15);
  const s32 px = whole(a.position[0]), pz = whole(a.position[2]);
  PlanarDestination d;
  if (!destination(a, slot.move_mode(), d)) {
    end_move(slot);
    return 0;
  }
  VECTOR way = {d.x - px, 0, d.z - pz, 0};
  const s32 distance = field_compute_planar_length(way.vx, way.vz);
  a.flags |= FieldActor::kFlagMotionPending;
  if (tolerance + d.margin + 1 < distance && slot.value() != 0) {
    slot.set_value(slot.value() - 1);
    const s16 h = static_cast<s16>(field_compute_xz_heading(address_of(&way)));
    field_script::yield_requested() = 1;
    a.heading = h;
    a.heading_goal = h;
    return -1;
  }
  const s16 f =
      limit == 0 ? static_cast<s16>(field_compute_xz_heading(address_of(&way))) : end_heading(a);
  a.heading = f;
  a.heading_goal = f;
  end_move(slot);
  a.flags &= ~kEndClears;
  return 0;
}

void field_event_turn_move_to() {
  force_mode(kMoveAbsolute);
  run_move(MoveEngine::kTurnMove, kUnlimitedForm, 6);
}

void field_event_turn_move_to_limited() {
  force_mode(kMoveAbsolute);
  run_move(MoveEngine::kTurnMove, 6, 8);
}

void field_event_turn_move_by() {
  run_move_from_here(MoveEngine::kTurnMove, kMoveRelative, kUnlimitedForm, 6);
}
void field_event_turn_move_by_limited() {
  run_move_from_here(MoveEngine::kTurnMove, kMoveRelative, 6, 8);
}
void field_event_turn_move_angle() {
  run_move_from_here(MoveEngine::kTurnMove, kMoveAlongAngle, 3, 5);
}

void field_event_turn_move_to_actor() {
  force_mode(kMoveTowardActor);
  run_move(MoveEngine::kTurnMove, kUnlimitedForm, 2);
}

void field_event_turn_move_to_actor_limited() {
  force_mode(kMoveTowardActor);
  run_move(MoveEngine::kTurnMove, 2, 4);
}

}  // extern "C"
