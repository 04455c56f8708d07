// The field actors test module's entry: one case per routine under test, its arguments from
// the argument block.
#include "field_actors_entries.h"

#include "battle/battle.h"
#include "field/actors/actors.h"
#include "system/geometry.h"
#include "system/system.h"

using namespace field_actors_test;

namespace {

// Word i of the block, so arg(6) reads 0x80042018. The block has eight words, and the host must
// fill those a case reads before it calls.
u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
// The same bits read as signed: a host word of 0xFFFFFFFF arrives as -1.
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }
// Carries a signed result through the unsigned return; the host casts it back.
u32 value(s32 v) { return static_cast<u32>(v); }

}  // namespace

// Only the entry number comes in as a parameter. The other three are ignored, since some routines
// need up to seven arguments, more than the call itself could carry. Cases for routines without a
// result return 0, which tells the host no more than that the case ran.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kGetControlledFacingOctant:
      return value(field_actor_get_controlled_facing_octant());
    case kGetFloorAttribute:
      return field_actor_get_floor_attribute(arg(0));
    case kGetPlanarDistance:
      return value(field_actor_get_planar_distance(sarg(0), sarg(1)));
    case kHasPendingMotion:
      return value(field_actor_has_pending_motion(arg(0)));
    case kIsJumpBlockedByFloor:
      return value(field_actor_is_jump_blocked_by_floor(arg(0)));
    case kIsOutsideBox:
      return value(field_actor_is_outside_box(sarg(0), sarg(1), arg(2), sarg(3)));
    case kSetControlledFlag80:
      field_actor_set_controlled_flag_80();
      return 0;
    case kSetPlanarVelocity:
      field_actor_set_planar_velocity(arg(0), sarg(1), arg(2));
      return 0;
    case kFindFloorTriangle:
      return value(field_collision_find_floor_triangle(sarg(0), sarg(1), sarg(2), arg(3), arg(4)));
    case kWalk:
      return value(field_collision_walk(arg(0), arg(1), arg(2), arg(3), arg(4), sarg(5)));
    // The first six words are laid out as for kWalk, and the attribute's address follows the mode
    // as the seventh.
    case kWalkAttributeAware:
      return value(field_collision_walk_attribute_aware(arg(0), arg(1), arg(2), arg(3), arg(4),
                                                        sarg(5), arg(6)));
    case kSlideAlongEdge:
      field_collision_slide_along_edge(sarg(0), arg(1), arg(2));
      return 0;
    case kGetAttributeByte:
      return field_collision_get_attribute_byte(arg(0), arg(1));
    case kSetAttributeByte:
      field_collision_set_attribute_byte(arg(0), arg(1), arg(2));
      return 0;
    case kAbsViaGte:
      return value(field_compute_abs_via_gte(sarg(0)));
    case kPlanarLength:
      return value(field_compute_planar_length(sarg(0), sarg(1)));
    case kVectorLength:
      return value(field_compute_vector_length(sarg(0), sarg(1), sarg(2)));
    case kXzHeading:
      return value(field_compute_xz_heading(arg(0)));
    case kTurnAngleToward:
      return value(field_turn_angle_toward(sarg(0), sarg(1), sarg(2)));
    case kTurnAngleOrCut:
      return value(field_turn_angle_or_cut(sarg(0), sarg(1), sarg(2)));
    case kUpdatePosition:
      // Takes both the actor's index and its record's address, so the caller must make the two
      // name the same actor.
      field_actor_update_position(sarg(0), sarg(1), arg(2), arg(3));
      return 0;
    case kMotionStep:
      field_run_actor_motion_step();
      return 0;
    case kVectorNormal:
      // The result is left in memory at the second address; the host reads it there.
      VectorNormal(arg(0), arg(1));
      return 0;
    // Passes through the same switch as the others and does no work, so a timing of it shows the
    // bare call.
    case kNothing:
      return 0;
    case kPlaneHeight:
      battle_compute_plane_height(arg(0), arg(1), arg(2), arg(3), arg(4));
      return 0;
  }
  // An entry number without a case ends here. The bits equal a signed -1, so a routine's own -1
  // looks the same to the host.
  return 0xFFFFFFFF;
}
