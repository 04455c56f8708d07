#pragma once

// Four floats in the compiler's vector type, for the loops that run for every audio block: the
// operations are element by element, so results are those of the same scalar arithmetic, and
// they compile to the baseline's SSE2 without asking the compiler to prove that buffers do not
// overlap.

#include <xmmintrin.h>

#include <cstring>

#include "qel_binaural/fft.h"

namespace qel_binaural {

using Lanes = float __attribute__((vector_size(16)));
using LaneBits = int __attribute__((vector_size(16)));

// Eight floats and eight 32-bit words, the lanes of the functions built for AVX2 alone: the same
// steps lane by lane as `Lanes`, so both give the same bits (no fused multiply-add, which AVX2
// does not imply). They are used only inside those functions and helpers always inlined into
// them, so a wide vector never crosses a call in the baseline's convention.
using Wide = float __attribute__((vector_size(32)));
using WideBits = int __attribute__((vector_size(32)));

inline Lanes load(const float* from) {
  Lanes v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

inline void store(Lanes v, float* to) { std::memcpy(to, &v, sizeof v); }

// Whether any lane of a comparison's result (each lane all ones or all zeros) is set, from the
// lanes' top bits.
inline bool any(LaneBits mask) { return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) != 0; }

// The 4 × 4 transpose of a, b, c, d.
inline void transpose(Lanes& a, Lanes& b, Lanes& c, Lanes& d) {
  const Lanes ab_low = __builtin_shufflevector(a, b, 0, 4, 1, 5);
  const Lanes ab_high = __builtin_shufflevector(a, b, 2, 6, 3, 7);
  const Lanes cd_low = __builtin_shufflevector(c, d, 0, 4, 1, 5);
  const Lanes cd_high = __builtin_shufflevector(c, d, 2, 6, 3, 7);
  a = __builtin_shufflevector(ab_low, cd_low, 0, 1, 4, 5);
  b = __builtin_shufflevector(ab_low, cd_low, 2, 3, 6, 7);
  c = __builtin_shufflevector(ab_high, cd_high, 0, 1, 4, 5);
  d = __builtin_shufflevector(ab_high, cd_high, 2, 3, 6, 7);
}

// Two complex values, real and imaginary parts interleaved as `Complex` lays them out.
inline Lanes load(const fft::Complex* from) { return load(&from->re); }
inline void store(Lanes v, fft::Complex* to) { store(v, &to->re); }

}  // namespace qel_binaural
