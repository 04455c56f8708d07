// The battle stage suite's doubles of the panorama drawer and the wide view's fill reveal: both
// log their arguments, the reveal with the projection kind it meets. The picture module links
// the real ones instead.
#include "gte/gte.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "tests/battle_stage_log.h"

using namespace battle_stage_test;

extern "C" {

void qel_original_gpu_draw_panorama(u32 panorama, u32 eye, u32 target, u32 view, u32 entry,
                                    s32 buffer) {
  stage_log_call(kCallPanorama, {panorama, eye, target, view, entry, static_cast<u32>(buffer)});
}

void qel_reveal_backdrop_fills(u32 entry, u32 end_word, u32 width) {
  stage_log_call(kCallReveal, {entry, end_word, width, at<u32>(gte::kSourceKind)});
}
}
