// The battle sprites test module's entries: one routine per entry, with the argument words at
// kArgs.
#include "battle/sprites/sprites.h"
#include "battle_sprites_ids.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/system.h"
#include "system/task.h"

using namespace battle_sprites_test;

namespace {
// The words come from memory because qel_test ignores its own three parameters. A word the host
// did not write for this call still holds an earlier call's value.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
// The task allocator takes these routines as console addresses, not as C++ pointers.
constexpr u32 kUpdateRoutine = 0x800BAC50, kDrawRoutine = 0x800BAB0C, kDestroyRoutine = 0x800BABDC;
constexpr u32 kBlockBytes = 412, kSpriteInBlock = 56;
}  // namespace

// The host reaches the module's routines through this one export. Entries whose routine returns
// nothing answer 0, and signed results go back as their 32-bit pattern for the host to
// reinterpret.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapAlloc:
      return heap_alloc(arg(0), heap::kFirstFit);
    case kInitGeom:
      InitGeom();
      return 0;
    case kRun:
      battle_sprite_vm_run(arg(0));
      return 0;
    case kTick:
      sprite_vm_tick(arg(0));
      return 0;
    case kTaskUpdate:
      battle_sprite_task_update(arg(0));
      return 0;
    case kTaskDraw:
      battle_sprite_task_draw(arg(0));
      return 0;
    case kTaskDestroy:
      battle_sprite_task_destroy(arg(0));
      return 0;
    case kMakeTask: {
      // The block carries two task nodes, the one at its start and the draw node at
      // kDrawNodeOffset. Both must point to the one sprite, as the update and draw routines are
      // each handed their own node.
      const u32 task = task_alloc_two_node_task(kBlockBytes, arg(0), kUpdateRoutine, kDrawRoutine,
                                                kDestroyRoutine);
      // Without this return, a failed allocation would have its two data pointers written into low
      // memory.
      if (task == 0) return 0;
      const u32 sprite = task + kSpriteInBlock;
      folded<Task>(task).data = sprite;
      folded<Task>(task + task::kDrawNodeOffset).data = sprite;
      return task;
    }
    case kSetHeading:
      // Only the low half of the word counts: the host's 0xFFFFFC00 arrives as -1024.
      battle_sprite_set_heading(arg(0), static_cast<s16>(arg(1)));
      return 0;
    case kAimKeepRise:
      battle_sprite_aim_jump_keep_rise(arg(0));
      return 0;
    case kTargetDistance:
      return static_cast<u32>(battle_sprite_get_target_distance(arg(0)));
    case kNextTarget:
      battle_sprite_next_target(arg(0));
      return 0;
    case kFaceEachOther:
      battle_sprites_face_each_other(arg(0), arg(1));
      return 0;
    case kUpdateGround:
      battle_sprite_update_ground(arg(0));
      return 0;
    case kAnchorPoint:
      // The first argument is the address the point is written to, so the host reads the answer
      // from memory and not from the result. The two script vector entries work the same way.
      battle_sprite_get_anchor_point(arg(0), arg(1), static_cast<s32>(arg(2)));
      return 0;
    case kScriptVector:
      battle_sprite_set_script_vector(arg(0), arg(1));
      return 0;
    case kAddScriptVector:
      battle_sprite_add_script_vector(arg(0), arg(1));
      return 0;
    case kApproachWatch:
      battle_approach_watch_update(arg(0));
      return 0;
    case kDistanceWatch:
      battle_distance_watch_update(arg(0));
      return 0;
    case kCountFinished:
      battle_count_finished_motion();
      return 0;
    case kMove:
      sprite_move(arg(0));
      return 0;
    case kRunMainList:
      task_run_main_list();
      return 0;
    case kNothingEntry:
      // Nothing runs here, so a caller can time the bare crossing into the module.
      return 0;
    case kRunDrawList:
      task_run_draw_list();
      return 0;
    case kAllocMain:
      return task_alloc_main_task(arg(0), arg(1));
    case kSetGeomScreen:
      SetGeomScreen(static_cast<s32>(arg(0)));
      return 0;
    case kSetGeomOffset:
      // InitGeom loads its own screen offset, screen distance and depth cue values, so this entry,
      // kSetGeomScreen and kSetDepthCue have to be called after kInitGeom to have a lasting
      // effect.
      SetGeomOffset(static_cast<s32>(arg(0)), static_cast<s32>(arg(1)));
      return 0;
    case kSetDepthCue:
      qel_gte_write_control(gte::DQA, arg(0));
      qel_gte_write_control(gte::DQB, arg(1));
      return 0;
    case kClearLists:
      task_clear_lists();
      return 0;
    case kSquareRoot:
      return static_cast<u32>(SquareRoot0(static_cast<s32>(arg(0))));
    default:
      // An unknown entry answers with all bits set, a different word from the 0xDEADDEAD the
      // fixture's call() gives when the call itself fails.
      return 0xFFFFFFFF;
  }
}
