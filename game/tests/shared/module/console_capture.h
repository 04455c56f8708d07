// The debug console double of the field test modules: each character printed is kept after a
// count, up to the module's capacity; the count goes on past it, so a test sees what was lost.
#pragma once

#include "runtime/memory.h"
#include "runtime/types.h"

inline void capture_console_char(u32 count, u32 text, u32 capacity, s32 code) {
  const u32 n = at<u32>(count);
  if (n < capacity) at<u8>(text + n) = static_cast<u8>(code);
  at<u32>(count) = n + 1;
}
