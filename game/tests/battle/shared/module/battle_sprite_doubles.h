// What the battle sprites' doubles of two test modules share: the sprite list of a slot mask,
// lowest slot first; an animation start that puts the animation number in the motion word's
// top byte and lets the sprite's countdown run for the frames the host asks; and the frame's
// step of every battle sprite's countdown, as its script would count it down.
#pragma once

#include "battle/battle.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"

inline u32 list_mask_sprites(u16 mask, u32 list) {
  u32 n = 0;
  for (u32 s = 0; s < battle::kSlotCount; ++s) {
    const u32 sprite = battle::area().sprites[s];
    if ((mask >> s & 1) != 0 && sprite != 0) at<u32>(list + 4 * n++) = sprite;
  }
  return n;
}

inline void start_counted_animation(u32 sprite, s32 animation, u32 frames) {
  Sprite& s = folded<Sprite>(sprite);
  s.motion = (s.motion & 0x00FFFFFF) | static_cast<u32>(animation) << 24;
  s.countdown = static_cast<u16>(frames);
}

inline void step_sprite_countdowns() {
  for (u32 s = 0; s < battle::kSlotCount; ++s) {
    const u32 sprite = battle::area().sprites[s];
    if (sprite != 0 && folded<Sprite>(sprite).countdown != 0) folded<Sprite>(sprite).countdown -= 1;
  }
}
