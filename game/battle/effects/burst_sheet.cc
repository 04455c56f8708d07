// The burst's sheet drawn, one frame: the screen burst's and the burst transition's one loop.
#include "battle/battle.h"
#include "battle/effects/screen_effects.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"

namespace {

constexpr s32 kCentreX = 160, kCentreY = 112, kProjection = 512;
constexpr u32 kBehind = 0x8000;  // the projection's flag of a sum below -2^31

// The clamp comes before the narrowing cast, so an overbright corner stays at 255 instead of
// wrapping to dark. With w 12800 and brightness 100 the level is 100 + 100 = 200.
u8 level_of(s32 w, s32 brightness) {
  const s32 level = (w >> 7) + brightness;
  return static_cast<u8>(level < 0 ? 0 : (level > 255 ? 255 : level));
}

}  // namespace

namespace screen_effects {

void draw_burst_sheet(BurstSheet& sheet, bool rolling, u32 ot, u32 matrix, bool polling) {
  s32 x = 0, y = 0;
  // The projection offset and distance are shared by all drawing, so the caller's values are kept
  // here and put back after the loop.
  ReadGeomOffset(address_of(&x), address_of(&y));
  const s32 h = gte::control(gte::H) & 0xFFFF;
  SetGeomOffset(kCentreX, kCentreY);
  SetGeomScreen(kProjection);
  gpu_build_rotation_matrix(address_of(&sheet.rotation), matrix);
  TransMatrix(matrix, address_of(&sheet.position));
  set_rotation(matrix);
  qel_gte_SetTransMatrix(matrix);
  const u32 buffer = static_cast<u32>(battle::area().buffer) & 1;
  for (auto& half : sheet.pieces) {
    for (auto& row : half) {
      for (BurstPiece& piece : row) {
        if (polling) qel_loop_poll();
        POLY_GT3& p = piece.prims[buffer];
        u8* colours[3] = {&p.r0, &p.r1, &p.r2};
        for (u32 k = 0; k < 3; ++k) {
          if (polling) qel_loop_poll();
          // A rolling sheet adds its phase to each corner's own; a still one uses the corner
          // phases alone, so only the amplitude can change its shape.
          const s32 t =
              rolling ? gpu_get_sin(sheet.phase + piece.phases[k]) : gpu_get_cos(piece.phases[k]);
          // The product wraps as the processor's low word does on a long burst.
          const s32 w =
              static_cast<s32>(static_cast<u32>(sheet.amplitude) * static_cast<u32>(t)) / 4096;
          // One wave value sets both depth and grey level. An amplitude of 8192 with t at 4096
          // gives w 8192, so vz is 2048 and the level is 64 plus the brightness.
          piece.vertices[k].vz = static_cast<s16>(w >> 2);
          const u8 level = level_of(w, sheet.brightness);
          colours[k][0] = colours[k][1] = colours[k][2] = level;
        }
        s32 depth = 0;
        u32 flag = 0;
        const s32 z =
            RotTransPers3(address_of(&piece.vertices[0]), address_of(&piece.vertices[1]),
                          address_of(&piece.vertices[2]), address_of(&p.x0), address_of(&p.x1),
                          address_of(&p.x2), address_of(&depth), address_of(&flag));
        // A piece flagged as behind is left out of the ordering table, though its packet is
        // already written. Entries are four bytes, so z 640 goes to entry 10, at byte 40.
        if ((flag & kBehind) == 0) AddPrim(ot + 4 * static_cast<u32>(z >> 6), address_of(&p));
      }
    }
  }
  SetGeomOffset(x, y);
  SetGeomScreen(h);
}

}  // namespace screen_effects
