// The battle HUD test module's entries, each from the argument block.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/turn/turn.h"
#include "battle_hud_ids.h"
#include "dispatch/dispatchers.h"
#include "runtime/memory.h"
#include "system/gpu.h"
#include "tests/battle/shared/module/list_page_by_kind.h"

using namespace battle_hud_test;

namespace {

// Arguments are consecutive 32-bit words at kArgs, written by the host before the call. Nothing
// records how many were written, so an entry that reads more than its caller set gets whatever the
// memory held before.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
// The narrow readers keep only the low bits: an argument word of 0x1FF reaches a u8 parameter as
// 0xFF.
u8 barg(u32 i) { return static_cast<u8>(arg(i)); }
u16 harg(u32 i) { return static_cast<u16>(arg(i)); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

constexpr u32 kGrowLimit = 64;
// The two row addresses go to the indirect-call dispatchers, so the ByRow entries go through
// dispatch where their plain counterparts call directly.
constexpr u32 kInitPrimsRow = 0x80077454;
constexpr u32 kCommandNamesRow = 0x80076EA4;
// Ring tasks are told from the other live tasks by this value in the word at offset 8 of the task.
constexpr u32 kRingUpdateCode = 0x800BCFAC;

// What the task lists do for the rings in one frame: each update, then each draw.
void run_rings() {
  // The list is a count word followed by task addresses. The count is read once, so both passes
  // cover the same number of entries even if an update changes it.
  const u32 count = at<u32>(kLiveTasks);
  // All updates finish before the first draw: with two rings the order is update, update, draw,
  // draw.
  for (u32 pass = 0; pass < 2; ++pass) {
    // The capacity bound keeps a count larger than the list from reading past its end.
    for (u32 i = 0; i < count && i < kLiveTaskCapacity; ++i) {
      const u32 t = at<u32>(kLiveTasks + 4 + 4 * i);
      if (at<u32>(t + 8) != kRingUpdateCode) continue;
      if (pass == 0) {
        battle_slot_ring_update(t);
      } else {
        // The draw takes the address 28 bytes into the task, not the task itself; a host using
        // kRingDraw has to pass that address.
        battle_slot_ring_draw(t + 28);
      }
    }
  }
}

// A selector above 4 leaves the quad untouched.
void init_quad(u32 which, u32 quad) {
  switch (which) {
    case 0:
      battle_quad_init_full_additive(quad);
      return;
    case 1:
      battle_quad_init_full_subtractive(quad);
      return;
    case 2:
      battle_quad_init_full_window_blend(quad);
      return;
    case 3:
      battle_quad_init_half_subtractive(quad);
      return;
    case 4:
      battle_quad_init_semi_transparent(quad);
      return;
  }
}

// What the battle mode and its set-up build of the HUD before the loop, as their doubles: both
// buffers' draw modes on HUD image 0's texture page, with the texture window and the gauges'
// texture window, and the eight gauge-bar quads, textured and shaded, 128 on top and black below.
void build_hud_prims() {
  // The graphics record and the pointer at battle::kUi must be set up before this runs, since
  // image 0 is read from the one and the texture windows are addressed inside the other.
  BattleGraphics& g = battle::hud::graphics();
  const HudImage& image = g.images[0];
  const u16 page = GetTPage(image.texture_mode, 0, image.x, image.y);
  const u32 ui = at<u32>(battle::kUi);
  for (u32 b = 0; b < 2; ++b) {
    SetDrawMode(address_of(&g.hud_draw_mode[b]), 0, 0, page,
                ui + __builtin_offsetof(BattleUi, texture_window));
    SetDrawMode(address_of(&g.gauge_draw_mode[b]), 0, 0, page,
                ui + __builtin_offsetof(BattleUi, gauge_texture_window));
  }
  for (POLY_GT4& q : g.gauge_quads) {
    // This writes the primitive's length and code, so it has to precede SetShadeTex, which changes
    // a bit of that code.
    SetPolyGT4(address_of(&q));
    SetShadeTex(address_of(&q), 0);
    // Vertices 0 and 1 are the top pair. On a textured primitive 128 leaves the texel's brightness
    // as it is and 0 gives black, so the bar darkens downwards. Positions and texture coordinates
    // are not written here.
    q.r0 = q.g0 = q.b0 = q.r1 = q.g1 = q.b1 = 128;
    q.r2 = q.g2 = q.b2 = q.r3 = q.g3 = q.b3 = 0;
    q.tpage = page;
  }
}

}  // namespace

// The host selects a routine by id; the three u32 parameters after it are ignored, as arguments
// come from kArgs. Void routines report 0, the glyph builders and kSetActingSlot pass their result
// back, and an unknown id gives 0xFFFFFFFF, which is how the benchmark's 0xFFFF times an empty
// call.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kOpen:
      battle_window_open(barg(0), harg(1), harg(2), harg(3), harg(4), barg(5), barg(6));
      return 0;
    case kClose:
      battle_window_close(barg(0));
      return 0;
    case kPlace:
      battle_window_place(sarg(0), sarg(1), sarg(2), sarg(3), sarg(4));
      return 0;
    case kGrow:
      // The cap bounds the run whatever the host passes: 3 grows three times, 1000 only 64 times.
      for (u32 k = 0; k < arg(0) && k < kGrowLimit; ++k) battle_window_grow_opening();
      return 0;
    case kInitPrims:
      battle_window_init_prims(barg(0));
      return 0;
    case kInitPrimsByRow:
      qel_icall_void_i32_67cb7ab2(kInitPrimsRow, arg(0));
      return 0;
    case kInitEdgeQuads:
      battle_window_init_edge_quads(arg(0), sarg(1));
      return 0;
    case kQuadInit:
      init_quad(arg(0), arg(1));
      return 0;
    case kQuadPlace:
      battle_quad_place(arg(0), sarg(1), sarg(2), sarg(3), sarg(4), sarg(5), sarg(6));
      return 0;
    case kQuadPlaceTextRow:
      battle_quad_place_text_row(arg(0), sarg(1), sarg(2), sarg(3), sarg(4), sarg(5));
      return 0;
    case kBuildGlyph:
      return static_cast<u32>(battle_build_glyph(arg(0), arg(1), sarg(2), sarg(3)));
    case kBuildGlyphHalf:
      return static_cast<u32>(battle_build_glyph_half_scale(arg(0), arg(1), sarg(2), sarg(3)));
    case kDrawPass:
      // The ordering table entry is not reset here, so the host must do that before each pass,
      // unlike with kHudFrame.
      battle_draw_gauge_bars_and_windows();
      return 0;
    case kMessageInit:
      battle_message_init_quads(arg(0), sarg(1));
      return 0;
    case kShowWindow:
      battle_show_message_window(sarg(0));
      return 0;
    case kHideWindow:
      battle_hide_message_window(sarg(0));
      return 0;
    case kHideMessages:
      battle_hide_messages();
      return 0;
    case kRenderPending:
      battle_render_pending_message();
      return 0;
    case kShowPending:
      battle_show_pending_message();
      return 0;
    case kDrawMessages:
      battle_draw_messages();
      return 0;
    case kTextQuadPair:
      battle_init_text_quad_pair(arg(0), barg(1), barg(2));
      return 0;
    case kHudFrame: {
      const u32 entry = battle::area().ot + 4 * battle::kHudEntry;
      // The HUD entry is pointed back at entry 0, which empties its chain; with the table at
      // 0x8017E000 the word becomes 0x0017E000. Without this, repeated frames would link the same
      // primitives into a chain that already holds them.
      at<u32>(entry) = battle::area().ot & 0x00FFFFFF;
      battle_draw_messages();
      battle_draw_gauge_bars_and_windows();
      return 0;
    }
    case kHudPrims:
      build_hud_prims();
      return 0;
    case kMessageFrame:
      battle_build_message_frame(sarg(0), sarg(1), sarg(2), sarg(3));
      return 0;
    case kAllocListPage:
      battle_alloc_list_page_block();
      return 0;
    case kReleaseListPage:
      battle_release_list_page_block();
      return 0;
    case kListPageFrame: {
      const u32 entry = battle::area().ot + 4 * battle::kHudEntry;
      // Same reset as in kHudFrame, needed because the benchmark calls this entry repeatedly
      // without clearing the chain itself.
      at<u32>(entry) = battle::area().ot & 0x00FFFFFF;
      draw_list_page_by_kind();
      return 0;
    }
    case kAnimateCursor:
      battle_animate_cursor_glyph(sarg(0), sarg(1), arg(2), arg(3));
      return 0;
    case kCommandNames:
      battle_upload_command_name_images();
      return 0;
    case kCommandNamesByRow:
      qel_icall_void__aa9e61f5(kCommandNamesRow);
      return 0;
    case kHideCommandWindows:
      battle_hide_command_windows(arg(0));
      return 0;
    case kGearMenuHide:
      battle_gear_menu_hide_windows(arg(0));
      return 0;
    case kSetActingSlot:
      return qel_adapt_battle_menu_set_acting_slot(arg(0));
    case kShowArrows:
      battle_show_direction_arrows();
      return 0;
    case kHideArrows:
      battle_hide_direction_arrows();
      return 0;
    case kHighlight:
      battle_highlight_slots(harg(0));
      return 0;
    case kPulseUpdate:
      battle_slot_pulse_update(arg(0));
      return 0;
    case kPulseDestroy:
      battle_slot_pulse_destroy();
      return 0;
    case kRingUpdate:
      battle_slot_ring_update(arg(0));
      return 0;
    case kRingDraw:
      battle_slot_ring_draw(arg(0));
      return 0;
    case kRingsFrame:
      run_rings();
      return 0;
  }
  return 0xFFFFFFFF;
}
