// The glow field behind the arena's menus: a 112-cell-wide heat field seeded along its bottom
// with random hot and cold runs and diffused upward each step, its low bytes uploaded as an
// 8-bit image and stretched over the screen as one additive quad; and the full-screen shade
// tile the same primitives serve for fades and the knockdown flash.
#include "arena/effects.h"
#include "runtime/memory.h"
#include "runtime/poll_point.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/system.h"

using namespace arena;

namespace {

constexpr s16 kHot = 384;
constexpr s32 kScreenW = 320, kScreenH = 218;
constexpr s32 kImageX = 320, kImageY = 256, kPaletteY = 509;

u32 buffer() { return at<u8>(kBufferIndex) & 1; }

void link_blend(u32 ot, u32 b, s32 rate) {
  const u32 mode = kGlowBlendModes + b * sizeof(DR_MODE);
  SetDrawMode(mode, 0, 1, GetTPage(2, rate, 0, 0), 0);
  AddPrim(ot, mode);
}

TILE& screen_tile(u32 b) {
  TILE& t = at<TILE>(kGlowShadeTiles + b * sizeof(TILE));
  t.tag = 3u << 24 | (t.tag & 0xFFFFFF);
  t.x0 = 0;
  t.y0 = 0;
  t.w = kScreenW;
  t.h = kScreenH;
  return t;
}

}  // namespace

extern "C" {

void arena_glow_step() {
  const u32 image = at<u32>(kGlowImage);
  if (image == 0) return;
  // The three blocks are whole heap blocks in RAM: fold each once.
  s16* old_cells = &folded<s16>(at<u32>(kGlowOldField));
  s16* new_cells = &folded<s16>(at<u32>(kGlowNewField));
  u8* texels = &folded<u8>(image);
  s16 v = 0;
  for (s32 c = 0; c < kGlowColumns; c++) {
    const s32 x = libc_rand() & 3;
    if (x == 0) v = kHot;
    if (x == 1) v = 0;
    new_cells[47 * kGlowColumns + c] = v;
    loop_poll_point();
  }
  for (s32 r = 46; r >= 1; r--) {
    for (s32 c = 1; c < kGlowColumns; c++) {
      const s32 i = kGlowColumns * r + c;
      const s32 s = old_cells[i] + old_cells[i + 111] + old_cells[i + 113] + old_cells[i + 223] +
                    old_cells[i + 225];
      new_cells[i] = static_cast<s16>(s > 19 ? s / 5 - 3 : s / 5);
      loop_poll_point();
    }
  }
  for (s32 i = 0; i < kGlowImageRows * kGlowColumns; i++) {
    const s16 n = new_cells[i];
    old_cells[i] = n;
    texels[i] = static_cast<u8>(n);
    loop_poll_point();
  }
}

void arena_glow_draw(u32 ot, s32 level, s32 shade) {
  const u32 b = buffer();
  const u32 quad = kGlowQuads + b * sizeof(POLY_FT4);
  POLY_FT4& q = at<POLY_FT4>(quad);
  const u8 g = static_cast<u8>((2 * level) / 3);
  q.tag = 9u << 24 | (q.tag & 0xFFFFFF);
  q.r0 = q.g0 = q.b0 = g;
  // At level 192 or 193 the quad's grey is the neutral 128: the texture is drawn as it is.
  const s32 twice = 2 * level;
  q.code = twice >= 384 && twice <= 386 ? 0x2F : 0x2E;
  q.x0 = 0, q.y0 = 0, q.x1 = kScreenW, q.y1 = 0;
  q.x2 = 0, q.y2 = kScreenH, q.x3 = kScreenW, q.y3 = kScreenH;
  q.u0 = 0, q.v0 = 0, q.u1 = 111, q.v1 = 0, q.u2 = 0, q.v2 = 42, q.u3 = 111, q.v3 = 42;
  q.tpage = GetTPage(1, 1, kImageX, kImageY);
  q.clut = GetClut(0, kPaletteY);
  AddPrim(ot, quad);
  const RECT area = {kImageX, kImageY, kGlowColumns / 2, kGlowShownRows};
  LoadImage(address_of(&area), at<u32>(kGlowImage));
  if (level > 128 && shade != 0) {
    TILE& t = screen_tile(b);
    const u32 l = static_cast<u32>(level);
    at<u32>(address_of(&t) + 4) = (l << 17 | l << 9 | 2 * l | 0x60000000) | 0x02000000;
    AddPrim(ot, address_of(&t));
  }
  link_blend(ot, b, 2);
}

void arena_glow_draw_shade_tile(u32 ot, s32 level, s32 subtract) {
  const u32 b = buffer();
  TILE& t = screen_tile(b);
  t.r0 = t.g0 = t.b0 = static_cast<u8>(level);
  t.code = 0x62;
  AddPrim(ot, address_of(&t));
  link_blend(ot, b, subtract != 0 ? 2 : 1);
}

void arena_glow_free_buffers() {
  if (at<u32>(kGlowImage) == 0) return;
  heap_delay_free(at<u32>(kGlowImage), 2);
  heap_delay_free(at<u32>(kGlowOldField), 2);
  heap_delay_free(at<u32>(kGlowNewField), 2);
  at<u32>(kGlowImage) = 0;
  at<u32>(kGlowOldField) = 0;
  at<u32>(kGlowNewField) = 0;
}

}  // extern "C"
