// The frame's fade stage: the fade channels draw over everything of the frame, so they go to
// the overlay table's lowest entries, bracketed by the monitor's CPU-time marks.
#include "field/draw.h"
#include "field/map_load.h"
#include "field/view/screen.h"
#include "runtime/not_yet_built.h"

extern "C" void field_run_fade_stage() {
  const bool monitor = at<s32>(field::kMonitorAbsent) == 0;
  if (monitor) field_debug_mark_cpu_time();
  field_fade_update_channels(field::overlay_entry(0));
  if (monitor) field_debug_mark_cpu_time();
}
