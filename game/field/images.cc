// The field's fixed images: one TIM uploaded where the caller says, its palette moved and resized
// on request, and the text palette at its fixed place.
#include "dialogue/dialogue.h"
#include "field/map_load.h"
#include "system/gpu.h"

namespace {
constexpr s32 kKeepPalettePlace = -1;
}

extern "C" {

void field_load_tim_at(u32 tim, s32 x, s32 y, s32 palette_x, s32 palette_y, s32 palette_w,
                       s32 palette_h) {
  OpenTIM(tim);
  TimImage image{};
  if (ReadTIM(reinterpret_cast<u32>(&image)) == 0) return;
  if (image.caddr != 0) {
    RECT& palette = folded<RECT>(image.crect);
    if (palette_y != kKeepPalettePlace) {
      palette.x = static_cast<s16>(palette_x);
      palette.y = static_cast<s16>(palette_y);
    }
    if (palette_w != 0) palette.w = static_cast<s16>(palette_w);
    if (palette_h != 0) palette.h = static_cast<s16>(palette_h);
    LoadImage(image.crect, image.caddr);
  }
  RECT& pixels = folded<RECT>(image.prect);
  pixels.x = static_cast<s16>(x);
  pixels.y = static_cast<s16>(y);
  LoadImage(image.prect, image.paddr);
}

void field_load_text_palette() { text_load_palette(256, 240); }

}  // extern "C"
