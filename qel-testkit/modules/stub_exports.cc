// Do-nothing module entries for test modules that do not carry the game's own entry points
// (the unwind-area export comes with them from unwind_area.cc).
#include "runtime/imports.h"

extern "C" {
__attribute__((export_name("qel_run"))) void qel_run(u32, u32) {}
__attribute__((export_name("qel_task_run"))) void qel_task_run() {}
__attribute__((export_name("qel_interrupt"))) void qel_interrupt(u32, u32) {}
__attribute__((export_name("qel_call"))) void qel_call(u32) {}
}
