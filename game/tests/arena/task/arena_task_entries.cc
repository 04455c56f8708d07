// The arena task test module's entry: the task run to its first yield (the match cycles a
// double), and the state changes one at a time.
#include "arena/task.h"
#include "arena_task_ids.h"
#include "runtime/memory.h"
#include "system/system.h"

using namespace arena_task_test;

namespace {
u32 arg(u32 k) { return at<u32>(kArgs + 4 * k); }
}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapAlloc:
      return heap_alloc(arg(0), static_cast<s32>(arg(1)));
    case kRunTask:
      arena_mode_task();
      return 0;
    case kSetState:
      arena_mode_set_state(static_cast<s32>(arg(0)));
      return 0;
    case kStartRound:
      arena_mode_start_round();
      return 0;
    case kRunFrames:
      return static_cast<u32>(arena_mode_run_frames(arg(0)));
    case kSelectEnter:
      arena_select_enter(arg(0));
      return 0;
    case kStepFirst:
      arena_select_step_first_pick();
      return 0;
    case kStepSecond:
      arena_select_step_second_pick();
      return 0;
    case kTutorialFrame:
      arena_mode_tutorial_frame(arg(0));
      return 0;
    case kDrawWheels:
      arena_select_draw_wheels();
      return 0;
    default:
      return 0xFFFFFFFF;
  }
}
