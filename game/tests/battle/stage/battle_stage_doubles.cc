// The battle stage test modules' doubles of what other subsystems build or the host owns: the
// GPU queue logs its arguments and its packet's first five words; console output does nothing.
// The log is `stage_log_call` (battle_stage_log.h).
#include "battle_stage_ids.h"
#include "battle_stage_log.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/gpu.h"

using namespace battle_stage_test;

extern "C" {

void _addque2(u32 worker, u32 argument, u32 size, u32 parameter) {
  stage_log_call(kCallQueue, {worker, folded<u32>(argument), folded<u32>(argument + 4), size,
                              parameter, folded<u32>(argument + 8), folded<u32>(argument + 12),
                              folded<u32>(argument + 16)});
}

// The colour fades' allocation beside the light and the models' lit caches are never reached
// from the stage.
u32 heap_alloc(u32, s32) { __builtin_trap(); }
void heap_set_next_class(u16) { __builtin_trap(); }
void console_output_char(s32) {}
void console_set_external_block(u32) {}
}
