// The battle stage suite's doubles of the model drawer, the panorama drawer and the wide view's
// fill reveal: the model drawer logs the model, packets, table, variant, depth shift and the
// coprocessor's transform it would draw with; the others log their arguments, the reveal with
// the projection kind it meets. The picture module links the real ones instead.
#include "battle_stage_log.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/types.h"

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

void qel_original_gpu_draw_panorama(u32 panorama, u32 eye, u32 target, u32 view, u32 entry,
                                    s32 buffer) {
  stage_log_call(kCallPanorama, {panorama, eye, target, view, entry, static_cast<u32>(buffer)});
}

void qel_reveal_backdrop_fills(u32 entry, u32 end_word, u32 width) {
  stage_log_call(kCallReveal, {entry, end_word, width, at<u32>(gte::kSourceKind)});
}
}
