// The arena winner test module's doubles: the menu overlay links the frame's queued text (its
// captions and panels are the menus suite's) and keeps the count it linked; the task's yield and
// the captions' hiding are logged; the level's name comes from the kit's table; and what the mode
// states' other frames reach (menus, windows, glow, music, the task's exit) does nothing here.
#include "arena/arena.h"
#include "arena/menus.h"
#include "arena_winner_ids.h"
#include "dialogue/dialogue.h"
#include "runtime/memory.h"
#include "sound/sound.h"
#include "system/gpu.h"

using namespace arena_winner_test;

namespace {
void called(u32 tag) {
  u32& n = at<u32>(kCalls);
  if (n >= kCallLimit) return;
  at<u32>(kCalls + 4 + 4 * n) = tag;
  n++;
}
}  // namespace

extern "C" {
void arena_menu_draw_overlay(u32 ot) {
  using namespace arena;
  const u32 quads = at<u32>(kTextQuads + 4 * (at<u8>(kBufferIndex) & 1));
  s32& count = at<s32>(kTextQuadCount);
  const s32 queued = count < kTextQuadLimit ? count : kTextQuadLimit;
  for (s32 i = 0; i < queued; i++) AddPrim(ot, quads + static_cast<u32>(i) * sizeof(POLY_FT4));
  at<s32>(kLinkedText) = queued;
  at<u32>(kLinkedText + 4) = ot;
  count = 0;
}
void arena_task_yield() { called(kYield); }
void arena_menu_hide_captions() { called(kHideCaptions); }
u32 arena_menu_get_level_name() {
  return at<u32>(arena::kLevelNames + 4u * at<arena::ArenaSettings>(arena::kSettings).level);
}
void arena_menu_update() {}
void arena_menu_reset_background() {}
void arena_glow_free_buffers() {}
void sound_set_seq_tempo(u32, s32, s32) {}
void window_draw_frame(u32, u32, s32) {}
void window_set_color(u32, u32, u32, u32) {}
void window_highlight_line(u32, u32) {}
void window_reset(u32) {}
}  // extern "C"
