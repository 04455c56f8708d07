// The dialogue test module's entry: the text resources and message-window routines one by one,
// and a screen frame that draws windows through an ordering table as their owners do.
#include "dialogue/dialogue.h"
#include "dialogue_ids.h"
#include "hooks/hooks.h"
#include "runtime/types.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace dialogue_test;

namespace {

// Arguments come from 32-bit words at kArgs, not from qel_test's parameters: arg(2) is read at
// kArgs + 8. The caller has to write them before the call, since words from an earlier call stay
// there.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

// Lets one entry id reach nine getters: the first argument picks the routine and the second is
// passed to it. A getter number above 8 gives 0xFFFFFFFF.
u32 named_getter(u32 getter, u32 n) {
  switch (getter) {
    case 0:
      return text_get_accessory_name(n);
    case 1:
      return text_get_battle_message(n);
    case 2:
      return text_get_character_art_name(n);
    case 3:
      return text_get_item_name(n);
    case 4:
      return text_get_weapon_name(n);
    case 5:
      return text_get_gear_art_name(n);
    case 6:
      return text_get_gear_accessory_name(n);
    case 7:
      return text_get_gear_part_name(n);
    case 8:
      return text_get_gear_fuel_art_name(n);
  }
  return 0xFFFFFFFF;
}

// The environments have to be filled before they are put. The display is switched on last, once
// both are in place.
void start_screen(s32 width, s32 height) {
  SetDefDrawEnv(kDrawEnv, 0, width, height);
  SetDefDispEnv(kDispEnv, 0, width, height);
  PutDrawEnv(kDrawEnv);
  PutDispEnv(kDispEnv);
  SetDispMask(1);
  _sync();
}

// The screen cleared to black, then each window's frame in one entry, as a mode's frame does.
void draw_frames(u32 windows, u32 count, s32 buffer) {
  const DRAWENV& env = at<DRAWENV>(kDrawEnv);
  // ClearImage takes the rectangle by address, so the clip area is copied to a local.
  RECT area = env.clip;
  ClearImage(reinterpret_cast<u32>(&area), 0, 0, 0);
  // Reset once, before the loop, because all the windows share this entry; a reset inside the loop
  // would drop the windows already linked.
  at<u32>(kFrameOt) = 0x00FFFFFF;
  // `windows` is the address of an array of window addresses. Each window links at the head of the
  // list, so the last one is drawn first and the first one ends up on top.
  for (u32 k = 0; k < count; k++) window_draw_frame(at<u32>(windows + 4 * k), kFrameOt, buffer);
  DrawOTag(kFrameOt);
  _sync();
}

}  // namespace

// The test module's single export: the entry id picks a routine. Routines without a result return
// 0 and an unknown id returns 0xFFFFFFFF; the other three parameters are ignored.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapAlloc:
      return heap_alloc(arg(0), sarg(1));
    case kSetQuietFailures:
      return static_cast<u32>(heap_set_quiet_failures(sarg(0)));
    case kSetNextClass:
      // Only the low 16 bits of the argument word are used.
      heap_set_next_class(static_cast<u16>(arg(0)));
      return 0;
    case kUnpackLzss:
      text_unpack_lzss(arg(0), arg(1));
      return 0;
    case kUnpackLzssAlloc:
      return text_unpack_lzss_alloc(arg(0), sarg(1));
    case kRelocateOffsetTable:
      text_relocate_offset_table(arg(0));
      return 0;
    case kDecodeCodes:
      text_decode_codes(arg(0), arg(1), sarg(2));
      return 0;
    case kLoadPalette:
      text_load_palette(sarg(0), sarg(1));
      // The graphics work queued by the load is synchronised before the test gets control back.
      _sync();
      return 0;
    case kSystemResourceEntry:
      return text_get_system_resource_entry(arg(0), arg(1));
    case kNamedGetter:
      return named_getter(arg(0), arg(1));
    case kWindowOpen:
      // The window's address stays unsigned; the rest are signed, so a test can pass negative
      // values.
      window_open(arg(0), sarg(1), sarg(2), sarg(3), sarg(4), sarg(5), sarg(6));
      return 0;
    case kQueueMessage:
      window_queue_message(arg(0), arg(1));
      return 0;
    case kInsertText:
      window_insert_text(arg(0), arg(1));
      return 0;
    case kEndWait:
      window_end_wait(arg(0));
      return 0;
    case kGetWaitState:
      return window_get_wait_state(arg(0));
    case kHighlightLine:
      window_highlight_line(arg(0), arg(1));
      return 0;
    case kSetColor:
      window_set_color(arg(0), arg(1), arg(2), arg(3));
      return 0;
    case kReset:
      window_reset(arg(0));
      return 0;
    case kResetIfIdle:
      window_reset_if_idle(arg(0));
      return 0;
    case kReleaseQueueIfIdle:
      window_release_queue_if_idle(arg(0));
      return 0;
    case kClose:
      window_close(arg(0));
      return 0;
    case kDrawFrame:
      // Links the window into the caller's entry without resetting or drawing it: the caller has
      // to end the list beforehand, and kDrawFrames is the entry that sends one to the GPU.
      window_draw_frame(arg(0), arg(1), sarg(2));
      _sync();
      return 0;
    case kRevealText:
      window_reveal_text(arg(0));
      return 0;
    case kRenderTextLine:
      // The width is cut to a signed halfword, so 0x10009 would arrive as 9.
      return static_cast<u32>(
          window_render_text_line(arg(0), arg(1), static_cast<s16>(arg(2)), arg(3)));
    case kStartScreen:
      start_screen(sarg(0), sarg(1));
      return 0;
    case kDrawFrames:
      draw_frames(arg(0), arg(1), sarg(2));
      return 0;
  }
  return 0xFFFFFFFF;
}
