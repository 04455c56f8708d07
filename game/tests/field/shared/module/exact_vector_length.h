// The field test modules' vector length double: the exact root of the squared length, truncated
// (the geometry library's table root is not always exact, and the suites check the arithmetic
// around it).
#pragma once

#include "runtime/types.h"

inline s32 exact_vector_length(s32 a, s32 b, s32 c) {
  const u64 sum =
      static_cast<u64>(static_cast<s64>(a) * a + static_cast<s64>(b) * b + static_cast<s64>(c) * c);
  u64 root = 0;
  for (u64 bit = u64{1} << 31; bit != 0; bit >>= 1) {
    if ((root + bit) * (root + bit) <= sum) root += bit;
  }
  return static_cast<s32>(root);
}
