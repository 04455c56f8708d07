// The field dialogue test module's entry: the CD library's boot steps under the CD suite's
// numbers, and the dialogue's routines one by one, a script command as one step of the
// interpreter, and field frames: the script pass, the expired windows closed and the windows
// drawn into one ordering-table entry, as the field frame runs them.
#include "dialogue/field_dialogue.h"
#include "dispatch/dispatchers.h"
#include "field/script/script.h"
#include "field/view/view.h"
#include "field_dialogue_ids.h"
#include "runtime/memory.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace field_dialogue_test;

void field_dialogue_test_map_load();

namespace {

u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

void start_screen() {
  SetDefDrawEnv(kDrawEnv, 0, 320, 240);
  SetDefDispEnv(kDispEnv, 0, 320, 240);
  PutDrawEnv(kDrawEnv);
  PutDispEnv(kDispEnv);
  SetDispMask(1);
  _sync();
}

void dialogue_frame(s32 buffer) {
  at<s32>(field_dialogue::kDrawBufferIndex) = buffer;
  at<u32>(kFrameOt) = 0x00FFFFFF;
  field_dialogue_close_expired_windows();
  field_dialogue_draw_windows(kFrameOt, buffer);
}

// The screen cleared, the script pass, the dialogue, and the entry drawn.
void field_frame(s32 buffer) {
  const DRAWENV& env = at<DRAWENV>(kDrawEnv);
  RECT area = env.clip;
  ClearImage(reinterpret_cast<u32>(&area), 0, 0, 0);
  field_event_run_all_actors();
  dialogue_frame(buffer);
  DrawOTag(kFrameOt);
  _sync();
}

// The screen cleared to r | g << 8 | b << 16, the dialogue's frame, the entry drawn.
void screen_frame(s32 buffer, u32 colour) {
  const DRAWENV& env = at<DRAWENV>(kDrawEnv);
  RECT area = env.clip;
  ClearImage(reinterpret_cast<u32>(&area), colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF);
  dialogue_frame(buffer);
  DrawOTag(kFrameOt);
  _sync();
}

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kInitDigests:
      qel_dispatch_digests_init();
      return 0;
    case kDrawWindows:
      field_dialogue_draw_windows(arg(0), sarg(1));
      return 0;
    case kDrawFrame:
      field_dialogue_draw_frame(arg(0), sarg(1), sarg(2));
      return 0;
    case kUpdateChoice:
      field_dialogue_update_choice(sarg(0));
      return 0;
    case kCloseWindow:
      field_dialogue_close_window(sarg(0));
      return 0;
    case kCloseAllWindows:
      field_dialogue_close_all_windows();
      return 0;
    case kCloseExpiredWindows:
      field_dialogue_close_expired_windows();
      return 0;
    case kResetPortraitSlots:
      field_dialogue_reset_portrait_slots();
      return 0;
    case kIsPortraitShown:
      return static_cast<u32>(field_dialogue_is_portrait_shown(arg(0)));
    case kBrightenTextStrip:
      field_brighten_text_strip();
      return 0;
    case kFindOwnWindow:
      return static_cast<u32>(field_event_find_own_window(arg(0)));
    case kOpenMessageWindow:
      return field_event_open_message_window(arg(0), arg(1));
    case kStep:
      qel_icall_void__aa9e61f5(at<u32>(field::kPrimaryHandlers +
                                       4 * field_script::code_byte(field_script::current().pc)));
      return 0;
    case kFieldFrame:
      field_frame(sarg(0));
      return 0;
    case kDialogueFrame:
      dialogue_frame(sarg(0));
      return 0;
    case kScreenFrame:
      screen_frame(sarg(0), arg(1));
      return 0;
    case kStartScreen:
      start_screen();
      return 0;
    case kMapLoad:
      field_dialogue_test_map_load();
      return 0;
    case kWindowOpen:
      window_open(arg(0), sarg(1), sarg(2), sarg(3), sarg(4), sarg(5), sarg(6));
      return 0;
    case kScreenPoint:
      field_descriptor_get_screen_point(sarg(0), kArguments, kArguments + 4);
      return 0;
    case kLoadImage:
      LoadImage(arg(0), arg(1));
      _sync();
      return 0;
  }
  return 0xFFFFFFFF;
}
