// The battle stage test modules' doubles of what other subsystems build or the host owns: the
// model drawer logs the model, packets, table, variant, depth shift and the coprocessor's
// transform it would draw with; the GPU queue logs its arguments; console output does nothing.
// The log is `stage_log_call` (battle_stage_log.h).
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/gpu.h"
#include "tests/battle_stage_ids.h"
#include "tests/battle_stage_log.h"

using namespace battle_stage_test;

namespace {

u32 control(u32 n) { return static_cast<u32>(gte::control(n)); }

}  // namespace

extern "C" {

void model_draw_sprite_model(u32 model, u32 packets, u32 ot, s32 variant) {
  stage_log_call(kCallDrawModel, {model, packets, ot, static_cast<u32>(variant),
                            static_cast<u32>(at<s32>(models::kOtDepthShift)), control(0),
                            control(1), control(2), control(3), control(4), control(5)});
}

void _addque2(u32 worker, u32 argument, u32 size, u32 parameter) {
  stage_log_call(kCallQueue, {worker, folded<u32>(argument), folded<u32>(argument + 4), size, parameter});
}

// The colour fades' allocation beside the light is never reached from the stage.
u32 heap_alloc(u32, s32) { __builtin_trap(); }
void console_output_char(s32) {}
void console_set_external_block(u32) {}
}
