// The stage's scenery of each frame: its two texture scrolls, its static models (some turned to
// the screen, some pushed behind everything) and its two panorama backdrops.
#include "battle/battle.h"
#include "battle/objects/objects.h"
#include "battle/stage/stage.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace battle_stage;

namespace {

constexpr u32 kScratchMatrix = 0x1F800040;
constexpr u32 kDisplayMode = 82;  // s16 of a part
constexpr s32 kBehindShift = 16;  // every depth of the part lands in entry 0 of its table
constexpr u32 kPacketsOffset = __builtin_offsetof(ModelPart, packets);

u32 buffer() { return battle::area().buffer != 0 ? 1 : 0; }
u32 far_entry() { return battle::area().ot + kFarEntryOffset; }

// Modes 1 and 2 keep the translation and give the rotation the identity's first and third
// columns; mode 2 the identity's middle one too, mode 1 the camera's view of the vertical.
void face_screen(MATRIX& m, s16 mode) {
  m.m[0][0] = m.m[2][2] = 4096;
  m.m[1][0] = m.m[2][0] = m.m[0][2] = m.m[1][2] = 0;
  if (mode == 2) {
    m.m[0][1] = m.m[2][1] = 0;
    m.m[1][1] = 4096;
  } else {
    const MATRIX& view = at<MATRIX>(battle::kCameraMatrix);
    for (u32 r = 0; r < 3; r++) m.m[r][1] = view.m[r][1];
  }
}

void draw_part(u32 part, const ModelPart& p, s32 saved_shift) {
  CompMatrix(battle::kCameraMatrix, part + __builtin_offsetof(ModelPart, worldMatrix),
             kScratchMatrix);
  const s16 mode = folded<s16>(part + kDisplayMode);
  MATRIX& m = at<MATRIX>(kScratchMatrix);
  if (mode == 1 || mode == 2) face_screen(m, mode);
  set_rotation(kScratchMatrix);
  qel_gte_SetTransMatrix(kScratchMatrix);
  const ModelTable& table = folded<ModelTable>(at<u32>(kModelTable));
  const u32 model =
      folded<u32>(table.models + 4 * static_cast<u32>(static_cast<u16>(p.modelIndex)));
  const u32 packets = folded<u32>(part + kPacketsOffset + 4 * buffer());
  u32 ot = battle::area().ot;
  s32 variant = 0;
  if (mode == 0) {
    at<s32>(models::kOtDepthShift) = kBehindShift;
    ot = far_entry();
  } else {
    at<s32>(models::kOtDepthShift) = saved_shift;
    if (mode >= 4 && mode <= 7) variant = mode - 2;
  }
  model_draw_sprite_model(model, packets, ot, variant);
}

}  // namespace

extern "C" {

void battle_draw_stage_models() {
  const u32 parts = at<u32>(kModelParts);
  if (parts == 0) return;
  const s32 saved_shift = at<s32>(models::kOtDepthShift);
  const u32 n = folded<ModelPart>(parts).number;
  for (u32 k = 1; k < n; k++) {
    const u32 part = parts + sizeof(ModelPart) * k;
    const ModelPart& p = folded<ModelPart>(part);
    if (p.modelIndex != -1 && p.visible != 0) draw_part(part, p, saved_shift);
    qel_loop_poll();
  }
  at<s32>(models::kOtDepthShift) = saved_shift;
}

void battle_draw_stage_scenery() {
  gpu_update_texture_scroll(kTextureScrolls);
  gpu_update_texture_scroll(kTextureScrolls + sizeof(TextureScroll));
  battle_draw_stage_models();
  for (u32 k = 0; k < 2; k++) {
    qel_loop_poll();
    gpu_draw_panorama(at<u32>(kBackdrops + 4 * k), battle::kCameraViewEye,
                      battle::kCameraViewTarget, battle::kCameraMatrix, far_entry(),
                      static_cast<s32>(buffer()));
  }
}

}  // extern "C"
