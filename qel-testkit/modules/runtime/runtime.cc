// A small game for the runtime's own tests and benchmark: it waits for the vertical blank like
// the game's main loop does, with scenarios picked by a RAM cell that the host sets before the
// first frame, and counts what its interrupt handler sees.
#include "runtime/imports.h"

namespace {

constexpr u32 kCurrentTask = 0x10000FCC;
constexpr u32 kFiberOneStackTop = 0x100C0FF0;

// Cells the host reads and writes.
constexpr u32 kScenario = 0x80000000;
constexpr u32 kLoops = 0x80000004;        // passes of the main loop
constexpr u32 kVblanks = 0x80000008;      // vertical-blank interrupts seen
constexpr u32 kSoundTicks = 0x8000000C;   // root counter 2 interrupts seen
constexpr u32 kStarts = 0x80000010;       // entries of qel_run
constexpr u32 kLastStart = 0x80000014;    // (kind << 16) | argument of the last entry
constexpr u32 kTaskLoops = 0x80000018;    // passes of the arena task
constexpr u32 kCounterSeen = 0x8000001C;  // counter 2 read in the last sound tick
constexpr u32 kPadBuffer = 0x80000100;
constexpr u32 kPadLength = 34;

enum Scenario : u32 {
  kWait = 0,
  kSoundTick = 1,
  kRestart = 2,
  kArena = 3,
  kMissing = 4,
  kPads = 5,
};

void wait_forever() {
  for (;;) {
    qel_yield(1);
    at<u32>(kLoops) = at<u32>(kLoops) + 1;
  }
}

void arena_loop() {
  u32 stack_top = kFiberOneStackTop;
  for (;;) {
    qel_task_switch(1, stack_top);
    at<u8>(kCurrentTask) = 0;
    stack_top = 0;
    qel_yield(1);
    at<u32>(kLoops) = at<u32>(kLoops) + 1;
  }
}

}  // namespace

extern "C" {

__attribute__((export_name("qel_run"))) void qel_run(u32 kind, u32 argument) {
  at<u8>(kCurrentTask) = 0;
  at<u32>(kStarts) = at<u32>(kStarts) + 1;
  at<u32>(kLastStart) = (kind << 16) | (argument & 0xFFFF);
  switch (at<u32>(kScenario)) {
    case kSoundTick:
      qel_rcnt_set(2, 17640, 0x1000);
      qel_rcnt_start(2);
      break;
    case kRestart:
      if (kind != 1) qel_restart(1, 77);
      break;
    case kArena:
      arena_loop();
    case kMissing:
      qel_missing(5);
      break;
  }
  wait_forever();
}

__attribute__((export_name("qel_task_run"))) void qel_task_run() {
  at<u8>(kCurrentTask) = 1;
  for (;;) {
    at<u32>(kTaskLoops) = at<u32>(kTaskLoops) + 1;
    qel_task_switch(0, 0);
    at<u8>(kCurrentTask) = 1;
  }
}

__attribute__((export_name("qel_interrupt"))) void qel_interrupt(u32 kind, u32) {
  if (kind == 0) {
    at<u32>(kVblanks) = at<u32>(kVblanks) + 1;
    if (at<u32>(kScenario) == kPads) {
      qel_pad_read(0, kPadBuffer, kPadLength);
      qel_pad_read(1, kPadBuffer + kPadLength, kPadLength);
    }
  }
  if (kind == 6) {
    at<u32>(kSoundTicks) = at<u32>(kSoundTicks) + 1;
    at<u32>(kCounterSeen) = qel_rcnt_read(2);
  }
}

__attribute__((export_name("qel_call"))) void qel_call(u32) {}

}  // extern "C"
