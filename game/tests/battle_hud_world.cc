// The battle HUD test module's doubles: the battle heap handing out pre-filled blocks, the frame
// wait logging which windows are shown and growing, and the glyph sheet drawing marked parts of
// the counts the host sets per cell.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/gpu.h"
#include "system/system.h"
#include "tests/battle_hud_ids.h"
#include "tests/call_log_append.h"

using namespace battle_hud_test;

namespace {

void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0, u32 f = 0, u32 g = 0) {
  append_call(kLog, kLogCapacity, {tag, a, b, c, d, e, f, g});
}

u32 window_bits(u32 offset) {
  u32 bits = 0;
  for (u32 s = 0; s < battle::hud::kWindowSlots; ++s) {
    if (at<u8>(kUiBlock + offset + s) != 0) bits |= 1u << s;
  }
  return bits;
}

u32 draw_parts(u32 cell, u32 area, u32 buffer, s16 x, s16 y) {
  const u32 parts = at<u8>(kCellParts + (cell & 255));
  for (u32 k = 0; k < parts; ++k) {
    POLY_FT4& q = at<POLY_FT4>(area + 80 * k + 40 * buffer);
    q.x0 = x;
    q.y0 = y;
    q.u0 = static_cast<u8>(cell);
    q.v0 = static_cast<u8>(k);
  }
  return parts;
}

}  // namespace

extern "C" {

u32 battle_heap_alloc(u32 size, s32 mode) {
  u32& next = at<u32>(kHeapNext);
  u32 address = 0;
  if (size <= kHeapAreaBytes && next <= kHeapAreaBytes - size) {
    address = kHeapArea + next;
    for (u32 i = 0; i < size; ++i) at<u8>(address + i) = kHeapFill;
    next += (size + 3) & ~3u;
  }
  log(kTagAlloc, size, static_cast<u32>(mode), address);
  return address;
}

void heap_free(u32 block) { log(kTagFree, block); }

void battle_wait_frame() {
  log(kTagWaitFrame, window_bits(__builtin_offsetof(BattleUi, window_shown)),
      window_bits(__builtin_offsetof(BattleUi, window_growing)));
}

u32 sprite_sheet_draw_scaled(u32 sheet, u32 cell, u32 area, u32 buffer, s16 x, s16 y, u16 scale) {
  log(kTagDraw, sheet, cell, area, buffer, static_cast<u32>(x), static_cast<u32>(y), scale);
  return draw_parts(cell, area, buffer, x, y);
}

u32 sprite_sheet_draw_scaled_flip(u32 sheet, u32 cell, u32 area, u32 buffer, s16 x, s16 y) {
  log(kTagDrawFlip, sheet, cell, area, buffer, static_cast<u32>(x), static_cast<u32>(y));
  return draw_parts(cell, area, buffer, x, y);
}

}  // extern "C"
