// The frame's last drawing stage: the panorama backdrop into the backdrop table one entry short
// of the scene's depth, then the layer models' emitter lights and back colour, and the gear-model
// animator's step and draw of the layer models into the scene table.
#include "field/frame/drawing.h"
#include "field/view/effects.h"
#include "gear_model/gear_model.h"
#include "gte/gte.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

using namespace field_drawing;

namespace {

constexpr u32 kPanoramaEnabled = field::kPanoramaParameters + 0x32;  // u16
constexpr s16 kNoEmitter = -1;
constexpr u32 kEmitterLights = 3;
constexpr s32 kExtraHalfFrames = 1;

SVECTOR whole_parts(const VECTOR& v) {
  return {static_cast<s16>(v.vx >> 16), static_cast<s16>(v.vy >> 16), static_cast<s16>(v.vz >> 16),
          0};
}

void draw_panorama() {
  if (at<u16>(kPanoramaEnabled) == 0 || at<s32>(field::kPanoramaHidden) != 0) return;
  FieldView& v = field::view();
  SVECTOR target = whole_parts(v.target);
  SVECTOR eye = whole_parts(v.eye);
  const s32 depth = field::work().panorama_depth;
  FieldDrawBlock& block = field::current_draw_block();
  gpu_draw_panorama(at<u32>(field::kPanorama), address_of(&eye), address_of(&target),
                    address_of(&v.scaled_world), address_of(&block.ot2[depth - 1]),
                    field::draw_buffer_index());
}

void light_emitters() {
  const FieldWork& w = field::work();
  for (u32 i = 0; i < kEmitterLights; ++i) {
    const s16 d = w.emitter_descriptor[i];
    if (d == kNoEmitter) continue;
    const FieldDescriptor& owner = folded<FieldDescriptor>(
        field::view().components.descriptors + sizeof(FieldDescriptor) * static_cast<u32>(d));
    field_layer_set_emitter_light_color(static_cast<s32>(i),
                                        owner.actor + __builtin_offsetof(FieldActor, position));
  }
}

void draw_layer_models() {
  FieldWork& w = field::work();
  light_emitters();
  qel_gte_SetBackColor(w.layer_back_color[0], w.layer_back_color[1], w.layer_back_color[2]);
  FieldDrawBlock& block = field::current_draw_block();
  gear_model_step_and_draw(address_of(&field::view().scaled_world),
                           address_of(&w.layer_light_matrix), address_of(block.ot),
                           static_cast<u32>(field::draw_buffer_index()), kExtraHalfFrames);
}

}  // namespace

extern "C" {

void field_run_layer_stage() {
  draw_panorama();
  if (at<s32>(kModeDebugHideLayer) != 0) return;
  if (field::work().layer_model_count != 0) draw_layer_models();
  if (at<s32>(field::kMonitorAbsent) == 0) field_debug_mark_cpu_time();
}

}  // extern "C"
