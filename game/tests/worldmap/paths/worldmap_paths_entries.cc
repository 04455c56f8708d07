// The world-map paths test module's entry: one case per routine under test, its arguments from
// the argument words.
#include "runtime/memory.h"
#include "system/system.h"
#include "worldmap/worldmap.h"
#include "worldmap_paths_ids.h"

using namespace worldmap_paths_test;

namespace {
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

// A walk of `count` steps, each along its own direction from the last place, as the walking
// callers take them: a blocked step is tried once more along the direction it answers. Per step
// its first and final results (1 moved, 0 stayed), walker object and face.
u32 walk(u32 count, u32 positions, u32 directions, s32 distance, s32 mode, u32 results) {
  for (u32 k = 0; k < count; k++) {
    const u32 from = positions + 16 * k, to = from + 16, slide = results + 16 * count;
    const s32 first = worldmap_move_walking(from, directions + 16 * k, to, distance, mode);
    s32 moved = first;
    if (first != 1) {
      at<VECTOR>(slide) = at<VECTOR>(to);
      const VECTOR& d = at<VECTOR>(slide);
      moved = (d.vx != 0 || d.vz != 0) ? worldmap_move_walking(from, slide, to, distance, mode) : 0;
      if (moved != 1) at<VECTOR>(to) = at<VECTOR>(from);
    }
    at<s32>(results + 16 * k) = first;
    at<s32>(results + 16 * k + 4) = moved;
    at<s32>(results + 16 * k + 8) = worldmap::word(game_globals::worldmap_walker_object);
    at<s32>(results + 16 * k + 12) = worldmap::word(game_globals::worldmap_walker_face);
  }
  return count;
}
}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapAlloc:
      return heap_alloc(arg(0), heap::kFirstFit);
    case kSelectRegion:
      worldmap_path_select_region(arg(0), sarg(1));
      return 0;
    case kSelectActorRegion:
      worldmap_select_actor_path_region();
      return 0;
    case kPathWindowOpen:
      return worldmap_path_window_open();
    case kPathWindowUpdate:
      return worldmap_path_window_update(arg(0));
    case kDestinationOpen:
      return worldmap_destination_window_open();
    case kDestinationUpdate:
      return worldmap_destination_window_update(arg(0));
    case kMoveWalking:
      return static_cast<u32>(worldmap_move_walking(arg(0), arg(1), arg(2), sarg(3), sarg(4)));
    case kFootprintsAdd:
      worldmap_footprints_add(sarg(0), arg(1));
      return 0;
    case kClearHeading:
      return static_cast<u32>(worldmap_find_clear_heading(arg(0)));
    case kOverlayInit:
      worldmap_map_overlay_init();
      return 0;
    case kFootprintsAlloc:
      worldmap_footprints_alloc();
      return 0;
    case kFootprintsFree:
      worldmap_footprints_free();
      return 0;
    case kFootprintsDraw:
      worldmap_footprints_draw();
      return 0;
    case kOverlayDraw:
      worldmap_map_overlay_draw();
      return 0;
    case kWalkSteps:
      return walk(arg(0), arg(1), arg(2), sarg(3), sarg(4), arg(5));
  }
  return 0xFFFFFFFF;
}
