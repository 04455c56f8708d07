// The five module exports for test modules that do not carry the game's own entry points:
// they do nothing but hand out the fixed unwind areas.
#include "runtime/imports.h"

namespace {
constexpr u32 kCurrentTask = 0x10000FCC;
constexpr u32 kUnwindAreas = 0x10000FD4;
constexpr u32 kUnwindAreaStride = 0x40008;
constexpr u32 kUnwindAreaData = 0x40000;
}  // namespace

extern "C" {
__attribute__((export_name("qel_run"))) void qel_run(u32, u32) {}
__attribute__((export_name("qel_task_run"))) void qel_task_run() {}
__attribute__((export_name("qel_interrupt"))) void qel_interrupt(u32, u32) {}
__attribute__((export_name("qel_call"))) void qel_call(u32) {}
__attribute__((export_name("qel_unwind_area"))) u32 qel_unwind_area() {
  const u32 header = kUnwindAreas + at<u8>(kCurrentTask) * kUnwindAreaStride;
  at<u32>(header) = header + 8;
  at<u32>(header + 4) = header + 8 + kUnwindAreaData;
  return header;
}
}
