// The battle drawing test module's entry: one case per routine under test, its arguments from
// the argument words.
#include "battle/battle.h"
#include "battle/draw/draw.h"
#include "battle_draw_ids.h"
#include "gte/gte.h"
#include "runtime/cells.h"
#include "runtime/memory.h"
#include "runtime/poll_point.h"
#include "runtime/runtime.h"
#include "system/geometry.h"

using namespace battle_draw_test;

namespace {
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kInitGeom:
      InitGeom();
      return 0;
    case kUpdateTrackers:
      battle_update_light_trackers();
      return 0;
    case kDrawObjects:
      battle_draw_objects(arg(0));
      return 0;
    case kPointLights:
      battle_set_object_point_lights(arg(0));
      return 0;
    case kShadow:
      battle_draw_object_shadow(arg(0));
      return 0;
    case kMoveChains:
      battle_move_surface_chains(arg(0), arg(1));
      return 0;
    case kTrails:
      battle_update_object_trails(arg(0));
      return 0;
    case kPollPasses:
      qel_poll_count() = arg(0);
      for (u32 k = 0; k < arg(1); k++) {
        if (arg(2) != 0) {
          loop_poll_point();
        } else {
          qel_loop_poll();
        }
      }
      return qel_poll_count();
    case kFrames:
      // Frames as the battle frame runs them: the trackers, then the pass when drawing is on.
      for (u32 f = 0; f < arg(0); f++) {
        battle_update_light_trackers();
        if (at<u8>(battle::kObjectDrawingOn) != 0) battle_draw_objects(arg(1));
        battle::area().buffer = 1 - battle::area().buffer;
      }
      return 0;
    case kSquareRoot:
      return static_cast<u32>(SquareRoot0(static_cast<s32>(arg(0))));
  }
  return 0xFFFFFFFF;
}
