// The arena nodes test module's entry: the scene graph's routines one by one.
#include "arena/actor.h"
#include "arena/scene.h"
#include "arena_nodes_ids.h"
#include "runtime/types.h"

using namespace arena_nodes_test;

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  // Arguments arrive as unsigned words. These signed views let a test pass negative values such as
  // an override of -1.
  const s32 sa = static_cast<s32>(a), sb = static_cast<s32>(b), sc = static_cast<s32>(c);
  switch (entry) {
    case kNodeAlloc:
      return arena_node_alloc();
    case kNodeReset:
      return arena_node_reset(a);
    case kAddChild:
      arena_node_add_child(a, b);
      return 0;
    case kSetModel:
      arena_node_set_model(a, b);
      return 0;
    case kSetLight:
      arena_node_set_light(a, b);
      return 0;
    case kSetOverrides:
      arena_node_set_texture_overrides(sa, sb);
      return 0;
    case kAllocModel:
      return arena_node_alloc_model();
    case kInitModel:
      arena_node_init_model(a, b);
      return 0;
    case kFreeTree:
      arena_node_free_tree(a);
      return 0;
    case kEase:
      // Widening through s32 keeps the sign, so an angle of -1 comes back as 0xFFFFFFFF.
      return static_cast<u32>(static_cast<s32>(arena_angle_ease_toward(sa, sb, sc)));
    case kRewind:
      arena_node_rewind_anim_player(a);
      return 0;
    case kStep:
      return static_cast<u32>(arena_node_step_anim_player(a, sb, sc));
    case kStepAll:
      // A count of 0 touches no player, which the benchmark uses to time the bare call.
      for (u32 k = 0; k < b; k++) {
        const u32 player = a + k * sizeof(arena::AnimPlayer);
        // A nonzero answer means the animation has ended, and that player is rewound before the
        // next one is stepped.
        if (arena_node_step_anim_player(player, 1, sc)) arena_node_rewind_anim_player(player);
      }
      return 0;
    case kPlaceModel:
      arena_actor_place_model(a);
      return 0;
    case kPartVisibility:
      arena_actor_apply_part_visibility(a);
      return 0;
    case kLoadPoseFlags:
      arena_actor_load_pose_flags(a);
      return 0;
    case kStorePoseFlags:
      arena_actor_store_pose_flags(a);
      return 0;
    case kPartPoint:
      // The entry has only three arguments, so part and vertex share one: 0x00010001 is vertex 1
      // of part 1. The low half is read as signed.
      arena_actor_get_part_point(a, b >> 16, static_cast<s16>(b & 0xFFFF), c);
      return 0;
    case kInitFromFile:
      arena_actor_init_from_model_file(a, b, c);
      return 0;
  }
  // Reached only for an unknown entry number. Routines without a result answer 0 instead.
  return 0xFFFFFFFF;
}
