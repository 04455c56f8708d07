// The console processor's division results where C's are undefined or trap, for inlining.
#pragma once

#include "runtime/types.h"

constexpr s32 mips_quotient(s32 dividend, s32 divisor) {
  if (divisor == 0) return dividend < 0 ? 1 : -1;
  if (dividend == static_cast<s32>(0x80000000) && divisor == -1) return dividend;
  return dividend / divisor;
}

constexpr s32 mips_remainder(s32 dividend, s32 divisor) {
  if (divisor == 0) return dividend;
  if (dividend == static_cast<s32>(0x80000000) && divisor == -1) return 0;
  return dividend % divisor;
}
