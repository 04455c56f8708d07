// The object drawing pass: per object the back colour and the box-test switch, then for a shown
// object its point lights, view matrix, shadow, light matrix, parts, surfaces, image animations
// and trails; and the part and image-animation steps.
#include "battle/battle.h"
#include "battle/draw/draw.h"
#include "battle/objects/objects.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/poll_point.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/geometry.h"

using namespace battle_draw;

namespace {

// Walks the table of object slots and takes each shown object through a fixed chain of steps that
// pass results on in scratch matrices. kScratchView and kScratchLight are worked out once per
// object and read for each part drawn, while kScratchWork is rewritten from step to step. The
// shadow step borrows kScratchLight as its own work space, and screen-space trails still read
// kScratchView at the end, so the order of the steps matters.
constexpr s32 kPartDrawVariant = 1;
constexpr u32 kWorld = __builtin_offsetof(ModelPart, worldMatrix);
constexpr u32 kBase = __builtin_offsetof(ModelPart, localMatrix);
constexpr u32 kDisplayMode = 82;  // s16 of a hierarchy entry

u32 hierarchy_of(u32 address) { return folded<u32>(address + object::kHierarchy); }
u32 buffer() { return battle::area().buffer != 0 ? 1 : 0; }

// Bit number index of the mask marks a highlighted slot: a mask of 5 marks slots 0 and 2. Those
// take the pulsed colour, packed with red in the low byte; the others take three bytes of the
// scene data.
void set_back_color(u32 index, u32 pulsed_ambient) {
  if (at<u16>(kHighlightSlotMask) >> index & 1) {
    qel_gte_SetBackColor(static_cast<s32>(pulsed_ambient & 0xFF),
                         static_cast<s32>(pulsed_ambient >> 8 & 0xFF),
                         static_cast<s32>(pulsed_ambient >> 16 & 0xFF));
    return;
  }
  const u32 scene = at<u32>(battle::kSceneData) + battle::kSceneAmbient;
  qel_gte_SetBackColor(folded<u8>(scene), folded<u8>(scene + 1), folded<u8>(scene + 2));
}

// Display mode 1 or more: the rotation faces the screen at the object's scale, mode 1 keeping
// the object's vertical axis as the camera sees it.
void face_screen(MATRIX& m, s16 mode, s16 s) {
  const MATRIX& view = at<MATRIX>(kScratchView);
  m.m[0][0] = m.m[2][2] = s;
  m.m[0][2] = m.m[1][0] = m.m[1][2] = m.m[2][0] = 0;
  if (mode == 1) {
    // Column 1 is where the model's Y axis lands in the view, so copying it keeps the object's
    // upright while X and Z stay square to the screen. The translation is left alone in either
    // mode.
    for (u32 r = 0; r < 3; r++) m.m[r][1] = view.m[r][1];
  } else {
    m.m[0][1] = m.m[2][1] = 0;
    m.m[1][1] = s;
  }
}

void draw_part(u32 address, const ModelPart& p) {
  const u32 world = address_of(&p) + kWorld;
  MulMatrix0(kScratchLight, world, kScratchWork);
  // Loaded into the GTE before kScratchWork is reused for the view, and before a turn toward the
  // screen, so a screen-facing part is still lit by its real orientation.
  SetLightMatrix(kScratchWork);
  CompMatrix(kScratchView, world, kScratchWork);
  const s16 mode = folded<s16>(address_of(&p) + kDisplayMode);
  if (mode >= 1) {
    face_screen(at<MATRIX>(kScratchWork), mode,
                static_cast<s16>(folded<u16>(address + object::kScale)));
  }
  set_rotation(kScratchWork);
  qel_gte_SetTransMatrix(kScratchWork);
  const ModelTable& models = folded<ModelTable>(folded<u32>(address + object::kModels));
  const u32 model = folded<u32>(models.models + 4 * static_cast<u16>(p.modelIndex));
  model_draw_sprite_model(model, buffer() != 0 ? p.packetsAlt : p.packets,
                          at<u32>(sprite::kSpriteOt), kPartDrawVariant);
}

void draw_object(u32 index, u32 address, u32 pulsed_ambient) {
  set_back_color(index, pulsed_ambient);
  const u16 flags = folded<u16>(address + object::kFlags);
  at<s32>(models::kBoxTestMode) = (flags & object::kFlagNoBoxTest) != 0 ? 0 : 1;
  if (folded<u8>(address + object::kShown) != 0) {
    const u32 h = hierarchy_of(address);
    battle_set_object_point_lights(address);
    CompMatrix(battle::kCameraMatrix, h + kBase, kScratchView);
    if ((flags & object::kFlagNoShadow) == 0 && at<u8>(kShadowsEnabled) != 0) {
      // Has to come before the light matrix below: the shadow builds its placement in
      // kScratchLight and would overwrite it.
      battle_draw_object_shadow(address);
    }
    MulMatrix0(battle::kLightMatrix, h + kWorld, kScratchLight);
    battle_draw_object_parts(address);
    if (folded<u8>(address + object::kSurfaceCount) != 0) battle_draw_object_surfaces(address);
    if (folded<u8>(address + object::kImageAnimCount) != 0) battle_step_object_image_anims(address);
    if (folded<u8>(address + object::kTrailCount) != 0) battle_update_object_trails(address);
  }
  // Put back after hidden objects too, so one object's choice does not reach later drawing.
  at<s32>(models::kBoxTestMode) = 0;
}

}  // namespace

extern "C" {

void battle_draw_objects(u32 pulsed_ambient) {
  for (u32 i = 0; i < kDrawnObjects; i++) {
    const u32 address = at<u32>(battle::kObjects + 4 * i);
    if (address != 0) draw_object(i, address, pulsed_ambient);
    loop_poll_point();
  }
}

// Entries 1 on; the root is never drawn. A model index past the object's table draws nothing.
void battle_draw_object_parts(u32 address) {
  const u32 h = hierarchy_of(address);
  // The root's number counts the entries with the root included, so 1 or less draws nothing.
  const u32 count = battle_objects::part(h).number;
  const ModelTable& models = folded<ModelTable>(folded<u32>(address + object::kModels));
  for (u32 k = 1; k < count; k++) {
    const ModelPart& p = battle_objects::part(battle_objects::element(h, k));
    // Read unsigned, a negative index becomes 32768 or more, so the one comparison with the
    // table's count covers both ends.
    const u16 model = static_cast<u16>(p.modelIndex);
    if (model != battle_objects::kNoModel && p.visible != 0 && model < models.count) {
      draw_part(address, p);
    }
    loop_poll_point();
  }
}

void battle_step_object_image_anims(u32 address) {
  const u32 count = folded<u8>(address + object::kImageAnimCount);
  const u32 anims = folded<u32>(address + object::kImageAnims);
  for (u32 j = 0; j < count; j++) {
    battle_step_image_anim(anims + sizeof(ImageAnim) * j, battle::area().frameTicks);
    loop_poll_point();
  }
}

}  // extern "C"
