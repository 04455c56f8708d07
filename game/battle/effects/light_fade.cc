// The light fade: a level from 0 (the stage's own colours) toward 32 (the script's tint) handed
// to light slot 0, which the battle frame relights the stage image and colours with. Command 58
// starts it with a snapshot of the unlit colours and the stage image animation, or retargets the
// running one from where it stands; a fade back at level 0 when its time is up ends, putting
// the unlit image and colours back.
#include "battle/battle.h"
#include "battle/effects/screen_effects.h"
#include "battle/objects/objects.h"
#include "battle/sprites/commands.h"
#include "battle/stage/stage.h"
#include "dispatch/dispatchers.h"
#include "dispatch/routines.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/system.h"
#include "system/task.h"

namespace {

using namespace screen_effects;

constexpr u32 kStageObject = 31;
constexpr s32 kFullLevel = 32;
constexpr u32 kScratchBytes = 4096;
constexpr u32 kSides = 4;
// Where the stage's colours lie in its packet blocks.
constexpr u32 kSkyQuads = 5952, kSkyQuadStride = 36, kSkyFlats = 5856, kSkyFlatStride = 24;
constexpr u32 kBackdropFlats = 644, kBackdropFlatStride = 24;
constexpr u32 kBackdropFades = 740, kBackdropFadeStride = 36, kCornerStride = 8;
// The stage image animation: a cross-fade over the stage image kept in video memory.
constexpr u32 kAnimMode = 1, kAnimFlags = 1537;

LightFade& fade_at(u32 fade) { return folded<LightFade>(fade); }
ImageAnim& stage_anim() { return at<ImageAnim>(battle_stage::kImageAnim); }
LightSlot& slot(u32 k) {
  return at<LightSlot>(battle_objects::kLightSlots + sizeof(LightSlot) * k);
}
BattleObject& stage_object() {
  return folded<BattleObject>(at<u32>(battle::kObjects + 4 * kStageObject));
}

void copy_rgb(u32 to, u32 from) {
  for (u32 k = 0; k < 3; ++k) folded<u8>(to + k) = folded<u8>(from + k);
}

// Every stage colour with its place in the snapshot, in the order the restore writes them:
// `take` true copies the stage's colour into the snapshot, false puts it back.
void each_stage_color(u32 colors, bool take) {
  const u32 sky = at<u32>(battle_stage::kSky);
  const u32 backdrop = at<u32>(battle_stage::kBackdrops);
  auto pass = [take](u32 stage, u32 snapshot) {
    if (take) {
      copy_rgb(snapshot, stage);
    } else {
      copy_rgb(stage, snapshot);
    }
  };
  for (u32 i = 0; i < kSides; ++i) {
    const u32 side = colors + sizeof(StageSide) * i;
    if (sky != 0) {
      for (u32 k = 0; k < 4; ++k)
        pass(sky + kSkyQuads + kSkyQuadStride * i + kCornerStride * k,
             side + sizeof(StageColor) * k);
      pass(sky + kSkyFlats + kSkyFlatStride * i, side + __builtin_offsetof(StageSide, flat));
    }
    if (backdrop != 0)
      pass(backdrop + kBackdropFlats + kBackdropFlatStride * i,
           side + __builtin_offsetof(StageSide, backdropFlat));
  }
  if (backdrop != 0) {
    const u32 quads = colors + __builtin_offsetof(StageColors, backdropQuads);
    for (u32 q = 0; q < 2; ++q)
      for (u32 k = 0; k < 4; ++k)
        pass(backdrop + kBackdropFades + kBackdropFadeStride * q + kCornerStride * k,
             quads + sizeof(StageColor) * (4 * q + k));
  }
  const u32 extra = colors + __builtin_offsetof(StageColors, extra);
  pass(at<u32>(battle::kBuffer0BackgroundColor), extra);
  pass(at<u32>(battle::kBuffer1BackgroundColor), extra + sizeof(StageColor));
}

// The stage object's running image animations feed the stage image animation, or (target 0)
// stop feeding it.
void chain_stage_anims(u32 target) {
  const BattleObject& o = stage_object();
  for (u32 k = 0; k < o.imageAnimCount; ++k) {
    ImageAnim& a = folded<ImageAnim>(o.imageAnims + sizeof(ImageAnim) * k);
    if (a.active != 0) a.target = target;
  }
}

u32 create_fade() {
  const u32 fade = task_alloc_two_node_task(sizeof(LightFade), 0, kLightFadeUpdate, kLightFadeApply,
                                            kLightFadeDestroy);
  at<u32>(kCurrentLightFade) = fade;
  const u32 scratch = heap_alloc(kScratchBytes, heap::kFromTop);
  for (u32 k = 0; k < 4; ++k) slot(k).active = 0;
  if (stage_object().imageAnimCount != 0) chain_stage_anims(battle_stage::kImageAnim);
  const s32 x = at<s16>(kStageImageX), y = at<s16>(kStageImageY);
  const s32 w = at<s16>(battle_stage::kImageWidth), h = at<s16>(battle_stage::kImageHeight);
  battle_start_image_anim(battle_stage::kImageAnim, 0, kAnimMode, kAnimFlags, 0, x, y, 0, 0, 0, 0,
                          x, y, w, h, 0, 0, 0, 0);
  stage_anim().work = 0;
  at<u32>(battle_stage::kColorsSaved) = heap_alloc(sizeof(StageColors), heap::kFromTop);
  at<u32>(battle_stage::kColorsWorking) = heap_alloc(sizeof(StageColors), heap::kFromTop);
  each_stage_color(at<u32>(battle_stage::kColorsSaved), true);
  heap_free(scratch);
  LightFade& f = fade_at(fade);
  f.from = f.applied = f.level = 0;
  return fade;
}

}  // namespace

