// A gauge bar: both Gouraud quads of its pair fade from the bar's colour along the top edge to
// black along the bottom; the caller places them.
#include "battle/battle.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

namespace {

struct Colour {
  u8 r, g, b;
};

Colour colour_of(s32 colour) {
  switch (colour) {
    case 0:
      return {255, 128, 128};
    case 1:
      return {128, 255, 128};
    case 2:
      return {255, 0, 0};
    case 3:
      return {0, 0, 255};
  }
  return {0, 0, 0};
}

}  // namespace

extern "C" {

void battle_results_init_gauge_bar(u32 bar, s32 colour) {
  const Colour c = colour_of(colour);
  for (u32 k = 0; k < 2; k++) {
    const u32 q = bar + sizeof(POLY_G4) * k;
    SetPolyG4(q);
    POLY_G4& p = folded<POLY_G4>(q);
    p.r0 = p.r1 = c.r;
    p.g0 = p.g1 = c.g;
    p.b0 = p.b1 = c.b;
    p.r2 = p.g2 = p.b2 = 0;
    p.r3 = p.g3 = p.b3 = 0;
    qel_loop_poll();
  }
}

}  // extern "C"
