// The battle results test module's doubles: the decimal digits as the battle HUD splits them,
// a glyph double that marks the entries it fills with raw-textured quads (the digit 7 takes
// two, every other digit one), the
// sounds and the frame wait logging themselves, the wait leaving the confirm key pressed after
// the frames the host asks for.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/results/results.h"
#include "battle_results_ids.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "system/gpu.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_results_test;

namespace {

void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0) {
  append_call(kLog, kLogCapacity, {tag, a, b, c, d, e});
}

}  // namespace

extern "C" {

void battle_split_decimal_digits(u32 value) {
  for (u32 k = 9; k-- > 0;) {
    at<u8>(battle::hud::kDecimalDigits + k) = static_cast<u8>(value % 10);
    value /= 10;
  }
  for (u32 k = 0; k < 8 && at<u8>(battle::hud::kDecimalDigits + k) == 0; ++k) {
    at<u8>(battle::hud::kDecimalDigits + k) = battle::kBlankDigit;
  }
}

s32 battle_build_glyph(u32 cell, u32 entry, s32 x, s32 y) {
  const u32 buffer = static_cast<u32>(battle::area().buffer);
  log(kTagGlyph, cell, entry, static_cast<u32>(x), static_cast<u32>(y), buffer);
  const s32 used = cell == 7 ? 2 : 1;
  for (s32 k = 0; k < used; ++k) {
    const u32 quad = entry + battle::kGlyphCellBytes * static_cast<u32>(k) +
                     battle::kGlyphQuadBytes * (buffer & 1);
    SetPolyFT4(quad);
    POLY_FT4& p = at<POLY_FT4>(quad);
    p.r0 = p.g0 = p.b0 = 128;
    p.x0 = static_cast<s16>(x), p.y0 = static_cast<s16>(y);
    p.u0 = static_cast<u8>(cell);
    SetShadeTex(quad, 1);
  }
  return used;
}

void battle_results_play_sound_effect(u32 effect) { log(kTagSound, effect); }
void battle_window_grow_opening() { log(kTagGrowWindows); }
void battle_draw_gauge_bars_and_windows() { log(kTagGaugesAndWindows); }

void battle_wait_frame() {
  log(kTagWaitFrame, battle::pressed_key(),
      at<u8>(at<u32>(battle::kUi) + battle::kUiKeepPressedKey));
  u32& left = at<u32>(kCrossAfterFrames);
  if (left != 0 && --left == 0) battle::pressed_key() = battle::kKeyConfirm;
}

}  // extern "C"
