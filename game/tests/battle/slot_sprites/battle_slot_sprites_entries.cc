// The slot sprites test module's entries: one routine per entry, with the argument words at
// kArgs.
#include "battle/battle.h"
#include "battle/sprites/sprites.h"
#include "battle_slot_sprites_ids.h"
#include "dispatch/dispatchers.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/system.h"
#include "system/task.h"

using namespace battle_slot_sprites_test;

namespace {
// Word i lies at kArgs + 4 * i, so arg(2) reads kArgs + 8. The host writes just the words it
// passes, and a word it leaves out still holds whatever was there before.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }
constexpr u32 kUpdateRoutine = 0x800BAC50, kDrawRoutine = 0x800BAB0C, kDestroyRoutine = 0x800BABDC;

// A battle sprite task as the battle set-up makes one for a slot: both nodes' data on the
// sprite, the sprite reset with its inline storage, its block and slot number set.
u32 make_sprite_task(u32 slot) {
  const u32 task = task_alloc_two_node_task(battle_sprites::kSpriteTaskBytes, 0, kUpdateRoutine,
                                            kDrawRoutine, kDestroyRoutine);
  // The sprite lies inside the task's own allocation, so the task address plus a constant finds
  // it. Both nodes get that address as data, which gives the update and draw routines the same
  // sprite.
  const u32 sprite = task + battle_sprites::kSpriteInTask;
  folded<Task>(task).data = sprite;
  folded<Task>(task + task::kDrawNodeOffset).data = sprite;
  // The reset runs before the block, render and slot fields are written, so it cannot undo them.
  sprite_reset_defaults(sprite);
  sprite_attach_inline_storage(sprite);
  Sprite& s = sprite::sprite_at(sprite);
  s.block = task;
  s.render |= sprite::kRenderNoGround;
  // The slot number is split: its low two bits go to bits 30 and 31 of frame_bits, the next two to
  // the bottom of motion. Slot 9, binary 1001, leaves 1 in the first and 2 in the second. Masking
  // first keeps old slot bits from mixing in.
  s.frame_bits = (s.frame_bits & ~sprite::kBattleSlotFrameBits) | (slot & 3) << 30;
  s.motion = (s.motion & ~sprite::kBattleSlotMotion) | (slot >> 2 & 3);
  // A number past the last slot still gets its task but no entry in the area's two tables, which
  // it would overrun.
  if (slot < battle::kSlotCount) {
    battle::area().sprites[slot] = sprite;
    battle::area().tasks[slot] = task;
  }
  return task;
}
}  // namespace

// The last three parameters are ignored, since arguments come from memory. Routines without a
// result answer 0.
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
    case kClearLists:
      task_clear_lists();
      return 0;
    case kMakeSpriteTask:
      return make_sprite_task(arg(0));
    case kAllocMain:
      return task_alloc_main_task(arg(0), arg(1));
    case kRunMainList:
      task_run_main_list();
      return 0;
    case kRunDrawList:
      task_run_draw_list();
      return 0;
    case kPlan:
      return battle_plan_approach_route(static_cast<u8>(arg(0)), static_cast<u8>(arg(1)));
    case kWalkNext:
      battle_walk_next_path_point(arg(0));
      return 0;
    case kWalkTo:
      battle_walk_to_target(arg(0), sarg(1));
      return 0;
    case kWalkBeside:
      battle_walk_beside_target(arg(0), arg(1));
      return 0;
    case kSettle:
      battle_wait_sprites_settled();
      return 0;
    case kFollowing:
      battle_update_following_sprite(arg(0));
      return 0;
    case kList:
      return battle_list_slot_sprites(static_cast<u16>(arg(0)), arg(1), arg(2));
    case kFaceFirst:
      battle_face_first_target(arg(0));
      return 0;
    case kFaceSide:
      battle_slot_sprite_face_side(static_cast<u8>(arg(0)));
      return 0;
    case kRemove:
      battle_slot_sprite_remove(static_cast<u8>(arg(0)));
      return 0;
    case kSwap:
      battle_slot_swap_sprite_for_gear(static_cast<u8>(arg(0)));
      return 0;
    case kEndParty:
      battle_end_party_sprites(sarg(0));
      return 0;
    case kFollowerCreate:
      battle_object_follower_create(sarg(0));
      return 0;
    case kFollowerUpdate:
      battle_object_follower_update(arg(0));
      return 0;
    case kFollowerDraw:
      battle_object_follower_draw(arg(0));
      return 0;
    case kFollowerDestroy:
      battle_object_follower_destroy(arg(0));
      return 0;
    case kDispatchDestroy:
      // Goes through the indirect-call dispatcher with the routine's value, where kFollowerDestroy
      // calls the function directly.
      qel_icall_void_i32_6a4c9609(task::kObjectFollowerDestroy, arg(0));
      return 0;
    case kSetGeomScreen:
      SetGeomScreen(sarg(0));
      return 0;
    case kSetGeomOffset:
      SetGeomOffset(sarg(0), sarg(1));
      return 0;
    case kRunFrame:
      battle_run_frame();
      return 0;
    case kSquareRoot:
      return static_cast<u32>(SquareRoot0(sarg(0)));
    case kGroundDirection:
      return static_cast<u32>(sprite_get_ground_direction(arg(0), arg(1)));
    case kSettleAndRunLists:
      // One entry fixes the order of settling, main list and draw list, and needs a single call
      // into the module.
      battle_wait_sprites_settled();
      task_run_main_list();
      task_run_draw_list();
      return 0;
    default:
      return 0xFFFFFFFF;
  }
}
