// The battle drawing test module's doubles of what other subsystems build: the model drawer
// logs the coprocessor's transform, light matrix and back colour it would draw with; image
// animation steps are logged; the sprite pool hands out free records as its allocation does,
// and its spare record (the one after its count) when none is free; reveals and console output
// do nothing.
#include "battle_draw_ids.h"
#include "gear_model/gear_model.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/gpu.h"

using namespace battle_draw_test;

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
  log_call(kCallDrawModel, {model, packets, ot, static_cast<u32>(variant), control(0), control(1),
                            control(2), control(3), control(4), control(5), control(6)});
  log_call(kCallLightMatrix,
           {control(7), control(8), control(9), control(10), control(11), control(12), control(13),
            control(14), control(15), static_cast<u32>(at<s32>(models::kBoxTestMode))});
}

void battle_step_image_anim(u32 anim, s32 ticks) {
  log_call(kCallStepImageAnim, {anim, static_cast<u32>(ticks)});
}

u32 battle_alloc_effect_sprite(u32 pool, u32 semi) {
  SpritePool& p = folded<SpritePool>(pool);
  u32 found = p.records + sizeof(EffectSprite) * static_cast<u32>(p.count > 0 ? p.count : 0);
  for (s32 k = p.next; k < p.count; k++) {
    EffectSprite& s = folded<EffectSprite>(p.records + sizeof(EffectSprite) * static_cast<u32>(k));
    if (s.age != -1) continue;
    SetSemiTrans(address_of(&s.packets[0]), static_cast<s32>(semi));
    SetSemiTrans(address_of(&s.packets[1]), static_cast<s32>(semi));
    p.next = static_cast<s16>(k + 1);
    found = address_of(&s);
    break;
  }
  log_call(kCallAllocSprite, {pool, semi, found});
  return found;
}

void qel_reveal_kept(u32, u32, u32, u32, u32, u32, u32, u32, u32, u32) {}
void qel_reveal_dropped(u32, u32, u32, u32, u32, u32, u32, u32, u32) {}
void qel_reveal_dropped_quad(u32, u32, u32, u32, u32) {}
void qel_reveal_model(u32, u32, u32, u32, u32) {}
void console_output_char(s32) {}
void console_set_external_block(u32) {}
}
