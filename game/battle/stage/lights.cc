// The stage lights: a dirty, active stage image is rebuilt from its unlit pixels and colours
// under every active light slot in slot order, then uploaded.
#include "battle/battle.h"
#include "battle/objects/objects.h"
#include "battle/stage/stage.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/clib.h"

using namespace battle_stage;

namespace {

constexpr u32 kSlotCount = 4;
constexpr u32 kFullLevel = 32;
constexpr u8 kDarken = 4;
constexpr s32 kMostPixels = 1024 * 512;
// GPF with the 12-bit shift: each of IR1..IR3 becomes (IR x IR0) >> 12.
constexpr u32 kInterpolate = 0x4B98003D;

s32 clamp_channel(s32 v) { return v < 0 ? 0 : (v > 31 ? 31 : v); }

// The interpolation's result for one difference: (V x IR0) >> 12, which for a difference of a
// 5-bit channel in its field and IR0 of 4096 at most never saturates.
s32 interpolated(s32 v, s32 ir0) { return v * ir0 >> 12; }

// A channel's share of a tinted pixel: the target plus the interpolated difference kept in the
// channel's field (a negative one wraps there and may carry into the next field).
u16 channel_term(s32 c, s32 base, s32 offset, u32 shift, s32 ir0) {
  const s32 t = clamp_channel(base + offset);
  const s32 v = interpolated((c - t) << shift, ir0);
  return static_cast<u16>((t << shift) + (v & (0x1F << shift)));
}

s32 mode_base(s32 c, u8 mode, s32 grey) {
  if (mode == 1 || mode == 2) return c >> mode;
  return mode == 3 ? grey : c;
}

// The coprocessor as the last tinted pixel leaves it: its difference run through the
// interpolation command.
void leave_coprocessor(u16 p, const LightSlot& l) {
  const s32 c[3] = {p & 0x1F, p >> 5 & 0x1F, p >> 10 & 0x1F};
  const s32 grey = (c[0] + c[1] + c[2]) / 3;
  const s32 offsets[3] = {l.red, l.green, l.blue};
  s32 v[3];
  for (u32 k = 0; k < 3; k++)
    v[k] = (c[k] - clamp_channel(mode_base(c[k], l.mode, grey) + offsets[k])) << (5 * k);
  qel_gte_ldlvl(address_of(v));
  qel_gte_execute(kInterpolate);
  qel_gte_stlvl(address_of(v));
}

// Modes 0 to 3 tint every non-zero pixel toward the mode's base plus the slot's offsets, by
// level of 32. Below mode 3 each channel's term depends on that channel alone, so the terms
// come from three 32-entry tables; the grey of mode 3 mixes the channels.
void tint_pixels(u32 pixels, s32 count, const LightSlot& l) {
  const u32 level = l.amount < kFullLevel ? l.amount : kFullLevel;
  qel_gte_lddp(level * 128);
  const s32 ir0 = static_cast<s32>(level * 128);
  const s32 offsets[3] = {l.red, l.green, l.blue};
  u16 terms[3][32];
  if (l.mode != 3) {
    for (u32 k = 0; k < 3; k++) {
      for (s32 c = 0; c < 32; c++)
        terms[k][c] = channel_term(c, mode_base(c, l.mode, 0), offsets[k], 5 * k, ir0);
    }
  }
  u16 last = 0;
  for (s32 i = 0; i < count; i++) {
    u16& p = folded<u16>(pixels + 2 * static_cast<u32>(i));
    if (p == 0) continue;
    last = p;
    const s32 r = p & 0x1F, g = p >> 5 & 0x1F, b = p >> 10 & 0x1F;
    if (l.mode != 3) {
      p = static_cast<u16>(0x8000 | terms[0][r] | terms[1][g] | terms[2][b]);
    } else {
      const s32 grey = (r + g + b) / 3;
      p = static_cast<u16>(0x8000 | channel_term(r, grey, offsets[0], 0, ir0) |
                           channel_term(g, grey, offsets[1], 5, ir0) |
                           channel_term(b, grey, offsets[2], 10, ir0));
    }
  }
  // Every pixel is a pass of the poll point.
  qel_loop_polls(static_cast<u32>(count));
  if (last != 0) leave_coprocessor(last, l);
}

void light(u32 destination, u32 slot, u32 color) {
  battle_apply_light_to_color(destination, slot, color);
}

// Every colour destination of the working colours under one slot.
void light_colors(u32 slot) {
  const u32 colors = at<u32>(kColorsWorking);
  const u32 sky = at<u32>(kSky);
  const u32 backdrop = at<u32>(kBackdrops);
  for (u32 i = 0; i < 4; i++) {
    const u32 side = colors + sizeof(StageSide) * i;
    if (sky != 0) {
      const u32 band = sky + __builtin_offsetof(StageSky, bands) + sizeof(POLY_G4) * i;
      for (u32 k = 0; k < 4; k++) light(band + 4 + 8 * k, slot, side + sizeof(StageColor) * k);
      const u32 fill = sky + __builtin_offsetof(StageSky, fills) + sizeof(POLY_F4) * i;
      light(fill + 4, slot, side + __builtin_offsetof(StageSide, flat));
    }
    if (backdrop != 0) {
      const u32 fill = backdrop + __builtin_offsetof(Panorama, fills) + sizeof(POLY_F4) * i;
      light(fill + 4, slot, side + __builtin_offsetof(StageSide, backdropFlat));
    }
  }
  if (backdrop != 0) {
    const u32 quads = colors + __builtin_offsetof(StageColors, backdropQuads);
    for (u32 k = 0; k < 8; k++) {
      const u32 fade = backdrop + __builtin_offsetof(Panorama, fades) + sizeof(POLY_G4) * (k / 4);
      light(fade + 4 + 8 * (k % 4), slot, quads + sizeof(StageColor) * k);
    }
  }
  const u32 extra = colors + __builtin_offsetof(StageColors, extra);
  const u32 backgrounds[2] = {at<u32>(battle::kBuffer0BackgroundColor),
                              at<u32>(battle::kBuffer1BackgroundColor)};
  for (u32 k = 0; k < 2; k++) {
    // A frame buffer not set up yet has no background to light.
    if (backgrounds[k] != 0) light(backgrounds[k], slot, extra + sizeof(StageColor) * k);
  }
}

}  // namespace

extern "C" {

void battle_apply_stage_lights() {
  ImageAnim& anim = at<ImageAnim>(kImageAnim);
  if (anim.dirty == 0 || anim.active == 0) return;
  anim.dirty = 0;
  const s32 width = at<s16>(kImageWidth), height = at<s16>(kImageHeight);
  // A negative side, or more pixels than video memory holds, is no image: nothing to copy or
  // light.
  const s32 area = width < 0 || height < 0 ? 0 : width * height;
  const s32 count = area > kMostPixels ? 0 : area;
  libc_memcpy(anim.pixels2, anim.pixels, 2 * count);
  libc_memmove(at<u32>(kColorsWorking), at<u32>(kColorsSaved), sizeof(StageColors));
  for (u32 s = 0; s < kSlotCount; s++) {
    const LightSlot& l = at<LightSlot>(battle_objects::kLightSlots + sizeof(LightSlot) * s);
    if (l.active != 0) {
      if (l.mode < kDarken) {
        tint_pixels(anim.pixels2, count, l);
      } else if (l.mode == kDarken) {
        sprite_darken_pixels(count, l.amount, anim.pixels2, anim.pixels);
      }
      light_colors(s);
    }
    qel_loop_poll();
  }
  LoadImage(address_of(&anim.rect), anim.pixels2);
}

}  // extern "C"
