// The move commands: the running actor travels in a straight line at the speed its motion divisor
// gives to a point, an offset from where the move began, a point along an angle or another
// actor. Each run writes the frame's displacement and height target, which the per-frame motion
// applies; the script waits on the command until the actor arrives or its frame budget is spent.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/script/script.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace field_actors;
using field_script::advance;
using field_script::current;
using field_script::operand_byte;
using field_script::running_slot;

namespace {

// The point of a move along an angle lies this many whole units from its start.
constexpr s32 kAngleReach = 32;

struct Destination {
  s32 x, y, z;
  s32 margin;  // added to the arrival tolerance
};

// The point (X at 1, Z at 3, Y at 6, by the flags byte at 5) of the absolute and relative forms.
Destination operand_point() {
  const u32 f = operand_byte(5);
  return {selected(0x80, 1, f), selected(0x20, 6, f), selected(0x40, 3, f), 0};
}

Destination along_angle(const FieldActor& a) {
  const s32 angle = field_event_read_imm_or_var(1) & 0xFFF;
  const s32 c = gpu_get_cos(angle), s = gpu_get_sin(angle);
  return {a.target[0] + ((c * kAngleReach) >> 12), a.target[1] + selected(0x80, 3, operand_byte(7)),
          a.target[2] + (-(s * kAngleReach) >> 12), 0};
}

// The destination of the slot's move mode; false for a move toward an empty party slot.
bool destination(const FieldActor& a, u32 mode, Destination& d) {
  switch (mode) {
    case kMoveAbsolute:
      d = operand_point();
      return true;
    case kMoveRelative:
      d = operand_point();
      d.x += a.target[0];
      d.y += a.target[1];
      d.z += a.target[2];
      return true;
    case kMoveTowardActor: {
      const s32 i = field_event_read_actor_index(1);
      if (i == field::kNoActor) return false;
      d = {a.target[0], selected(0x80, 2, operand_byte(4)), a.target[2],
           contact_margin(a, field_script::actor(i))};
      return true;
    }
    default:
      d = along_angle(a);
      return true;
  }
}

// The toward-actor forms follow the other actor: its place is taken on every run.
void aim_at_actor() {
  running_slot().set_move_mode(kMoveTowardActor);
  const s32 i = field_event_read_actor_index(1);
  if (i == field::kNoActor) return;
  keep_position(current(), field_script::actor(i));
}

}  // namespace

namespace field_actors {

// A limited form loads its limit into an idle countdown and reads it again for the engine; an
// unlimited one keeps the countdown idle.
void run_move(MoveEngine engine, u32 limit_offset, u32 length) {
  ScriptSlot& slot = running_slot();
  s32 limit = kNoMoveLimit;
  if (limit_offset == kUnlimitedForm) {
    slot.set_value(kNoMoveLimit);
  } else {
    load_limit(slot, field_event_read_imm_or_var(limit_offset));
    limit = field_event_read_imm_or_var(limit_offset);
  }
  const s32 r =
      engine == MoveEngine::kMove ? field_event_move(limit) : field_event_turn_move(limit);
  if (r == 0) advance(length);
}

void run_move_from_here(MoveEngine engine, u32 mode, u32 limit_offset, u32 length) {
  ScriptSlot& slot = running_slot();
  if (slot.move_mode() == kMoveAbsolute) {
    slot.set_move_mode(mode);
    keep_position(current(), current());
  }
  run_move(engine, limit_offset, length);
}

}  // namespace field_actors

extern "C" {

s32 field_event_move(s32 limit) {
  FieldActor& a = current();
  ScriptSlot& slot = running_slot();
  const s32 speed = move_speed(a);
  running_sprite().speed = speed;
  const s32 tolerance = field_compute_abs_via_gte(speed >> 15);
  Destination d;
  if (!destination(a, slot.move_mode(), d)) {
    end_move(slot);
    return 0;
  }
  const s32 px = whole(a.position[0]), py = whole(a.position[1]), pz = whole(a.position[2]);
  VECTOR away = {px - d.x, py - d.y, pz - d.z, 0};
  VECTOR unit;
  VectorNormal(address_of(&away), address_of(&unit));
  const s32 s = speed >> 8;
  VECTOR step = {-((unit.vx * s) >> 4), -((unit.vy * s) >> 4), -((unit.vz * s) >> 4), 0};
  a.velocity[0] = step.vx;
  a.velocity[1] = 0;
  a.velocity[2] = step.vz;
  const s32 distance = field_compute_vector_length(d.x - px, d.y - py, d.z - pz);
  // A step below one whole unit forward on both axes does not turn the actor.
  const bool turns = whole(step.vx) != 0 || whole(step.vz) != 0;
  a.flags |= FieldActor::kFlagMotionPending;
  a.held_height = static_cast<s16>((a.position[1] + step.vy) >> 16);
  if (tolerance + d.margin + 1 < distance && slot.value() != 0) {
    if (turns) {
      a.heading = static_cast<s16>(field_compute_xz_heading(address_of(&step)) | 0x8000);
      a.heading_goal = a.heading;
    }
    a.flags |= FieldActor::kFlagHeightHeld;
    slot.set_value(slot.value() - 1);
    field_script::yield_requested() = 1;
    return -1;
  }
  if (turns) {
    const s16 f = limit == 0
                      ? static_cast<s16>(field_compute_xz_heading(address_of(&step)) | 0x8000)
                      : end_heading(a);
    a.heading = f;
    a.heading_goal = f;
  }
  end_move(slot);
  return 0;
}

void field_event_move_to() { run_move(MoveEngine::kMove, kUnlimitedForm, 8); }
void field_event_move_to_limited() { run_move(MoveEngine::kMove, 8, 10); }
void field_event_move_by() {
  run_move_from_here(MoveEngine::kMove, kMoveRelative, kUnlimitedForm, 8);
}
void field_event_move_by_limited() { run_move_from_here(MoveEngine::kMove, kMoveRelative, 8, 10); }
void field_event_move_angle() { run_move_from_here(MoveEngine::kMove, kMoveAlongAngle, 5, 8); }

void field_event_move_to_actor() {
  aim_at_actor();
  run_move(MoveEngine::kMove, kUnlimitedForm, 5);
}

void field_event_move_to_actor_limited() {
  aim_at_actor();
  run_move(MoveEngine::kMove, 5, 7);
}

}  // extern "C"
