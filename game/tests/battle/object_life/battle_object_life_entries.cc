// The battle object life test module's entry: one case per routine under test, its arguments
// from the argument words.
#include "battle/battle.h"
#include "battle/objects/object_life.h"
#include "battle/objects/objects.h"
#include "battle/scene/scene.h"
#include "battle_object_life_ids.h"
#include "dialogue/dialogue.h"
#include "dispatch/dispatchers.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/system.h"

using namespace battle_object_life_test;

namespace {

u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

constexpr u32 kFreeExtraRow = 0x800B0060;

u32 objects(u32 entry) {
  switch (entry) {
    case kCreateObject:
      battle_create_object(arg(0), static_cast<u16>(arg(1)), arg(2), arg(3),
                           static_cast<s16>(arg(4)), static_cast<s16>(arg(5)),
                           static_cast<s16>(arg(6)));
      return 0;
    case kCreateFromFiles:
      battle_create_object_from_files(sarg(0), sarg(1), sarg(2), sarg(3));
      return 0;
    case kResetObject:
      battle_reset_object(arg(0), arg(1), arg(2));
      return 0;
    case kFreeObject:
      battle_free_object(arg(0));
      return 0;
    case kFreeObjectExtra:
      battle_free_object_extra(arg(0));
      return 0;
    case kFreeExtraDispatched:
      qel_icall_void_i32_67cb7ab2(kFreeExtraRow, arg(0));
      return 0;
    case kSetDrawing:
      battle_set_object_drawing(arg(0));
      return 0;
    case kObjectHeight:
      return static_cast<u32>(battle_get_object_height(arg(0)));
    case kObjectRadius:
      return static_cast<u32>(battle_get_object_radius(arg(0)));
    case kWaitIdle:
      battle_wait_objects_idle();
      return 0;
  }
  return 0xFFFFFFFF;
}

u32 scripts(u32 entry) {
  switch (entry) {
    case kStartScript:
      battle_start_effect_script(arg(0), arg(1), arg(2), arg(3));
      return 0;
    case kRunScript:
      battle_run_effect_script(arg(0), arg(1), arg(2), sarg(3), sarg(4));
      return 0;
    case kStartObjectScript:
      battle_start_object_script(arg(0), arg(1), arg(2));
      return 0;
    case kStartOnOwnStack:
      battle_start_object_script_on_own_stack(arg(0), arg(1), arg(2));
      return 0;
    case kStartSlotOwnScript:
      battle_start_slot_object_own_script(arg(0), arg(1), arg(2));
      return 0;
    case kResolveTarget:
      return battle_resolve_target_code(arg(0), arg(1), arg(2));
    case kMarkEventThread:
      battle_mark_event_thread_effect_done(arg(0));
      return 0;
    case kRunFrames:
      for (u32 k = 0; k < arg(0); k++) battle_run_frame();
      return 0;
    case kCreatePool:
      battle_create_effect_pool(arg(0), sarg(1));
      return 0;
    case kRelocate:
      text_relocate_offset_table(arg(0));
      return 0;
    case kBenchFrame:
      for (u32 i = 0; i < battle_objects::kObjectCount; i++) {
        const u32 object = at<u32>(battle::kObjects + 4 * i);
        if (object == 0) continue;
        folded<BattleObject>(object).scriptPc = arg(0);
        battle_run_effect_script(object, battle_objects::kEffectPool, arg(1), 1, 0);
      }
      return 0;
  }
  return 0xFFFFFFFF;
}

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapAlloc:
      return heap_alloc(arg(0), heap::kFirstFit);
    case kHeapFree:
      heap_free(arg(0));
      return 0;
    case kHeapQuiet:
      return static_cast<u32>(heap_set_quiet_failures(sarg(0)));
    case kHeapFreeBytes:
      heap_coalesce();
      return 0;
    case kSquareRoot:
      return static_cast<u32>(SquareRoot0(sarg(0)));
    case kArcTangent:
      return static_cast<u32>(ratan2(sarg(0), sarg(1)));
    case kReleaseChannels:
      battle_release_camera_channels(arg(0));
      return 0;
  }
  if (entry <= kWaitIdle) return objects(entry);
  return scripts(entry);
}
