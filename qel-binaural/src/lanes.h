#pragma once

// Four floats in the compiler's vector type, for the loops that run for every audio block: the
// operations are element by element, so results are those of the same scalar arithmetic, and
// they compile to the baseline's SSE2 without asking the compiler to prove that buffers do not
// overlap.

#include <cstring>
#include <xmmintrin.h>

#include "qel_binaural/fft.h"

namespace qel_binaural {

using Lanes = float __attribute__((vector_size(16)));
using LaneBits = int __attribute__((vector_size(16)));

inline Lanes load(const float* from) {
  Lanes v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

inline void store(Lanes v, float* to) { std::memcpy(to, &v, sizeof v); }

inline LaneBits load_bits(const void* from) {
  LaneBits v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

// b where a < b, else a: `std::max` lane by lane. The baseline's maxps(b, a) is exactly that:
// b where b > a, else a (also when either is not a number).
inline Lanes maximum(Lanes a, Lanes b) { return _mm_max_ps(b, a); }

// Whether any lane of a comparison's result (each lane all ones or all zeros) is set, from the
// lanes' top bits.
inline bool any(LaneBits mask) { return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) != 0; }

// 1 where x is not 0, else 0.
inline Lanes nonzero(Lanes x) {
  const Lanes one{1, 1, 1, 1};
  return reinterpret_cast<Lanes>(reinterpret_cast<LaneBits>(one) & (x != 0));
}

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

// The two complex products of two interleaved pairs, each (ac − bd) + i(ad + bc) as
// `fft::operator*` forms it.
inline Lanes multiply(Lanes x, Lanes y) {
  const Lanes x_re = __builtin_shufflevector(x, x, 0, 0, 2, 2);
  const Lanes x_im = __builtin_shufflevector(x, x, 1, 1, 3, 3);
  const Lanes y_swapped = __builtin_shufflevector(y, y, 1, 0, 3, 2);
  const Lanes sign{-1, 1, -1, 1};
  return x_re * y + x_im * y_swapped * sign;
}

}  // namespace qel_binaural
