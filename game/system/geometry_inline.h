// The geometry library's square root and normalisation on values, for hot loops to inline:
// the library's own SquareRoot0 and VectorNormal are these, reading and writing memory.
#pragma once

#include "gte/internal.h"
#include "system/geometry.h"

namespace geometry {

// The mantissa index and even exponent of the root tables for a value and its LZCR.
struct Mantissa {
  s32 index;
  u32 even;
};

inline Mantissa mantissa(s32 value, u32 count) {
  const u32 even = count & ~1u;
  const s32 index = count <= 23 ? value >> (24 - even) : s32(u32(value) << ((even - 24) & 31));
  return {index, even};
}

inline s32 square_root_value(s32 a) {
  // The LZCS transfer on the registers: it writes only LZCS and LZCR.
  gte::data(gte::LZCS) = a;
  gte::data(gte::LZCR) = s32(gte::leading_sign_bits(a));
  const u32 count = u32(gte::data(gte::LZCR));
  if (count == 32) {
    return 0;
  }
  const Mantissa m = mantissa(a, count);
  const s32 t = folded<s16>(kRootTable + 2 * u32(m.index));
  return s32((u32(t) << ((30 - m.even) / 2)) >> 12);
}

[[gnu::always_inline]] inline void normalize_values(s32 (&w)[3]) {
  using namespace gte;
  const s32 x = w[0], y = w[1], z = w[2];
  // SQR, LZCS and GPL as the commands run them, without the command decoding. Only the last
  // refresh is kept: what the earlier ones write (SXYP, FLAG, IRGB, ORGB) is written again
  // before anything reads it.
  data(IR1) = low16(x);
  data(IR2) = low16(y);
  data(IR3) = low16(z);
  control(FLAG) = 0;
  square_ir(0, 1);
  const s32 sum = data(MAC1) + data(MAC2) + data(MAC3);
  data(LZCS) = sum;
  data(LZCR) = s32(leading_sign_bits(sum));
  const Mantissa m = mantissa(sum, u32(data(LZCR)));
  data(IR0) = folded<s16>(kInverseRootTable + 2 * u32(m.index));
  data(IR1) = low16(x);
  data(IR2) = low16(y);
  data(IR3) = low16(z);
  control(FLAG) = 0;
  interpolate_by_ir0(0, 0, false);
  refresh();
  const u32 shift = u32((30 - s32(m.even)) >> 1) & 31;
  for (u32 i = 0; i < 3; ++i) {
    w[i] = data(MAC1 + i) >> shift;
  }
}

}  // namespace geometry
