// The kernel test module's stand-ins for boot, the mode loop and the dispatch: they log what
// reaches them and play the few scenarios the tests drive.
#include "dispatch/dispatchers.h"
#include "kernel_log.h"
#include "mode/mode.h"
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/not_yet_built.h"
#include "system/console.h"
#include "system/system.h"

using namespace kernel_test;

namespace {

void log_call(u32 number, u32 address, u32 argument) {
  log(kTagCallback | number);
  log(address);
  log(argument);
  log(qel_in_interrupt());
}

// What the arena's resume and yield do around the import (their own subsystem builds them).
void resume_coroutine(u32 record) {
  const bool fresh = qel_arena_task() != record;
  qel_arena_task() = record;
  qel_task_switch(1, fresh ? cells::kFiberOneStackTop : 0);
  qel_current_task() = 0;
}

void yield_coroutine() {
  qel_task_switch(0, 0);
  qel_current_task() = 1;
}

// Fiber 0's side: start the coroutine, wait a frame, resume it twice.
void arena_scenario() {
  at<u32>(kArenaRecord + 124) = kCoroutineEntry;
  at<u32>(kArenaRecord + 16) = 0x77;
  log(kTagFiberZero | 1);
  resume_coroutine(kArenaRecord);
  log(kTagFiberZero | 2);
  qel_yield(1);
  log(kTagFiberZero | 3);
  resume_coroutine(kArenaRecord);
  log(kTagFiberZero | 4);
  resume_coroutine(kArenaRecord);
  log(kTagFiberZero | 5);
  qel_yield(1);
}

// Fiber 1's side: wait a frame inside the coroutine, then hand back twice.
void coroutine(u32 argument) {
  log(kTagCoroutine | 1);
  log(argument);
  qel_yield(1);
  log(kTagCoroutine | 2);
  yield_coroutine();
  log(kTagCoroutine | 3);
  yield_coroutine();
  log(kTagCoroutine | 4);
  for (;;) yield_coroutine();
}

bool recording(u32 address) {
  return address >= kRecordingCallbacks && address < kRecordingCallbacksEnd && address % 4 == 0;
}

[[noreturn]] void unmapped(u32 address, u32 number) {
  qel_bad_call(address, number);
  __builtin_trap();
}

void answer(u32 number, u32 address, u32 argument) {
  if (recording(address)) {
    log_call(number, address, argument);
    return;
  }
  if (address == kYieldingCallback) {
    log_call(number, address, 1);
    qel_yield(3);
    log_call(number, address, 2);
    return;
  }
  if (address == kUnmaskingCallback) {
    log_call(number, address, 0);
    SetIntrMask(at<u32>(kUnmaskTo));
    return;
  }
  unmapped(address, number);
}

}  // namespace

extern "C" {

void boot_sequence() {
  log(kTagBoot);
  qel_missing(kBootMissingCode);
}

void mode_dispatch(s32 code) {
  log(kTagModeDispatch);
  log(static_cast<u32>(code));
  log(qel_mode_notify());
  if (code == static_cast<s32>(kScenarioReturn)) return;
  if (code == static_cast<s32>(kScenarioArena)) {
    arena_scenario();
    return;
  }
  // As the fatal error path ends.
  qel_restart(1, static_cast<u32>(code));
}

void qel_spu_transfer_done() { log(kTagSpuTransferDone); }

void console_set_external_block(u32 block) {
  log(kTagExternalBlock);
  log(block);
}

// The kernel's tests carry their own dispatchers, and with them the digests' set-up.
void qel_dispatch_digests_init() {}

void qel_icall_i32__6bba4b70(u32 address) { answer(0u, address, 0); }
void qel_icall_void__aa9e61f5(u32 address) { answer(9u, address, 0); }
void qel_icall_void_i32_67cb7ab2(u32 address, u32 a) {
  if (address == kCoroutineEntry) {
    coroutine(a);
    return;
  }
  answer(10u, address, a);
}

}  // extern "C"
