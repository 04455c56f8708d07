// The sound test module's doubles: the dispatchers interrupt delivery and the driver reach, with
// the tick's handler counting its runs and the completion routines and hooks logging what they
// see; and the kernel's other entries.
#include "dispatch/dispatchers.h"
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sound_entries.h"
#include "sound_test_support.h"

using namespace sound_test;

namespace {

[[noreturn]] void unmapped(u32 address, u32 number) {
  qel_bad_call(address, number);
  __builtin_trap();
}

void log_queue_state(u32 tag) {
  log(tag);
  log(at<u16>(sound_driver::kFlags));
  log(at<u16>(sound_driver::kTransferRingReadIndex));
  log(at<u16>(sound_driver::kTransferRingWriteIndex));
}

void queue_again() {
  sound_queue_transfer(at<u32>(kAgain), at<u32>(kAgain + 4), at<u32>(kAgain + 8), 0);
}

}  // namespace

extern "C" {

void qel_dispatch_digests_init() {}

void qel_icall_i32__6bba4b70(u32 address) {
  switch (address) {
    case kTickHandler:
      at<u32>(kTickRuns) += 1;
      return;
    case kEventHandler:
      log(kEventHandler);
      return;
  }
  unmapped(address, 0u);
}

void qel_icall_void__aa9e61f5(u32 address) {
  switch (address) {
    case sound_driver::kCompleteTransfer:
      log(kTagCompletion | qel_in_interrupt());
      return sound_complete_transfer();
    case sound_driver::kDispatchSpuIrq:
      return sound_dispatch_spu_irq();
    case kRecordDone:
      return log_queue_state(kRecordDone);
    case kQueueAgain:
      log_queue_state(kQueueAgain);
      return queue_again();
    case kRecordHook:
      log(kRecordHook);
      log(at<u16>(sound_driver::kFlags));
      return;
  }
  unmapped(address, 9u);
}

void qel_icall_void_i32_67cb7ab2(u32 address, u32) { unmapped(address, 10u); }

}  // extern "C"
