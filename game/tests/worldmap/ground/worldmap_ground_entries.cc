// The world-map ground test module's entry: the terrain drawing's routines as the frame drawer
// calls them, the triangle step being the landed hook.
#include "worldmap/worldmap.h"
#include "worldmap_ground_ids.h"

using namespace worldmap_ground_test;

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kCullNormals:
      worldmap_terrain_compute_cull_normals();
      return 0;
    case kClassifyBlocks:
      worldmap_terrain_classify_blocks();
      return 0;
    case kDrawTerrain:
      worldmap_terrain_draw(a, b);
      return 0;
    case kFrame:
      worldmap_terrain_classify_blocks();
      worldmap_terrain_draw(a, b);
      return static_cast<u32>(worldmap::word(worldmap::worldmap_terrain_packet_count));
    case kBenchFrames:
      for (u32 f = 0; f < a; f++) {
        worldmap_terrain_classify_blocks();
        worldmap_terrain_draw(b, c);
      }
      return static_cast<u32>(worldmap::word(worldmap::worldmap_terrain_packet_count));
  }
  return 0xFFFFFFFF;
}
