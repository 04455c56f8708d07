// The world-map open-map test module's entry: the start, the leave, the three frame drawers
// and the flying vehicle's saved place.
#include "worldmap/worldmap.h"
#include "worldmap_open_map_ids.h"

using namespace worldmap_open_map_test;

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32, u32) {
  switch (entry) {
    case kStart:
      worldmap_open_map_start();
      return 0;
    case kLeave:
      worldmap_open_map_leave();
      return 0;
    case kOpenMapFrame:
      return worldmap_open_map_frame_update();
    case kSceneFrame:
      return worldmap_scene_frame_update();
    case kSceneBillboardsFrame:
      return worldmap_scene_frame_billboards_update();
    case kLoadFlying:
      worldmap_load_flying_vehicle_position(a);
      return 0;
  }
  return 0xFFFFFFFF;
}
