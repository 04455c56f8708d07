// The battle mode's test module's entry: the heap, tasks on the lists, the main routine whole
// and step by step, the stage load and the growth reader.
#include "battle/mode/battle_mode.h"
#include "battle/setup/setup.h"
#include "battle_mode_ids.h"
#include "dispatch/routines.h"
#include "runtime/types.h"
#include "system/system.h"
#include "system/task.h"

using namespace battle_mode_test;

// Gives the host one exported call: the entry number picks a routine, and a, b and c carry its
// arguments as plain words. Routines without a result return 0, and an entry number outside the
// switch gives 0xFFFFFFFF. The heap, lists and battle state stay in memory between calls, so a
// test can run the battle's steps one at a time.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapAlloc:
      // The allocation call names no owner, so the tag has to be selected before it.
      heap_select_owner_tag(static_cast<u16>(b), 0);
      return heap_alloc(a, heap::kFirstFit);
    case kHeapFree:
      heap_free(a);
      return 0;
    case kTaskAlloc: {
      const u32 main = task_alloc_main_task(0, 64);
      task_alloc_two_node_task(64, 0, 0, 0, 0);
      return main;
    }
    case kRunBattle:
      mode_run_battle();
      return 0;
    case kEnter:
      battle_mode_enter();
      return 0;
    case kSetUp:
      battle_mode_set_up();
      return 0;
    case kRunTurns:
      battle_mode_run_turns();
      return 0;
    case kCollectRewards:
      battle_mode_collect_rewards();
      return 0;
    case kRunResults:
      battle_mode_run_results();
      return 0;
    case kNextMode:
      return static_cast<u32>(battle_mode_next_mode());
    case kLeave:
      battle_mode_leave();
      return 0;
    case kStageLoad:
      mode_load_current_battle_stage();
      return 0;
    case kGrowthRecord: {
      const battle_mode::GrowthRecord* r =
          battle_mode::growth_record(a, static_cast<u8>(b), static_cast<u8>(c));
      // A missing record becomes address 0, which the host compares as a number.
      return r == nullptr ? 0 : address_of(r);
    }
  }
  return 0xFFFFFFFF;
}
