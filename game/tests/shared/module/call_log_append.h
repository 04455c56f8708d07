// The module side of a test module's call log: a count, then for each call its tag and
// argument words; calls past the capacity are counted but not kept.
#pragma once

#include "runtime/memory.h"

template <u32 N>
inline void append_call(u32 log, u32 capacity, const u32 (&words)[N]) {
  const u32 n = at<u32>(log);
  if (n < capacity) {
    const u32 entry = log + 4 + 4 * N * n;
    for (u32 i = 0; i < N; ++i) at<u32>(entry + 4 * i) = words[i];
  }
  at<u32>(log) = n + 1;
}
