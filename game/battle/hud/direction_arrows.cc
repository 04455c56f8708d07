// The four direction arrows around the screen centre that show where another target can be
// reached: built for both drawing buffers with their tips at full red, shown and hidden. Which
// arrows are lit is the pages' choice; the battle frame pulses the tips.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/turn/turn.h"
#include "runtime/memory.h"
#include "system/clib.h"
#include "system/gpu.h"

namespace {

using namespace battle::hud;

constexpr u8 kGouraudTriangle = 0x30;
constexpr u8 kPacketWords = 6;
constexpr u8 kTipRed = 255, kBaseRed = 64;
constexpr s32 kFullPulse = 255;

// Tip, then the two base corners, for right, down, left and up.
constexpr s16 kVertices[4][3][2] = {{{192, 112}, {176, 120}, {176, 104}},
                                    {{160, 144}, {152, 128}, {168, 128}},
                                    {{128, 112}, {144, 104}, {144, 120}},
                                    {{160, 80}, {152, 96}, {168, 96}}};

void build(POLY_G3& p, const s16 (&v)[3][2]) {
  at<u8>(address_of(&p) + 3) = kPacketWords;
  p.code = kGouraudTriangle;
  p.r0 = kTipRed;
  p.r1 = p.r2 = kBaseRed;
  p.g0 = p.b0 = p.g1 = p.b1 = p.g2 = p.b2 = 0;
  p.x0 = v[0][0], p.y0 = v[0][1];
  p.x1 = v[1][0], p.y1 = v[1][1];
  p.x2 = v[2][0], p.y2 = v[2][1];
}

}  // namespace

extern "C" {

void battle_show_direction_arrows() {
  const u32 record = at<u32>(battle::kDirectionArrows);
  libc_memset(record, sizeof(DirectionArrows));
  DirectionArrows& a = at<DirectionArrows>(record);
  for (u32 d = 0; d < 4; ++d) {
    for (u32 b = 0; b < 2; ++b) build(a.arrows[2 * d + b], kVertices[d]);
  }
  a.pulse = kFullPulse;
  a.pulse_falling = 1;
  a.buffer = static_cast<u8>(at<u32>(battle::kDrawingBufferByte));
  ui().arrows_shown = 1;
}

void battle_hide_direction_arrows() { ui().arrows_shown = 0; }

}  // extern "C"
