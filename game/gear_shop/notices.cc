// The gear shop's notice: panel 4 grown open with three text lines (the fourth label is made and
// freed but never rendered), a laid-out total shown with it, and closed at once; the answer loop
// with its timed form; the question after an optional plain notice; the total's digits.
#include "gear_shop/gear_shop.h"
#include "item_shop/item_shop.h"
#include "menu/screens/gear_shop.h"
#include "runtime/runtime.h"

namespace {

using namespace menu;
using namespace menu::screens;

constexpr u32 kNoticeLines = 3;
constexpr u8 kTimedFrames = 60;  // tested before each frame: at most 59 run
constexpr s32 kNoSecondNotice = 255;
constexpr s32 kYes = 1, kNo = 0;
constexpr s32 kTotalX = 107, kTotalY = 84, kLowerTotalX = 83, kLowerTotalY = 100;

MenuMarkers& markers() { return folded<MenuMarkers>(state().marker_block); }
void set_marks(u8 yes, u8 no) {
  markers().marker_shown[2] = yes;
  markers().marker_shown[3] = no;
}

}  // namespace

extern "C" {

void gear_shop_notice_open(s32 first_label) {
  open_shop_notice<gear_shop_run_frame>(first_label, kGearShopNoticeWidth, kNoticeLines);
}

void gear_shop_notice_close() { close_shop_notice<gear_shop_run_frame>(); }

s32 gear_shop_ask_yes_no(s32 wait, s32 choice) {
  MenuState& s = state();
  s32 answer = kNo;
  for (u8 countdown = kTimedFrames;;) {
    if (wait == 0) {
      set_marks(0, 0);
      if (s.input_event != kActionNone) break;
      countdown = static_cast<u8>(countdown - 1);
      if (countdown == 0) break;
    }
    gear_shop_run_frame();
    const u8 code = s.input_event;
    if (code == kActionRight && choice != 0) {
      answer = kNo;
      set_marks(0, 1);
    } else if (code == kActionLeft && choice != 0) {
      answer = kYes;
      set_marks(1, 0);
    } else if (code == kActionCircle) {
      name_entry_play_sound(kSoundConfirm);
      break;
    } else if (code == kActionCross) {
      answer = kNo;
      break;
    }
    qel_loop_poll();
  }
  set_marks(0, 0);
  return answer;
}

s32 gear_shop_notice_ask_yes_no(s32 first, s32 second, s32 wait) {
  gear_shop_notice_open(first);
  if (second != kNoSecondNotice) {
    set_marks(0, 0);
    gear_shop_ask_yes_no(wait, 0);
    gear_shop_notice_close();
    markers().marker_shown[3] = 1;
    gear_shop_notice_open(second);
  }
  markers().marker_shown[3] = 1;
  const s32 answer = gear_shop_ask_yes_no(wait, 1);
  gear_shop_notice_close();
  return answer;
}

void gear_shop_layout_notice_total(u32 amount, s32 lower) {
  GearShopDetails& g = gear_details();
  ShopDetails& d = shop_details();
  lay_out_amount(amount, lower != 0 ? kLowerTotalX : kTotalX, lower != 0 ? kLowerTotalY : kTotalY,
                 g.notice_total_digits, d.notice_total_count, d.notice_total_buffer);
  flags().notice_total_state = kNoticeTotalLaidOut;
}

}  // extern "C"
