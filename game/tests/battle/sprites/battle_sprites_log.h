// The call log the battle sprites suites' doubles write, in module memory: a count, then records
// of four words (routine, a, b, c); calls past the limit are dropped.
#pragma once

#include "battle_sprites_ids.h"
#include "runtime/memory.h"

inline void log_double_call(u32 routine, u32 a = 0, u32 b = 0, u32 c = 0) {
  using namespace battle_sprites_test;
  const u32 n = at<u32>(kLogCount);
  if (n >= kLogLimit) return;
  const u32 r = kLog + 16 * n;
  at<u32>(r) = routine;
  at<u32>(r + 4) = a;
  at<u32>(r + 8) = b;
  at<u32>(r + 12) = c;
  at<u32>(kLogCount) = n + 1;
}
