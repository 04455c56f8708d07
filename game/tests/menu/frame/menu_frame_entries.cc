// The menu frame test module's entries: the frame loop, the play-time window, notices, the
// question, the windows and their list drawers and the disc prompt, each from the argument
// block; the pad queue and the menu mode's display set-up; the widget entries for the rest.
#include "menu_frame_entries.h"

#include "item_shop/item_shop.h"
#include "menu/menu.h"
#include "menu_frame_dispatch.h"
#include "menu_frame_world.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "tests/menu/widgets/menu_widgets_dispatch.h"

using namespace menu_frame_test;

namespace {

u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

}  // namespace

u32 menu_frame_test::dispatch(u32 entry) {
  switch (entry) {
    case kRunFrame:
      menu_run_frame();
      return 0;
    case kSplitPlayTime:
      menu_split_play_time(arg(0));
      return 0;
    case kLayOutPlayTime:
      menu_play_time_window_layout_digits();
      return 0;
    case kNoticeOpen:
      menu_notice_open(sarg(0));
      return 0;
    case kNoticeClose:
      menu_notice_close();
      return 0;
    case kNoticeAskYesNo:
      return static_cast<u32>(menu_notice_ask_yes_no(sarg(0), sarg(1), sarg(2)));
    case kAskYesNo:
      return menu_ask_yes_no(sarg(0));
    case kCommandWindowOpen:
      menu_command_window_open(sarg(0), arg(1));
      return 0;
    case kCommandWindowSetCursor:
      menu_command_window_set_cursor(sarg(0), sarg(1), arg(2));
      return 0;
    case kChoiceWindowOpen:
      menu_choice_window_open(sarg(0));
      return 0;
    case kChoiceWindowSetCursor:
      menu_choice_window_set_cursor(sarg(0));
      return 0;
    case kDrawScreenImages:
      item_shop_draw_screen_images();
      return 0;
    case kDrawSpriteLists:
      item_shop_draw_sprite_lists();
      return 0;
    case kAskForDisc:
      menu_cd_ask_for_disc(sarg(0));
      return 0;
    case kQueuePad:
      queue_pad_state(static_cast<u16>(arg(0)), static_cast<u16>(arg(1)));
      return 0;
    case kSetUpDisplay:
      set_up_display();
      return 0;
  }
  return menu_widgets_test::dispatch(entry);
}
