// The battle effects test module's entries: one routine per entry, with the argument words at
// kArgs.
#include "battle/effects/effects.h"
#include "battle_effects_ids.h"
#include "runtime/memory.h"
#include "system/geometry.h"
#include "system/system.h"
#include "system/task.h"

using namespace battle_effects_test;

namespace {
// The host writes these words before it calls qel_test, which is why the export's other three
// parameters have no names.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
}  // namespace

// Routines without a result answer 0, so for them the host learns only that the call came back.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kInitGeom:
      InitGeom();
      return 0;
    case kClearLists:
      task_clear_lists();
      return 0;
    case kSetGeomScreen:
      // Arguments travel as unsigned words; the cast gives a negative one its sign back,
      // 0xFFFFFFFF becoming -1.
      SetGeomScreen(static_cast<s32>(arg(0)));
      return 0;
    case kSetGeomOffset:
      SetGeomOffset(static_cast<s32>(arg(0)), static_cast<s32>(arg(1)));
      return 0;
    case kCurvePoint:
      battle_curve_eval_point(static_cast<s32>(arg(0)), static_cast<s32>(arg(1)), arg(2), arg(3));
      return 0;
    case kGetAnchors:
      battle_trail_get_anchors(arg(0), arg(1));
      return 0;
    case kTrailStart:
      return battle_trail_start(arg(0), arg(1));
    case kTrailUpdate:
      battle_trail_update(arg(0));
      return 0;
    case kTrailDraw:
      battle_trail_draw(arg(0));
      return 0;
    case kSegment:
      battle_trail_draw_segment(arg(0), arg(1));
      return 0;
    case kStreakDraw:
      battle_streak_draw(arg(0));
      return 0;
    case kParentLineDraw:
      battle_parent_line_draw(arg(0));
      return 0;
    case kOrbitUpdate:
      battle_orbit_update(arg(0));
      return 0;
    case kLinkStart:
      // Only the low byte gets through: 0x121 would arrive as 0x21.
      return battle_link_start(arg(0), static_cast<u8>(arg(1)));
    case kLinkUpdate:
      battle_link_update(arg(0));
      return 0;
    case kRunMainList:
      task_run_main_list();
      return 0;
    case kRunDrawList:
      task_run_draw_list();
      return 0;
    case kAllocMain:
      return task_alloc_main_task(arg(0), arg(1));
    case kMakeDrawNode: {
      // Room for two Task nodes, with arg(1) going in as the draw routine. The braces keep this
      // variable out of reach of the case labels below.
      const u32 task = task_alloc_two_node_task(2 * sizeof(Task), 0, 0, arg(1), 0);
      // The draw node's data is the sprite address. When allocation gives 0 nothing is written,
      // and the 0 goes back for the caller to test.
      if (task != 0) folded<Task>(task + task::kDrawNodeOffset).data = arg(0);
      return task;
    }
    case kNothing:
      return 0;
    default:
      // An unknown entry still returns normally, so the host sees this value and not a failed
      // call.
      return 0xFFFFFFFF;
  }
}
