// Sprite colour: the colour word and blend mode written into the current frame's parts, the
// clamped byte sum colour scripts use, and darker copies of 16-bit texture pixels.
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"

namespace {

using namespace sprite;

// Colour and blend changes are stored in the sprite first and then pushed into its built parts by
// one shared recolour step, so the drawers can copy each part's words straight into packets. Tile
// kinds stop short of that step. The byte sum and the pixel darkening work on plain values and
// touch no sprite.
constexpr u32 kRawTexture = 1;
constexpr u32 kSemiTransparent = 2;
constexpr u16 kTpageBlendBits = 0x60;
constexpr s32 kFullLevel = 32;

// A channel kept in place, scaled by f / 4096 and limited as the coprocessor limits IR1..IR3.
u32 scaled_channel(u32 channel, s32 f) {
  s32 v = (static_cast<s32>(channel) * f) >> 12;
  if (v < -32768) v = -32768;
  if (v > 32767) v = 32767;
  return static_cast<u32>(v);
}

u16 darkened(u16 p, s32 f) {
  // Each mask drops the fraction that scaling pushes into the channel below: 0x7FFF at half level
  // gives 0x3DEF.
  u32 q = (scaled_channel(p & 0x7C00u, f) & 0x7C00) | (scaled_channel(p & 0x03E0u, f) & 0x03E0) |
          (scaled_channel(p & 0x001Fu, f) & 0x001F);
  // The GPU treats a texel of 0 as transparent, so a visible pixel that darkens to nothing becomes
  // 1 instead.
  if (p != 0 && q == 0) q = 1;
  return static_cast<u16>(q | (p & 0x8000));
}

}  // namespace

extern "C" {

void sprite_set_part_color(u32 sprite, s32 red, s32 green, s32 blue) {
  Sprite& s = sprite_at(sprite);
  s.red = static_cast<u8>(red);
  s.green = static_cast<u8>(green);
  s.blue = static_cast<u8>(blue);
  s.colour_flags &= ~kRawTexture;
  sprite_recolor_parts(sprite);
}

void sprite_recolor_parts(u32 sprite) {
  const Sprite& s = sprite_at(sprite);
  const u32 n = part_count(s);
  if ((s.render & kRenderSidesMask) != kRenderSidesParts || n == 0) return;
  const u32 colour = folded<u32>(sprite + __builtin_offsetof(Sprite, red));
  const u32 blend = field(s.render, kRenderBlendMask, kRenderBlendShift);
  // Blend 0 is opaque; 1 to 4 select GPU modes 0 to 3 in bits 5 and 6, so blend 3 gives 0x40.
  const u16 t = blend == 0 ? 0 : static_cast<u16>((blend - 1) << 5);
  const u32 parts = renderer_of(s).parts[1];
  for (u32 k = 0; k < n; k++) {
    SpritePart& part = folded<SpritePart>(parts + kPartBytes * k);
    part.colour = colour;
    part.tpage = static_cast<u16>((part.tpage & ~kTpageBlendBits) | t);
    qel_loop_poll();
  }
}

void sprite_set_blend_rate(u32 sprite, s32 mode) {
  Sprite& s = sprite_at(sprite);
  const u32 blend = static_cast<u32>(mode) & 7;
  s.render = with_field(s.render, kRenderBlendMask, kRenderBlendShift, blend);
  s.colour_flags = static_cast<u8>(blend != 0 ? s.colour_flags | kSemiTransparent
                                              : s.colour_flags & ~kSemiTransparent);
  // These kinds return before the recolour step, which expects the stored number to be one above
  // the GPU's mode.
  if ((s.flags & kFlagsTileKinds) == kFlagsTileKindValue) {
    // Point and sized-tile sprites keep the processor's own mode number.
    if (blend != 0) s.render = with_field(s.render, kRenderBlendMask, kRenderBlendShift, blend - 1);
    return;
  }
  sprite_recolor_parts(sprite);
}

u32 sprite_add_clamp_byte(u8 value, u32 delta) {
  // The delta is signed despite its type: 10 plus 0xFFFFFFF0 is -6 and returns 0.
  const s32 sum = static_cast<s32>(value) + static_cast<s32>(delta);
  if (sum <= 0) return 0;
  return sum >= 256 ? 255 : static_cast<u32>(sum);
}

void sprite_darken_pixels(s32 count, s32 level, u32 destination, u32 source) {
  // Levels below 32 become level * 128, so 16 gives 2048, which is half of 4096.
  const s32 f = level >= kFullLevel ? 4096 : static_cast<s32>(static_cast<u32>(level) << 23) >> 16;
  for (s32 i = 0; i < count; i++) {
    const u32 offset = 2 * static_cast<u32>(i);
    folded<u16>(destination + offset) = darkened(folded<u16>(source + offset), f);
    qel_loop_poll();
  }
}

}  // extern "C"
