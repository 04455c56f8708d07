// The world-map objects test module's entry: one case per routine under test, its arguments
// from the argument words.
#include "runtime/adapters.h"
#include "runtime/memory.h"
#include "system/geometry.h"
#include "system/system.h"
#include "worldmap/worldmap.h"
#include "worldmap_objects_ids.h"

using namespace worldmap_objects_test;

namespace {
// The host writes these words before it calls, so a case must read only the ones its entry is
// documented to take.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
// Keeps the bits and reads them as signed, so 0xFFFFFFFF becomes -1.
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }
}  // namespace

// Only the entry number comes in as a parameter; the other three are ignored. Routines without a
// result answer 0.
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
    case kBuild:
      worldmap_objects_build();
      return 0;
    case kDraw:
      worldmap_objects_draw();
      return 0;
    case kFree:
      worldmap_objects_free();
      return 0;
    case kLink:
      worldmap_objects_link(sarg(0), sarg(1));
      return 0;
    case kGroundHeight:
      // A negative height goes back as its bit pattern, -100 as 0xFFFFFF9C, so the host must cast
      // it to signed.
      return static_cast<u32>(worldmap_objects_ground_height(sarg(0), sarg(1)));
    case kQueueCylinder:
      worldmap_queue_actor_cylinder(sarg(0), arg(1), sarg(2), sarg(3));
      return 0;
    case kFindHit:
      worldmap_find_cylinder_hit(arg(0), sarg(1), sarg(2));
      return 0;
    case kSquareRoot:
      return static_cast<u32>(SquareRoot0(sarg(0)));
    case kPlacementStart: {
      const u32 slot = arg(1);
      // Any kind other than 0 or 1 selects object 75, so a mistyped kind is not reported.
      return arg(0) == 0   ? worldmap_ground_placement_start(slot)
             : arg(0) == 1 ? worldmap_raised_placement_start(slot)
                           : worldmap_object75_placement_start(slot);
    }
    case kPlacementUpdate: {
      const u32 slot = arg(1);
      return arg(0) == 0   ? worldmap_ground_placement_update(slot)
             : arg(0) == 1 ? worldmap_raised_placement_update(slot)
                           : worldmap_object75_placement_update(slot);
    }
    case kObject69Start:
      return worldmap_object69_start(arg(0));
    case kObject69Update:
      return worldmap_object69_update(arg(0));
    case kObject69Resume:
      // Unlike the start and update, the resume reads no argument word.
      return worldmap_object69_resume();
    case kProbeSolid:
      return qel_adapt_worldmap_objects_probe_solid_i32_i32i32(arg(0), 0);
  }
  // Reached by numbers without a case, 0 among them since entries start at 1.
  return 0xFFFFFFFF;
}
