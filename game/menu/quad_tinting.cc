// Tinting a run of textured quad pairs: one copy of each pair is modulated by one of three
// fixed colours (a colour byte of 128 keeps the texel, 64 halves it).
#include "menu/menu.h"
#include "system/gpu.h"

namespace {

struct Tint {
  u8 r, g, b;
};

Tint tint_of(s32 tint) {
  switch (tint) {
    case 0:
      return {128, 64, 64};
    case 1:
      return {64, 64, 128};
    case 2:
      return {64, 64, 64};
  }
  return {0, 64, 0};
}

}  // namespace

extern "C" {

void menu_tint_quads(u32 quads, s32 tint, s32 count, s32 copy) {
  const Tint t = tint_of(tint);
  for (s32 k = 0; k < count; k++) {
    const u32 q = quads + 2 * sizeof(POLY_FT4) * static_cast<u32>(k) +
                  sizeof(POLY_FT4) * static_cast<u32>(copy);
    SetShadeTex(q, 0);
    POLY_FT4& quad = folded<POLY_FT4>(q);
    quad.r0 = t.r, quad.g0 = t.g, quad.b0 = t.b;
  }
}

}  // extern "C"
