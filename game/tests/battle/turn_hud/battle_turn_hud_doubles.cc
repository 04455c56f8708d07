// The turn HUD suite's doubles of the battle menus' routines and of the message window's frame:
// each logs itself and links its own mark into the HUD entry, so that the entry shows where in
// the order it ran; the frame links a chain of as many primitives as the host asks for. The draw
// pass's double is weak, so that the picture module's real one takes its place.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle_turn_hud_ids.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "system/gpu.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_turn_hud_test;

namespace {

void mark(u32 tag) {
  append_call(kLog, kLogCapacity, {tag, 0u, 0u, 0u, 0u, 0u, 0u, 0u});
  AddPrim(battle::area().ot + 4 * battle::kHudEntry, kMarks + 16 * (tag - kTagGrow));
}

}  // namespace

extern "C" {

void battle_window_grow_opening() { mark(kTagGrow); }
__attribute__((weak)) void battle_draw_gauge_bars_and_windows() { mark(kTagGaugesAndWindows); }
void battle_stepped_line_draw() { mark(kTagSteppedLine); }
void battle_draw_hud_lists() { mark(kTagHudLists); }
void battle_draw_messages() { mark(kTagMessages); }
void battle_draw_list_page_glyphs() { mark(kTagPageGlyphs); }
void battle_draw_list_page_image() { mark(kTagPageImage); }
void battle_draw_list_page_text() { mark(kTagPageText); }
void battle_draw_list_page_icons() { mark(kTagPageIcons); }

void window_draw_frame(u32 window, u32 ot, s32 buffer) {
  append_call(kLog, kLogCapacity,
              {static_cast<u32>(kTagFrame), window, ot, static_cast<u32>(buffer), 0u, 0u, 0u, 0u});
  const u32 n = at<u32>(kFrameLinks);
  for (u32 k = 0; k < n && k < kFrameChainCapacity; ++k) AddPrim(ot, kFrameChain + 8 * k);
}

}  // extern "C"
