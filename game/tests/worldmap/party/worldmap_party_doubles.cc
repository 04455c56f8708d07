// The world-map party test module's doubles: sprites that are plain records handed out in
// turn (their playing animation kept where the real start keeps it), and the effect emitters'
// start and stop; all log their calls.
#include "runtime/adapters.h"
#include "sprite/sprite.h"
#include "tests/shared/module/call_log_append.h"
#include "worldmap/effects.h"
#include "worldmap/worldmap.h"
#include "worldmap_party_ids.h"

using namespace worldmap_party_test;

namespace {
void log_call(u32 tag, u32 a, u32 b = 0, u32 c = 0) {
  const u32 words[kLogWords] = {tag, a, b, c};
  append_call(kLog, kLogCapacity, words);
}
}  // namespace

extern "C" {

u32 qel_adapt_sprite_create_i32_i32i32i32i32i32i32(u32 resource, u32 px, u32 py, u32 tx, u32 ty,
                                                   u32) {
  const u32 n = at<u32>(kSpriteCount);
  at<u32>(kSpriteCount) = n + 1;
  const u32 sprite = kSprites + sizeof(Sprite) * (n & 63);
  for (u32 b = 0; b < sizeof(Sprite); b++) at<u8>(sprite + b) = 0;
  at<Sprite>(sprite).render = ~0u;
  at<Sprite>(sprite).motion = 0xEEu << sprite::kAnimationShift;  // no animation yet
  log_call(kSpriteCreated, resource, (px & 0xFFFF) << 16 | (py & 0xFFFF),
           (tx & 0xFFFF) << 16 | (ty & 0xFFFF));
  return sprite;
}

u32 sprite_start_animation(u32 sprite, s32 animation) {
  Sprite& s = folded<Sprite>(sprite);
  s.motion = (s.motion & 0x00FFFFFF) | static_cast<u32>(animation) << sprite::kAnimationShift;
  log_call(kAnimationStarted, sprite, static_cast<u32>(animation));
  return 0;
}

void sprite_set_scale(u32 sprite, s16 scale) {
  log_call(kScaleSet, sprite, static_cast<u32>(static_cast<s32>(scale)));
}

u32 worldmap_effects_start_emitters(s32 group, u32 position, u32 angles) {
  const SVECTOR& p = folded<SVECTOR>(position);
  log_call(kEmittersStarted, static_cast<u32>(group),
           static_cast<u32>(static_cast<u16>(p.vx)) << 16 | static_cast<u16>(p.vz),
           static_cast<u32>(static_cast<s32>(folded<SVECTOR>(angles).vy)));
  return 0;
}
u32 worldmap_effects_stop_emitters(s32 group) {
  log_call(kEmittersStopped, static_cast<u32>(group));
  return 0;
}

}  // extern "C"
