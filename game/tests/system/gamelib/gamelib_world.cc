// The gamelib test module's stand-ins: the dispatchers with the game's default task routines,
// the pad's vertical-blank callback and test routines, and the few kernel neighbours the heap and
// interrupts reach.
#include "dispatch/dispatchers.h"
#include "gamelib_entries.h"
#include "mode/mode.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "system/pad.h"
#include "system/system.h"
#include "system/task.h"

using namespace gamelib_test;

namespace {

// The count goes on rising after the log is full, so an overflow can be seen while no word is
// written past the buffer.
void log(u32 word) {
  const u32 n = at<u32>(kLogCount);
  if (n < kLogCapacity) at<u32>(kLog + 4 * n) = word;
  at<u32>(kLogCount) = n + 1;
}

void log_call(u32 address, u32 argument) {
  log(address);
  log(argument);
}

// The trap keeps the noreturn promise should qel_bad_call come back.
[[noreturn]] void unmapped(u32 address, u32 number) {
  qel_bad_call(address, number);
  __builtin_trap();
}

bool recording(u32 address) {
  return address >= kRecording && address < kRecordingEnd && address % 4 == 0;
}

// What battle_object_follower_destroy does to a two-node task.
void follower_destroy(u32 main_node) {
  // Both nodes share one block, so both must be off their lists before it is freed.
  task_unlink_draw_node(main_node + task::kDrawNodeOffset);
  task_unlink_main_node(main_node);
  heap_free(main_node);
}

// The call is logged before the routine runs, so the entry is there even if the routine yields or
// frees the task.
void task_routine(u32 address, u32 t) {
  log_call(address, t);
  switch (address) {
    case task::kUnlinkMainNode:
      task_unlink_main_node(t);
      return;
    case task::kUnlinkDrawNode:
      task_unlink_draw_node(t);
      return;
    case task::kDestroyMainTask:
      task_destroy_main_task(t);
      return;
    case task::kDestroyDrawTask:
      task_destroy_draw_task(t);
      return;
    case task::kObjectFollowerDestroy:
      follower_destroy(t);
      return;
    case kUnlinkTarget:
      task_unlink_main_node(folded<u32>(t + 28));
      return;
    case kCascadeTarget:
      task_destroy_owned_by(folded<u32>(t + 28));
      return;
    case kYielding:
      qel_yield(1);
      // This second, tagged entry proves that execution went on after the yield.
      log_call(address | kTagResumed, t);
      return;
    case kStubborn:
      return;
    default:
      // A recording routine is done once logged; other addresses end as a bad call.
      if (!recording(address)) unmapped(address, 11u);
  }
}

}  // namespace

extern "C" {

void mode_dispatch(s32 code) {
  log(kTagModeDispatch);
  log(static_cast<u32>(code));
  qel_restart(1, static_cast<u32>(code));
}

void console_set_external_block(u32) {}
void qel_spu_transfer_done() {}

void qel_icall_i32__6bba4b70(u32 address) { unmapped(address, 0u); }
void qel_icall_void__aa9e61f5(u32 address) {
  // The pad's callback runs for real and leaves no log entry of its own here.
  if (address == pad::kVblankCallbackAddress) {
    pad_vblank_callback();
    return;
  }
  if (!recording(address)) unmapped(address, 9u);
  // The argument 0 keeps entries two words long, as for task routines.
  log_call(address, 0);
}
void qel_icall_void_i32_67cb7ab2(u32 address, u32) { unmapped(address, 10u); }
void qel_icall_void_i32_6a4c9609(u32 address, u32 a) { task_routine(address, a); }

}  // extern "C"
