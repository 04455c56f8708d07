// The yes/no question of an open notice: whole menu frames until circle answers or cross
// cancels, left marking Yes and right No; inside a command any change of a card's status ends it
// as a cancel. Mode 0 is the timed wait without marks.
#include "menu/menu.h"
#include "runtime/runtime.h"

namespace {

using namespace menu;

constexpr u32 kYesMark = 2, kNoMark = 3;
constexpr u8 kHoldInsideCommand = 2;
constexpr s32 kWaitFrames = 180;

MenuMarkers& markers() { return folded<MenuMarkers>(state().marker_block); }
void set_marks(u8 yes, u8 no) {
  markers().marker_shown[kYesMark] = yes;
  markers().marker_shown[kNoMark] = no;
}

s32 port_status(u32 port) { return folded<s32>(state().card_state + card::kPortStatus + 4 * port); }
u8& card_hold() { return folded<u8>(state().card_state + card::kPollMode); }

// A port whose status left its snapshot is listed again, and the question is cancelled.
void watch_cards(const s32 (&snapshot)[2]) {
  for (u32 port = 0; port < 2; port++) {
    if (port_status(port) != snapshot[port]) {
      folded<u8>(state().card_state + card::kPortListed + port) = 0;
      state().input_event = kActionCross;
      at<u8>(kCardChanged) = 1;
    }
  }
}

// One event of the question; true when it ends the question.
bool act(u8 event, u8& answer) {
  switch (event) {
    case kActionRight:
      set_marks(0, 1);
      answer = 0;
      return false;
    case kActionLeft:
      set_marks(1, 0);
      answer = 1;
      return false;
    case kActionCircle:
      return true;
    case kActionCross:
      at<u8>(kYesNoCancelled) = 1;
      answer = 0;
      return true;
    default:
      return false;
  }
}

void ask(const s32 (&snapshot)[2], u8& answer) {
  const bool watching = at<u8>(kInsideCommand) != 0;
  for (;;) {
    menu_run_frame();
    if (watching) watch_cards(snapshot);
    if (act(state().input_event, answer)) return;
    qel_loop_poll();
  }
}

// Runs at most 179 frames; any event but none ends the wait after its frame.
void wait_timed(u8& answer) {
  s32 timer = kWaitFrames;
  for (;;) {
    set_marks(0, 0);
    if (state().input_event != kActionNone) return;
    timer -= 1;
    if (timer <= 0) return;
    menu_run_frame();
    if (act(state().input_event, answer)) return;
    qel_loop_poll();
  }
}

}  // namespace

extern "C" {

u8 menu_ask_yes_no(s32 mode) {
  const s32 snapshot[2] = {port_status(0), port_status(1)};
  if (at<u8>(kInsideCommand) != 0) card_hold() = kHoldInsideCommand;
  at<u8>(kYesNoCancelled) = 0;
  u8 answer = 0;
  if (mode != 0) {
    ask(snapshot, answer);
  } else {
    wait_timed(answer);
  }
  set_marks(0, 0);
  card_hold() = 0;
  return answer;
}

}  // extern "C"
