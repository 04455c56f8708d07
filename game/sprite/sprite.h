// The sprite record every field actor draws with, as far as its members are known to the modes
// that move sprites. Sprites are reached through game pointers, so through the fold.
#pragma once

#include "runtime/types.h"

// A sprite (180 bytes). Positions and speeds are 16.16; `speed_y` grows downward.
struct Sprite {
  s32 x, y, z;
  s32 speed_x, speed_y, speed_z;
  s32 speed;
  s32 gravity;  // added to `speed_y` every frame the sprite is above its ground
  u32 renderer;
  u32 image;
  u8 pad_028[4];
  s16 scale;
  u8 pad_02e[0x12];
  u32 flags;
  u8 pad_044[0x38];
  u32 sequencer;
  u16 pad_080;
  u16 word82;  // a size factor, 4096 = 1.0
  s16 ground;  // the floor height under the sprite, whole units
  u8 pad_086[0x26];
  u32 motion;
  u8 pad_0b0[4];
};
static_assert(sizeof(Sprite) == 180);
static_assert(__builtin_offsetof(Sprite, gravity) == 0x1C);
static_assert(__builtin_offsetof(Sprite, flags) == 0x40);
static_assert(__builtin_offsetof(Sprite, sequencer) == 0x7C);
static_assert(__builtin_offsetof(Sprite, ground) == 0x84);
static_assert(__builtin_offsetof(Sprite, motion) == 0xAC);
