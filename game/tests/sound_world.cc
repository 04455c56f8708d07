// The sound test module's doubles: the dispatchers interrupt delivery reaches, with the tick's
// handler counting its runs, and the transfer completion the suite does not build.
#include "dispatch/dispatchers.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "tests/sound_entries.h"

using namespace sound_test;

namespace {

[[noreturn]] void unmapped(u32 address, u32 number) {
  qel_bad_call(address, number);
  __builtin_trap();
}

}  // namespace

extern "C" {

void qel_spu_transfer_done() {}

void qel_icall_i32__6bba4b70(u32 address) {
  if (address != kTickHandler) unmapped(address, 0u);
  at<u32>(kTickRuns) += 1;
}

void qel_icall_void__aa9e61f5(u32 address) { unmapped(address, 9u); }

}  // extern "C"
