// The world-map vessels test module's doubles of what other code of the world map and other
// subsystems builds: the effect emitters keep the last request of the wake's group, the culled
// faces' reveals, the sound transfers and the console's output do nothing.
#include "runtime/memory.h"
#include "system/geometry.h"
#include "worldmap_vessels_ids.h"

using namespace worldmap_vessels_test;

extern "C" {
u32 worldmap_effects_start_emitters(s32 group, u32 position, u32 angles) {
  at<u32>(kWakeStarts) += 1;
  at<s32>(kWakeGroup) = group;
  at<SVECTOR>(kWakePosition) = folded<SVECTOR>(position);
  at<SVECTOR>(kWakeAngles) = folded<SVECTOR>(angles);
  return 0;
}
u32 worldmap_effects_stop_emitters(s32 group) {
  at<u32>(kWakeStops) += 1;
  at<s32>(kWakeGroup) = group;
  return 0;
}
void qel_reveal_kept(u32, u32, u32, u32, u32, u32, u32, u32, u32, u32) {}
void qel_reveal_dropped(u32, u32, u32, u32, u32, u32, u32, u32, u32) {}
void qel_reveal_dropped_quad(u32, u32, u32, u32, u32) {}
void qel_reveal_model(u32, u32, u32, u32, u32) {}
void qel_spu_transfer_done() {}
void console_output_char(s32) {}
void console_set_external_block(u32) {}
}
