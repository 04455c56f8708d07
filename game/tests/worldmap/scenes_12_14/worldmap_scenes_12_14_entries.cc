// The scenes 12 and 14 test module's entry: each actor routine of both scenes by number.
#include "runtime/memory.h"
#include "worldmap/scenes/scenes_12_14.h"
#include "worldmap/worldmap.h"
#include "worldmap_scenes_12_14_ids.h"

using namespace worldmap_scenes_12_14_test;

namespace {

// Direct calls only: the module makes no indirect calls of its own.
u32 call(u32 routine, u32 slot) {
  // The number comes from the host's Routine enum and the result goes back unchanged, so a test
  // sees what the actor routine itself returned. For example entry kCall with a = 1 and b = a slot
  // reaches worldmap_scene12_director_start with that slot.
  switch (routine) {
    case k12DirectorStart:
      return worldmap_scene12_director_start(slot);
    case k12DirectorUpdate:
      return worldmap_scene12_director_update(slot);
    case k12CameraStart:
      return worldmap_scene12_camera_shots_start(slot);
    case k12CameraUpdate:
      return worldmap_scene12_camera_shots_update(slot);
    case k12Drift4Start:
      return worldmap_scene12_drift_object4_start(slot);
    case k12Drift4Update:
      return worldmap_scene12_drift_object4_update(slot);
    case k12Drift5Start:
      return worldmap_scene12_drift_object5_start(slot);
    case k12Drift5Update:
      return worldmap_scene12_drift_object5_update(slot);
    case k12Drift9Start:
      return worldmap_scene12_drift_object9_start(slot);
    case k12Drift9Update:
      return worldmap_scene12_drift_object9_update(slot);
    case k12Drift10Start:
      return worldmap_scene12_drift_object10_start(slot);
    case k12Drift10Update:
      return worldmap_scene12_drift_object10_update(slot);
    case k12Drift12Start:
      return worldmap_scene12_drift_object12_start(slot);
    case k12Drift12Update:
      return worldmap_scene12_drift_object12_update(slot);
    case k12Drift13Start:
      return worldmap_scene12_drift_object13_start(slot);
    case k12Drift13Update:
      return worldmap_scene12_drift_object13_update(slot);
    case k12Drift16Start:
      return worldmap_scene12_drift_object16_start(slot);
    case k12Drift16Update:
      return worldmap_scene12_drift_object16_update(slot);
    case k14DirectorStart:
      return worldmap_scene14_director_start(slot);
    case k14DirectorUpdate:
      return worldmap_scene14_director_update(slot);
    case k14CameraStart:
      return worldmap_scene14_camera_start(slot);
    case k14CameraUpdate:
      return worldmap_scene14_camera_update(slot);
    case k14Grow45Start:
      return worldmap_scene14_grow_objects_4_5_start(slot);
    case k14Grow45Update:
      return worldmap_scene14_grow_objects_4_5_update(slot);
    case k14Grow67Start:
      return worldmap_scene14_grow_objects_6_7_start(slot);
    case k14Grow67Update:
      return worldmap_scene14_grow_objects_6_7_update(slot);
    // The trail has an update number but no start number in the enum, so a test has to prepare its
    // slot by hand.
    case k14TrailUpdate:
      return worldmap_scene14_exhaust_trail_update(slot);
    case k14RigStart:
      return worldmap_scene14_rig_flight_start(slot);
    case k14RigUpdate:
      return worldmap_scene14_rig_flight_update(slot);
  }
  // An unknown routine number calls nothing and gives the same value as an unknown entry below, so
  // the result alone does not tell the two mistakes apart.
  return 0xFFFFFFFF;
}

}  // namespace

// The export name is what the host looks the function up by, so it must stay as it is even if the
// C++ name changes. The fourth argument is accepted to fit the host's call and ignored.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32) {
  switch (entry) {
    // The heap double hands out memory from the word at kHeapNext, so the host must set that word
    // before it uses this entry.
    case kAllocSlots:
      worldmap_actor_alloc_slots();
      return 0;
    case kCall:
      return call(a, b);
  }
  return 0xFFFFFFFF;
}
