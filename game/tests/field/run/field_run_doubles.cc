// Doubles for the routines not built yet that the field's main routine reaches on the kit map.
// The stages of later subsystems do nothing. The exit dispatch is wrapped (the module links with
// --wrap=field_run_requests): each loop frame's vertical-blank count and draw block are logged
// for the host before the dispatch runs.
// The gear-model animator's step and draw (wrapped: the module links with
// --wrap=gear_model_step_and_draw) logs its calls and runs. The rest do nothing.
#include "field/draw.h"
#include "field/field.h"
#include "field_run_ids.h"
#include "gear_model/gear_model.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace field_run_test;

extern "C" {

s32 __real_field_run_requests(u32 loop_state);
s32 __wrap_field_run_requests(u32 loop_state) {
  const u32 n = at<u32>(kFrameLog);
  if (n < kFrameLogCapacity) {
    const u32 entry = kFrameLog + 4 + 4 * kFrameLogWords * n;
    at<u32>(entry) = static_cast<u32>(VSync(-1));
    at<u32>(entry + 4) = static_cast<u32>(field::draw_buffer_index());
  }
  at<u32>(kFrameLog) = n + 1;
  return __real_field_run_requests(loop_state);
}

void __real_gear_model_step_and_draw(u32 view, u32 lights, u32 ordering_table, u32 buffer_index,
                                     s32 extra_half_frames);
void __wrap_gear_model_step_and_draw(u32 view, u32 lights, u32 ordering_table, u32 buffer_index,
                                     s32 extra_half_frames) {
  at<u32>(kGearStepLog) += 1;
  const u32 args[] = {view, lights, ordering_table, buffer_index,
                      static_cast<u32>(extra_half_frames)};
  for (u32 k = 0; k < 5; ++k) at<u32>(kGearStepLog + 4 + 4 * k) = args[k];
  __real_gear_model_step_and_draw(view, lights, ordering_table, buffer_index, extra_half_frames);
}

}  // extern "C"
