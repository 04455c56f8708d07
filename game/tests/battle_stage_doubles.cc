// The battle stage test module's doubles of what other subsystems build or the host owns: the
// model drawer logs the model, packets, table, variant, depth shift and the coprocessor's
// transform it would draw with; the panorama drawer, the wide view's fill reveal and the GPU
// queue log their arguments; console output does nothing.
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/gpu.h"
#include "tests/battle_stage_ids.h"

using namespace battle_stage_test;

namespace {

template <u32 N>
void log_call(u32 tag, const u32 (&args)[N]) {
  static_assert(N < kCallWords);
  const u32 n = at<u32>(kCalls);
  if (n < kCallCapacity) {
    u32* record = &at<u32>(kCalls + 4 + 4 * kCallWords * n);
    record[0] = tag;
    for (u32 i = 1; i < kCallWords; i++) record[i] = i - 1 < N ? args[i - 1] : 0;
  }
  at<u32>(kCalls) = n + 1;
}

u32 control(u32 n) { return static_cast<u32>(gte::control(n)); }

}  // namespace

extern "C" {

void model_draw_sprite_model(u32 model, u32 packets, u32 ot, s32 variant) {
  log_call(kCallDrawModel, {model, packets, ot, static_cast<u32>(variant),
                            static_cast<u32>(at<s32>(models::kOtDepthShift)), control(0),
                            control(1), control(2), control(3), control(4), control(5)});
}

void qel_original_gpu_draw_panorama(u32 panorama, u32 eye, u32 target, u32 view, u32 entry,
                                    s32 buffer) {
  log_call(kCallPanorama, {panorama, eye, target, view, entry, static_cast<u32>(buffer)});
}

void qel_reveal_backdrop_fills(u32 entry, u32 end_word, u32 width) {
  log_call(kCallReveal, {entry, end_word, width, at<u32>(gte::kSourceKind)});
}

void _addque2(u32 worker, u32 argument, u32 size, u32 parameter) {
  log_call(kCallQueue, {worker, folded<u32>(argument), folded<u32>(argument + 4), size, parameter});
}

// The colour fades' allocation beside the light is never reached from the stage.
u32 heap_alloc(u32, s32) { __builtin_trap(); }
void console_output_char(s32) {}
void console_set_external_block(u32) {}
}