extern "C" {

void battle_light_fade_update(u32 fade) {
  LightFade& f = fade_at(fade);
  if (f.left != 0) {
    f.left -= 1;
    const s32 share = qel_mips_div(f.left * kFullLevel, f.total);
    f.level = static_cast<s16>(f.to - share * (f.to - f.from) / kFullLevel);
    return;
  }
  if (f.level == 0) qel_icall_void_i32_6a4c9609(f.task.destroy, fade);
}

void battle_light_fade_apply(u32 node) {
  LightFade& f = fade_at(folded<Task>(node).data);
  if (f.applied == f.level) return;
  f.applied = f.level;
  LightSlot& s = slot(0);
  if (f.red < 0) {
    s.active = 0;
    return;
  }
  stage_anim().dirty = 1;
  s.active = 1;
  s.mode = static_cast<u8>(f.red);
  s.amount = static_cast<u8>(kFullLevel - f.level);
  s.red = static_cast<s8>(f.blue);
  s.green = static_cast<s8>(f.field4C);
  s.blue = static_cast<s8>(f.field4E);
}

void battle_light_fade_destroy(u32 fade) {
  task_unlink_draw_node(fade + task::kDrawNodeOffset);
  task_unlink_main_node(fade);
  heap_free(fade);
  at<u32>(kCurrentLightFade) = 0;
  ImageAnim& anim = stage_anim();
  if (anim.active != 0) {
    chain_stage_anims(0);
    LoadImage(address_of(&anim.rect), anim.pixels);
    _sync();
    battle_stop_image_anim(battle_stage::kImageAnim);
  }
  each_stage_color(at<u32>(battle_stage::kColorsSaved), false);
  heap_free(at<u32>(battle_stage::kColorsSaved));
  heap_free(at<u32>(battle_stage::kColorsWorking));
}

void battle_sprite_command_light_fade(u32, u32 argument) {
  const u32 block = battle_sprite_commands::relative_block(argument);
  u32 fade = at<u32>(kCurrentLightFade);
  if (fade == 0) {
    fade = create_fade();
  } else {
    LightFade& f = fade_at(fade);
    f.from = f.level;
  }
  LightFade& f = fade_at(fade);
  f.to = folded<u8>(block + 5);
  f.total = f.left = 2 * folded<u8>(block + 3);
  f.blue = folded<s8>(block);
  f.field4C = folded<s8>(block + 1);
  f.field4E = folded<s8>(block + 2);
  f.red = folded<u8>(block + 4);
  battle_light_fade_update(fade);
}

}  // extern "C"
