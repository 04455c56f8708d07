// The flight picture's test module entry: the objects' heap, build, draw and link, the actor
// slots' table and requests, and the flying vehicle's and its rotors' routines.
#include "runtime/memory.h"
#include "system/system.h"
#include "worldmap/worldmap.h"
#include "worldmap_flight_ids.h"

using namespace worldmap_flight_test;

namespace {
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }
}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapAlloc:
      return heap_alloc(arg(0), heap::kFirstFit);
    case kBuild:
      worldmap_objects_build();
      return 0;
    case kDraw:
      worldmap_objects_draw();
      return 0;
    case kLink:
      worldmap_objects_link(sarg(0), sarg(1));
      return 0;
    case kSlotsAlloc:
      worldmap_actor_alloc_slots();
      return 0;
    case kVehicleStart:
      return worldmap_flying_vehicle_start(arg(0));
    case kVehicleUpdate:
      return worldmap_flying_vehicle_update(arg(0));
    case kRotorsStart:
      return worldmap_flying_vehicle_rotors_start(arg(0));
    case kRotorsUpdate:
      return worldmap_flying_vehicle_rotors_update(arg(0));
    case kRequest:
      return worldmap_actor_request(sarg(0), sarg(1));
  }
  return 0xFFFFFFFF;
}
