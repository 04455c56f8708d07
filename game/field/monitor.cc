// The development monitor's CPU-time mark. The field frame reaches it only with a monitor
// attached, which field_main has already refused at start-up; only a monitor's build carries the
// routine, so it reports itself missing and stops the game program.
#include "field/map_load.h"
#include "runtime/imports.h"

namespace {
constexpr u32 kCpuTimeMarkRoutine = 6;
}

extern "C" void field_debug_mark_cpu_time() {
  qel_missing(kCpuTimeMarkRoutine);
  __builtin_trap();
}
