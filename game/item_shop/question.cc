// The item shop's yes/no question on its notice: the answer starts at no (marker 3), left
// marks yes (marker 2) and right no, circle confirms with sound 2, cross answers no; the notice
// closes again before the answer returns. Only the label number's low 8 bits count.
#include "menu/screens/shop.h"

namespace menu::screens {
namespace {
constexpr u32 kYesMark = 2, kNoMark = 3;

MenuMarkers& markers() { return folded<MenuMarkers>(state().marker_block); }

void mark(bool yes) {
  markers().marker_shown[kYesMark] = yes ? 1 : 0;
  markers().marker_shown[kNoMark] = yes ? 0 : 1;
}
}  // namespace
}  // namespace menu::screens

extern "C" {

s32 item_shop_notice_ask_yes_no(s32 label) {
  using namespace menu;
  using namespace menu::screens;
  item_shop_notice_open(label & 0xFF);
  markers().marker_shown[kNoMark] = 1;
  bool yes = false;
  for (bool asking = true; asking;) {
    item_shop_run_frame();
    switch (state().input_event) {
      case kActionRight:
        yes = false, mark(false);
        break;
      case kActionLeft:
        yes = true, mark(true);
        break;
      case kActionCircle:
        name_entry_play_sound(kSoundConfirm);
        asking = false;
        break;
      case kActionCross:
        yes = false;
        asking = false;
        break;
      default:
        break;
    }
  }
  markers().marker_shown[kYesMark] = 0;
  markers().marker_shown[kNoMark] = 0;
  item_shop_notice_close();
  return yes ? 1 : 0;
}

}  // extern "C"
