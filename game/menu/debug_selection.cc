// The menu mode's debug selection: on the debug console the tester steps through the screens
// (left, right) and the screen's parameter (down, up) and confirms with circle; select shows
// the heap report, whose first block L1 and L2 move.
#include "menu/menu.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "system/console.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/system.h"

namespace {

using namespace menu;

// Screens 0 to 3 take a name number: a character 0 to 10, or a gear, 11 on.
constexpr s32 kLastName = 30;
constexpr s32 kFirstGearName = 11;
constexpr s32 kNoShop = 255;
constexpr s32 kOtEntries = 16;
constexpr s32 kReportGrouping = 3;
constexpr s32 kReportRows = 15;
constexpr s32 kReportColumns = 32940;

MenuDisplayBuffer& current() { return folded<MenuDisplayBuffer>(state().draw_buffer); }

using Selection = DebugSelection;

bool is_shop(s32 screen) { return screen == kItemShop || screen == kGearShop; }

void print(const Selection& s) {
  const u32 menu_line[2] = {static_cast<u32>(s.screen),
                            at<u32>(kStateScreenNames + 4 * static_cast<u32>(s.screen))};
  console_printf(address_of("\n\n     Menu=(%d)%s\n"), address_of(menu_line));
  u32 value = static_cast<u32>(s.parameter);
  const char* format = "\n\n     Chr =(%d)\n";
  if (s.screen == kMainMenuDisc) {
    format = "\n\n     CdNo =(%d)\n";
  } else if (is_shop(s.screen)) {
    format = "\n\n     ShopNo =(%d)\n";
  } else if (s.parameter >= kFirstGearName) {
    format = "\n\n     Robo =(%d)\n";
    value = static_cast<u32>(s.parameter - kFirstGearName);
  }
  console_printf(address_of(format), address_of(&value));
}

void parameter_down(Selection& s) {
  s.parameter -= 1;
  if (s.parameter >= 0) return;
  if (s.screen == kMainMenuDisc) {
    s.parameter = 0;
  } else {
    s.parameter = is_shop(s.screen) ? kNoShop : kLastName;
  }
}

// Shop numbers have no bound here; only their low byte is kept at the end.
void parameter_up(Selection& s) {
  if (s.screen == kMainMenuDisc) {
    s.parameter = s.parameter == 0 ? 1 : 0;
  } else if (is_shop(s.screen)) {
    s.parameter += 1;
  } else {
    s.parameter = s.parameter >= kLastName ? 0 : s.parameter + 1;
  }
}

// The command the previous frame read; true once the selection is confirmed.
bool apply(u8 command, Selection& s) {
  switch (command) {
    case kActionRight:
      s.screen = s.screen >= static_cast<s32>(kLastScreen) ? 0 : s.screen + 1;
      s.parameter = 0;
      break;
    case kActionLeft:
      s.screen = s.screen <= 0 ? static_cast<s32>(kLastScreen) : s.screen - 1;
      s.parameter = 0;
      break;
    case kActionDown:
      parameter_down(s);
      break;
    case kActionUp:
      parameter_up(s);
      break;
    case kActionCircle:
      return true;
    default:
      break;
  }
  return false;
}

// The command of one pad state, or nothing for a state without any of the buttons.
bool command_of(u16 repeated, u8& command) {
  MenuState& st = state();
  struct Button {
    u16 bit;
    u8 command;
  };
  static constexpr Button kDirect[] = {{kPadRight, kActionRight},
                                       {kPadDown, kActionDown},
                                       {kPadLeft, kActionLeft},
                                       {kPadUp, kActionUp},
                                       {kPadCircle, kActionCircle}};
  for (const Button& b : kDirect) {
    if (repeated & b.bit) {
      command = b.command;
      return true;
    }
  }
  if (repeated & kPadSelect) {
    st.heap_report_shown = st.heap_report_shown == 0 ? 1 : 0;
    command = kActionSelect;
    return true;
  }
  if (repeated & kPadL1) {
    if (st.heap_report_page > 0) st.heap_report_page -= 1;
    command = kActionNone;
    return true;
  }
  if (repeated & kPadL2) {
    st.heap_report_page += 1;
    command = kActionNone;
    return true;
  }
  return false;
}

u8 read_pad() {
  if (at<s32>(pad::kQueueOverflowed) != 0) {
    pad_clear_queue();
    return kActionNone;
  }
  u8 command = kActionNone;
  bool first = true;
  while (pad_dequeue_state() != 0) {
    if (!first) qel_loop_poll();
    first = false;
    if (command_of(at<u16>(pad::kPort0Repeated), command)) break;
  }
  return command;
}

void draw() {
  const MenuState& s = state();
  if (folded<s32>(at<u32>(mode::kDiscModePointer)) != mode::kDiscModeSilent) {
    if (s.heap_report_shown != 0) {
      heap_print_report(kReportGrouping, s.heap_report_page, kReportRows, kReportColumns);
    }
    console_flush(address_of(current().ot));
  }
  _sync();
  VSync(0);
  PutDrawEnv(address_of(&current().draw));
  PutDispEnv(address_of(&current().disp));
  DrawOTag(address_of(&current().ot[kOtEntries - 1]));
  qel_loop_poll();
}

void finish(const Selection& s) {
  MenuState& st = state();
  screen() = static_cast<u8>(s.screen);
  screen_parameter() = static_cast<u8>(s.parameter);
  st.draw_buffers[0].draw.isbg = 0;
  st.draw_buffers[1].draw.isbg = 0;
  SetDispMask(0);
  st.draw_buffer = address_of(&st.draw_buffers[1]);
  SetDispMask(1);
}

}  // namespace

namespace menu {

// The frame of a confirmation is completed before the selection ends.
bool run_debug_selection_frame(DebugSelection& s) {
  print(s);
  const bool confirmed = apply(state().input_event, s);
  state().input_event = read_pad();
  frames::flip();
  draw();
  return confirmed;
}

void run_debug_selection() {
  DebugSelection s{0, 0};
  while (!run_debug_selection_frame(s)) {
  }
  finish(s);
}

}  // namespace menu
