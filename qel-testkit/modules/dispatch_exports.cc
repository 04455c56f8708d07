// The module exports of a test module that boots into a loop of its own (its `qel_run` in its
// entries): interrupts go to the game's dispatch; no arena task runs and nothing is called by
// number. The unwind-area export comes from unwind_area.cc.
#include "runtime/runtime.h"

extern "C" {
__attribute__((export_name("qel_interrupt"))) void qel_interrupt(u32 kind, u32 argument) {
  qel_dispatch(kind, argument);
}
__attribute__((export_name("qel_task_run"))) void qel_task_run() {}
__attribute__((export_name("qel_call"))) void qel_call(u32) {}
}
