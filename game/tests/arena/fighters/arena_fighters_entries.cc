// The arena fighters test module's entry: the heap, the screen, the set-up and the drawing.
#include "arena/actor.h"
#include "arena/camera.h"
#include "arena/scene.h"
#include "arena/stage.h"
#include "arena_fighters_ids.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace arena_fighters_test;

namespace {
// Nothing here clears the argument block, so an entry must read only the words its caller wrote.
u32 arg(u32 k) { return at<u32>(kArgs + 4 * k); }
s32 sarg(u32 k) { return static_cast<s32>(arg(k)); }
}  // namespace

// Arguments travel through the block at kArgs, so the three parameters after entry go unused.
// Entries with no result return 0.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapAlloc:
      return heap_alloc(arg(0), sarg(1));
    case kSetScreen:
      // InitGeom loads its own default offset and distance, so it must run before the two calls
      // that set them.
      InitGeom();
      SetGeomOffset(sarg(0), sarg(1));
      SetGeomScreen(sarg(2));
      return 0;
    case kInit:
      arena_actor_init_from_model_file(arg(0), arg(1), arg(2));
      return 0;
    case kPlace:
      arena_actor_place_model(arg(0));
      return 0;
    case kDrawTree:
      arena_node_draw_tree(arg(0));
      return 0;
    case kClearOt:
      ClearOTagR(arg(0), sarg(1));
      return 0;
    // A table cleared in reverse is drawn from its last entry: for 2048 entries at 0x80070000 the
    // host passes 0x80071FFC.
    case kDrawOt:
      DrawOTag(arg(0));
      return 0;
    case kSetUpAndFree: {
      // Restoring the file first lets each repeat set up from the same bytes; the count is in
      // bytes.
      arena_copy_words(arg(1), arg(2), sarg(3));
      arena_actor_init_from_model_file(arg(0), arg(1), arg(4));
      arena::Actor& a = folded<arena::Actor>(arg(0));
      arena_node_free_tree(a.object);
      // Both fields would otherwise keep addresses inside the freed tree.
      a.object = a.node = 0;
      heap_flush_delayed_frees();
      return 0;
    }
    case kDrawBoth: {
      ClearOTagR(arg(0), sarg(1));
      const u32 actors[2] = {arena::kFirstActor, arena::kSecondActor};
      for (const u32 actor : actors) {
        // A zero view leaves the shadows out, which is how the benchmark times the trees alone.
        if (arg(2) != 0) arena_stage_draw_shadow(actor, arg(0), arg(2));
        arena_node_draw_tree(folded<arena::Actor>(actor).node);
      }
      return 0;
    }
    case kNodeAlloc:
      return arena_node_alloc();
    case kAddChild:
      arena_node_add_child(arg(0), arg(1));
      return 0;
    case kModelNode: {
      // The result is the new model's address, not the node's.
      const u32 md = arena_node_alloc_model();
      arena_node_set_model(arg(0), md);
      arena_node_init_model(md, arg(1));
      return md;
    }
    case kCopyInstances:
      return arena_node_copy_subtree_as_instances(arg(0), arg(1));
    case kRelocateGroup:
      return static_cast<u32>(model_relocate_group(arg(0)));
    case kAllocRig:
      return arena_node_alloc_light_rig(arg(0));
    case kAimRig:
      arena_node_aim_rig_camera(arg(0));
      return 0;
    case kLightActor:
      arena_view_light_actor(arg(0), arg(1));
      return 0;
    case kFrameBout:
      arena_camera_frame_actors_for_bout();
      return 0;
    case kViewMode:
      arena_camera_apply_view_mode(sarg(0));
      return 0;
    case kDrawShadow:
      arena_stage_draw_shadow(arg(0), arg(1), arg(2));
      return 0;
  }
  // An unknown entry ends here, including the 0 that the benchmark uses to time a bare call.
  return 0xFFFFFFFF;
}
