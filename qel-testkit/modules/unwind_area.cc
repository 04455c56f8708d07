// The unwind-area export for test modules that do not carry the game's own entry points:
// each fiber's fixed area, handed out empty, as the game's own export does.
#include "runtime/imports.h"

namespace {
constexpr u32 kCurrentTask = 0x10000FCC;
constexpr u32 kUnwindAreas = 0x10000FD4;
constexpr u32 kUnwindAreaStride = 0x40008;
constexpr u32 kUnwindAreaData = 0x40000;
}  // namespace

extern "C" __attribute__((export_name("qel_unwind_area"))) u32 qel_unwind_area() {
  const u32 header = kUnwindAreas + at<u8>(kCurrentTask) * kUnwindAreaStride;
  at<u32>(header) = header + 8;
  at<u32>(header + 4) = header + 8 + kUnwindAreaData;
  return header;
}
