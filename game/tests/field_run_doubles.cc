// Doubles for the routines not built yet that the field's main routine reaches on the kit map.
// The stages of later subsystems do nothing, except the exit dispatch, which has nothing to
// dispatch here and logs each loop frame's vertical-blank count and draw block for the host.
// The rest do nothing.
#include "field/draw.h"
#include "field/field.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "system/gpu.h"
#include "system/system.h"
#include "tests/field_run_ids.h"

using namespace field_run_test;

extern "C" {

void field_run_layer_stage() {}

void field_run_requests() {
  const u32 n = at<u32>(kFrameLog);
  if (n < kFrameLogCapacity) {
    const u32 entry = kFrameLog + 4 + 4 * kFrameLogWords * n;
    at<u32>(entry) = static_cast<u32>(VSync(-1));
    at<u32>(entry + 4) = static_cast<u32>(field::draw_buffer_index());
  }
  at<u32>(kFrameLog) = n + 1;
}

void field_event_save_map_and_variables() {}

}  // extern "C"
