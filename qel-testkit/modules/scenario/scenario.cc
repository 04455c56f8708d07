// A small game with the shape of the game's mode loop, for the scenario commands: the boot
// picks the movie mode and dispatches through the host; every mode runs a frame loop that ends
// at the vertical blank and leaves by a restart of kind 1 into the mode loop, which reports and
// enters mode_next_mode. The kernel menu raises its running flag and leaves when it is cleared;
// the field enters the map of game_data and leaves when asked to from its own loop.
#include "runtime/imports.h"
#include "scenario_cells.h"

namespace {

using namespace scenario_cells;

constexpr u32 kCurrentTask = 0x10000FCC;

s32& next_mode() { return at<s32>(kNextMode); }

// One frame of a mode's loop.
void frame() {
  if (at<u32>(kTrap) != 0) __builtin_trap();
  qel_yield(1);
}

void dispatch() {
  qel_restart(1, 0);
  __builtin_trap();
}

void kernel_menu() {
  at<s32>(kKernelMenuRunning) = 1;
  while (at<s32>(kKernelMenuRunning) != 0) frame();
}

void field() {
  at<s32>(kFieldMapId) = at<u16>(kGameData);
  at<u32>(kEntrySeen) = at<u16>(kGameData + 6);
  at<u8>(kFieldMenuRequest) = kMenuClosed;
  at<s32>(kFieldExitNotRequested) = 1;
  // The field counts as entered once its first frame has run.
  frame();
  at<s32>(kFieldEnteredOnce) = 1;
  while (at<s32>(kFieldExitNotRequested) != 0) frame();
  next_mode() = at<s32>(kFieldExitMode);
}

void movie() {
  at<u8>(kMovieRequestKind) = 1;
  for (;;) frame();
}

void run_mode(u32 mode) {
  switch (mode) {
    case kKernelMenu:
      kernel_menu();
      return;
    case kField:
      field();
      return;
    case kMovie:
      movie();
      return;
  }
  for (;;) frame();
}

}  // namespace

extern "C" {

__attribute__((export_name("qel_run"))) void qel_run(u32 kind, u32 argument) {
  at<u8>(kCurrentTask) = 0;
  at<u32>(kStarts) = at<u32>(kStarts) + 1;
  at<u32>(kLastStart) = (kind << 16) | (argument & 0xFFFF);
  if (kind != 1) {
    next_mode() = kMovie;
    at<u8>(kMovieRequestKind) = 0;
    frame();
    dispatch();
  }
  const u32 mode = static_cast<u32>(next_mode());
  qel_mode(mode);
  run_mode(mode);
  dispatch();
}

__attribute__((export_name("qel_task_run"))) void qel_task_run() {
  for (;;) qel_yield(1);
}

__attribute__((export_name("qel_interrupt"))) void qel_interrupt(u32, u32) {}

__attribute__((export_name("qel_call"))) void qel_call(u32) {}

}  // extern "C"
