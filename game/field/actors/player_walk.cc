// The player walk commands: the controlled actor is taken out of the player's hands and walked,
// a frame at a time, out ahead of the running actor while a map change is requested, or to a
// point. Each frame aims it at its goal and lets the field frame move it, until it is within 16
// units of the goal or has stood still for more than 64 frames.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/exits.h"
#include "field/map_load.h"
#include "field/script/script.h"
#include "field/view/audio.h"
#include "mode/mode.h"
#include "runtime/not_yet_built.h"
#include "system/gpu.h"

using namespace field_actors;
using field_script::advance;
using field_script::current;
using field_script::operand_byte;

namespace {

enum WalkMode : s32 { kAhead = 0, kToPoint = 1 };

// The ahead form aims 32 short of the quarter turn before the running actor's facing.
constexpr s32 kAheadAngle = 992;
constexpr s32 kQuarterTurn = 1024;
constexpr s32 kGoalReach = 40;   // the goal lies this far beyond the interaction point
constexpr s32 kHalfArrival = 8;  // the arrival radius is twice this
constexpr u16 kStillLimit = 64;  // still frames a walk waits out before it gives up
constexpr s32 kWalkingSpeed = 0x80000;
constexpr u32 kLayerWalkAttributesOff = 0x38;  // layers 0-2 read no floor attribute
constexpr u32 kFlagWalkCommand = 0x80;
constexpr u32 kEntryVariable = 2;  // the entry point on the next map
constexpr u32 kCommandLength = 6;

// A walk waits while a battle, an exit or music or an actor block is pending.
bool walk_may_run() {
  return at<s32>(field::kBattleNotRequested) != 0 &&
         at<s32>(field::kWorldmapExitNotRequested) != 0 &&
         at<s32>(field_audio::kStreamRunning) == 0 && at<s32>(field_audio::kLoadPending) != -1 &&
         at<s32>(field::kActorBlockLoading) == 0;
}

FieldActor& controlled_actor() { return actor_of(descriptor(field::work().controlled).actor); }

// The forward walk requests the map change on its first frame, recording the map it leaves.
void request_map_change() {
  if (at<s32>(field::kMapChangeNotRequested) == 0) return;
  const s32 entry = field_event_read_imm_or_var(4);
  const s32 map = field_event_read_imm_or_var(2);
  field_event_record_departure();
  at<s32>(field::kMapChangeNotRequested) = 0;
  field_event_write_variable(kEntryVariable, entry);
  at<s32>(mode::kFieldMapId) = map;
}

// The goal 40 units beyond the running actor's interaction point, along its facing.
void goal_ahead(s32 angle_offset, s32& x, s32& z) {
  const FieldActor& r = current();
  const FieldDescriptor& rd = folded<FieldDescriptor>(running_descriptor());
  const s32 angle = angle_offset + rd.rotation.vy - kQuarterTurn;
  x = whole(r.position[0]) + r.interaction_offset[0] + ((gpu_get_cos(angle) * kGoalReach) >> 12);
  z = whole(r.position[2]) + r.interaction_offset[2] + ((gpu_get_sin(angle) * -kGoalReach) >> 12);
}

bool stood_still(const FieldActor& a) {
  for (u32 k = 0; k < 3; ++k) {
    if (a.last_position[k] != static_cast<s16>(whole(a.position[k]))) return false;
  }
  return true;
}

void arrive(FieldActor& a, s32 index, s32 mode) {
  const FieldDescriptor& d = descriptor(index);
  a.heading_goal = static_cast<s16>(a.heading_goal | FieldActor::kNoHeading);
  a.heading = a.heading_goal;
  sprite_of(d).speed = 0;
  a.current_animation = 0;
  field_actor_start_animation(d.model, 0, descriptor_address(index));
  field_script::yield_requested() = 1;
  end_move(a.slots[a.slot]);
  a.flags &= ~kFlagTowardControlled;
  if (mode == kToPoint) a.layer_flags &= ~kLayerWalkAttributesOff;
  a.stuck = 0;
  advance(kCommandLength);
}

void walk_ahead(s32 angle_offset) {
  if (!walk_may_run()) {
    field_script::yield_requested() = 1;
    return;
  }
  field_actor_set_controlled_flag_80();
  field_event_walk_player(angle_offset, kAhead, 0, 0);
}

}  // namespace

extern "C" {

s32 field_event_walk_player(s32 angle_offset, s32 mode, s32 x, s32 z) {
  FieldWork& w = field::work();
  w.encounter_inhibition = -1;
  const s32 index = w.controlled;
  FieldActor& a = actor_of(descriptor(index).actor);
  a.layer_flags |= kLayerWalkAttributesOff;
  sprite_of(descriptor(index)).speed = kWalkingSpeed;
  if (mode == kAhead) {
    request_map_change();
    goal_ahead(angle_offset, x, z);
  }
  VECTOR v = {x - whole(a.position[0]), 0, z - whole(a.position[2]), 0};
  bool arrived =
      field_compute_planar_length(v.vx, v.vz) <= 2 * field_compute_abs_via_gte(kHalfArrival);
  if (!arrived) {
    if (stood_still(a)) {
      a.stuck = static_cast<u16>(a.stuck + 1);
      arrived = a.stuck > kStillLimit;
    } else {
      a.stuck = 0;
    }
  }
  if (arrived) {
    arrive(a, index, mode);
    return 0;
  }
  const s16 h = static_cast<s16>(field_compute_xz_heading(address_of(&v)));
  a.heading = h;
  a.heading_goal = h;
  field_script::yield_requested() = 1;
  if (mode == kToPoint) advance(static_cast<u32>(-1));
  return -1;
}

void field_event_walk_player_ahead() { walk_ahead(kAheadAngle); }
void field_event_walk_player_ahead_ea() { walk_ahead(0); }

// An extended command: waiting, it moves pc back onto the extended prefix. The flags saved on the
// first frame decide at arrival whether flag 0x80 was the walk's own.
void field_event_walk_player_to() {
  if (!walk_may_run()) {
    field_script::yield_requested() = 1;
    advance(static_cast<u32>(-1));
    return;
  }
  const u32 f = operand_byte(5);
  const s32 x = selected(0x80, 1, f), z = selected(0x40, 3, f);
  FieldWork& w = field::work();
  if (w.walk_saved_flags == 0) w.walk_saved_flags = controlled_actor().flags;
  field_actor_set_controlled_flag_80();
  if (field_event_walk_player(0, kToPoint, x, z) != 0) return;
  if ((w.walk_saved_flags & kFlagWalkCommand) == 0) controlled_actor().flags &= ~kFlagWalkCommand;
  w.walk_saved_flags = 0;
}

}  // extern "C"
