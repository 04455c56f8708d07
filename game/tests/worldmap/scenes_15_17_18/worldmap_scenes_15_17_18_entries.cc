// The entry of the test module of scenes 15, 17 and 18: one call of one of their actors.
#include "runtime/memory.h"
#include "worldmap/scenes/scenes.h"
#include "worldmap/scenes/scenes_15_17_18.h"
#include "worldmap/worldmap.h"
#include "worldmap_scenes_15_17_18_ids.h"

using namespace worldmap_scenes_15_17_18_test;

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 routine, u32 a, u32 b, u32 c) {
  switch (routine) {
    case kDirectorStart:
      return worldmap_scene15_director_start(a);
    case kDirectorUpdate:
      return worldmap_scene15_director_update(a);
    case kCamera15Start:
      return worldmap_scene15_camera_start(a);
    case kCamera15Update:
      return worldmap_scene15_camera_update(a);
    case kVehicleStart:
      return worldmap_scene15_flying_vehicle_start(a);
    case kVehicleUpdate:
      return worldmap_scene15_flying_vehicle_update(a);
    case kFlameStart:
      return worldmap_scene15_flame_start(a);
    case kFlameUpdate:
      return worldmap_scene15_flame_update(a);
    case kGrowStart:
      return worldmap_scene15_grow_objects_9_10_start(a);
    case kGrowUpdate:
      return worldmap_scene15_grow_objects_9_10_update(a);
    case kScript17Start:
      return worldmap_scene17_script_start(a);
    case kCamera17Start:
      return worldmap_scene17_camera_start(a);
    case kCamera17Update:
      return worldmap_scene17_camera_update(a);
    case kPulseStart:
      return worldmap_scene17_pulse_start(a);
    case kPulseUpdate:
      return worldmap_scene17_pulse_update(a);
    case kReloadUpdate:
      return worldmap_scene17_terrain_reload_update(a);
    case kScript18Start:
      return worldmap_scene18_script_start(a);
    case kCamera18Start:
      return worldmap_scene18_camera_start(a);
    case kCamera18Update:
      return worldmap_scene18_camera_update(a);
    case kLiftStart:
      return worldmap_scene18_lift_start(a);
    case kLiftUpdate:
      return worldmap_scene18_lift_update(a);
    case kStepToward:
      return static_cast<u32>(worldmap_step_value_toward(static_cast<s32>(a), static_cast<s32>(b),
                                                         static_cast<s32>(c)));
    case kRequest:
      return static_cast<u32>(worldmap_actor_request(static_cast<s32>(a), static_cast<s32>(b)));
  }
  return 0xFFFFFFFF;
}
