// The arena motion test module's entry: the motion routines one by one.
#include "arena/anchors.h"
#include "arena/arena.h"
#include "arena/global_addresses.h"
#include "arena/motion.h"
#include "arena/pose.h"
#include "arena/scene.h"
#include "arena/separation.h"
#include "arena/trails.h"
#include "arena_motion_ids.h"
#include "runtime/memory.h"
#include "system/geometry.h"

using namespace arena_motion_test;

namespace {
// Argument k as the host left it in the words at kArgs. There is no bounds check; the block holds
// eight words and kRecordTrail reads the furthest, index 6.
u32 arg(u32 k) { return at<u32>(kArgs + 4 * k); }
s32 sarg(u32 k) { return static_cast<s32>(arg(k)); }
}  // namespace

// Runs the routine the entry number picks. Arguments come from memory at kArgs, so the other three
// parameters stay unused. Routines without a result return 0, and their effects are read back from
// memory or the log.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kTurn:
      return static_cast<u32>(static_cast<s32>(arena_angle_turn_toward(sarg(0), sarg(1), sarg(2))));
    case kUpdateMotion:
      arena_actor_update_motion(arg(0));
      return 0;
    case kApplyVelocity:
      arena_actor_apply_velocity(arg(0));
      return 0;
    case kFixedTables:
      arena_install_fixed_tables();
      return 0;
    case kStartFrame:
      arena_actor_start_frame(arg(0));
      return 0;
    case kRecordPose:
      arena_actor_record_pose_and_animate(arg(0));
      return 0;
    case kApplyPose:
      arena_actor_apply_recorded_pose(arg(0));
      return 0;
    case kRecordTrail:
      arena_actor_record_trail(arg(0), arg(1), sarg(2), arg(3), arg(4), sarg(5), arg(6));
      return 0;
    case kAgeTrails:
      arena_actor_age_trails(arg(0));
      return 0;
    case kPushApart:
      arena_actors_push_apart();
      return 0;
    case kPickAnchor:
      arena_actor_pick_anchor_across_line(arg(0), arg(1), arg(2), arg(3));
      return 0;
    case kFlatDistance:
      return static_cast<u32>(arena_vector_get_flat_distance(arg(0), arg(1)));
    // Each stage finishes for both fighters before the next begins: separation needs both stepped
    // positions, and the anchors must follow the separated ones. The pair heading and distances
    // are not refreshed here, so the host sets them first or runs kPairMeasures.
    case kFrame: {
      constexpr u32 first = game_globals::arena_first_actor;
      constexpr u32 second = game_globals::arena_second_actor;
      arena_actor_start_frame(first);
      arena_actor_start_frame(second);
      arena_actor_update_motion(first);
      arena_actor_update_motion(second);
      // The second fighter steps first here, the reverse of the other stages.
      arena_actor_apply_velocity(second);
      arena_actor_apply_velocity(first);
      arena_actors_push_apart();
      arena_actor_record_pose_and_animate(first);
      arena_actor_record_pose_and_animate(second);
      arena_actor_update_anchors(first);
      arena_actor_update_anchors(second);
      arena_actor_age_trails(first);
      arena_actor_age_trails(second);
      return 0;
    }
    case kNothing:
      return 0;
    case kPairMeasures: {
      constexpr u32 first = game_globals::arena_first_actor;
      constexpr u32 second = game_globals::arena_second_actor;
      // The position is the record's first three words, so the actor's address also serves as a
      // vector's address below.
      const s32* a = &at<s32>(first);
      const s32* b = &at<s32>(second);
      // The heading runs from the second fighter to the first, x before z, with 4096 to a turn.
      // With the first at z 16256 and the second at 16656, the differences are 0 and -400, giving
      // 2048.
      at<s32>(game_globals::arena_bout_pair_heading) = ratan2(a[0] - b[0], a[2] - b[2]);
      at<s32>(game_globals::arena_bout_pair_flat_distance) =
          arena_vector_get_flat_distance(first, second);
      // This distance includes height, which the flat one leaves out.
      VECTOR d = {a[0] - b[0], a[1] - b[1], a[2] - b[2], 0};
      at<s32>(game_globals::arena_bout_pair_distance) = arena_vector_get_length(address_of(&d));
      return 0;
    }
    case kEase:
      return static_cast<u32>(static_cast<s32>(arena_angle_ease_toward(sarg(0), sarg(1), sarg(2))));
    case kUpdateAnchors:
      arena_actor_update_anchors(arg(0));
      return 0;
    case kPush:
      arena_actor_push(arg(0), sarg(1), sarg(2), sarg(3));
      return 0;
  }
  // An unknown entry number. kEase can return the same word, as -1 for a divisor of 0, so it marks
  // an error only by context.
  return 0xFFFFFFFF;
}
