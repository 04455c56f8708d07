// Palette fades: a run of palettes, each a step closer to a target colour, so that distance
// and haze are drawn by switching palettes instead of colouring each primitive.
#include "runtime/runtime.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr s32 kOne = 4096;
constexpr u16 kSemiTransparent = 0x8000;

// One channel: the target byte and the 5-bit channel on the 8-bit scale, weighted, back to 5 bits.
u16 mix(u32 target, u32 channel, s32 weight) {
  return static_cast<u16>(
      (target * static_cast<u32>(weight) + channel * 8 * static_cast<u32>(kOne - weight)) >> 15);
}

u16 faded(u16 colour, const u8* target, s32 weight) {
  if (colour == 0) return 0;  // transparent stays transparent
  const u16 red = mix(target[0], colour & 31, weight);
  const u16 green = mix(target[1], colour >> 5 & 31, weight);
  const u16 blue = mix(target[2], colour >> 10 & 31, weight);
  return static_cast<u16>(red | green << 5 | blue << 10 | (colour & kSemiTransparent));
}

}  // namespace

extern "C" {

void worldmap_build_palette_fades(u32 source, u32 destination, s32 steps, u32 colour) {
  const u8 target[3] = {folded<u8>(colour), folded<u8>(colour + 1), folded<u8>(colour + 2)};
  for (s32 v = 0; v < steps; v++) {
    const s32 weight = qel_mips_div(v * kOne, steps);
    const u32 row = destination + kPaletteBytes * static_cast<u32>(v);
    for (u32 i = 0; i < kPaletteColours; i++) {
      folded<u16>(row + 2 * i) = faded(folded<u16>(source + 2 * i), target, weight);
      qel_loop_poll();
    }
    qel_loop_poll();
  }
}

}  // extern "C"
