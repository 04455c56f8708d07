// The module exports besides the boot for test modules that boot into a loop of their own (they
// write qel_run): interrupts go to the runtime's handlers, no task runs, no call comes by address
// (the unwind-area export comes with them from unwind_area.cc).
#include "runtime/imports.h"
#include "runtime/runtime.h"

extern "C" {
__attribute__((export_name("qel_interrupt"))) void qel_interrupt(u32 kind, u32 argument) {
  qel_dispatch(kind, argument);
}
__attribute__((export_name("qel_task_run"))) void qel_task_run() {}
__attribute__((export_name("qel_call"))) void qel_call(u32) {}
}
