#include "qel_media/idct.h"

#include <algorithm>
#include <cstdlib>

namespace qel_media::mdec {
namespace {

std::int16_t saturate(std::int64_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

template <class In, class Out>
void pass_wide(const In& c, const IdctMatrix& m, Out& t) {
  for (int k = 0; k < 8; ++k) {
    for (int x = 0; x < 8; ++x) {
      std::int64_t sum = 0;
      for (int z = 0; z < 8; ++z) {
        sum += static_cast<std::int64_t>(c[z * 8 + k]) * m.s[z * 8 + x];
      }
      t[k * 8 + x] = static_cast<typename Out::value_type>((sum + 0xFFF) >> 13);
    }
  }
}

// One pass in 32-bit lanes: row k of the result accumulates row z of the matrix scaled by
// column k of the input, which the compiler turns into vector multiply-adds.
template <class In>
void pass_narrow(const In& c, const IdctMatrix& m, std::array<std::int32_t, 64>& t) {
  for (int k = 0; k < 8; ++k) {
    std::int32_t acc[8] = {};
    for (int z = 0; z < 8; ++z) {
      const std::int32_t cz = c[z * 8 + k];
      for (int x = 0; x < 8; ++x) {
        acc[x] += cz * m.s[z * 8 + x];
      }
    }
    for (int x = 0; x < 8; ++x) {
      t[k * 8 + x] = (acc[x] + 0xFFF) >> 13;
    }
  }
}

}  // namespace

IdctMatrix IdctMatrix::from_scale(const Block& scale) {
  IdctMatrix m;
  for (int i = 0; i < 64; ++i) {
    m.s[i] = scale[i] >> 3;
  }
  return m;
}

Block idct_reference(const Block& coefficients, const Block& scale) {
  const IdctMatrix m = IdctMatrix::from_scale(scale);
  std::array<std::int64_t, 64> t{};
  std::array<std::int64_t, 64> u{};
  pass_wide(coefficients, m, t);
  pass_wide(t, m, u);
  Block out{};
  std::transform(u.begin(), u.end(), out.begin(), saturate);
  return out;
}

void idct(const Block& coefficients, const IdctMatrix& matrix, Block& out) {
  // |c| <= 32768 and |s| <= 4096 keep eight products inside 32 bits in the first pass; the
  // second stays inside only while every |t| is below 65536 (always so for decoded levels,
  // which are clamped to 11 bits).
  std::array<std::int32_t, 64> t;
  pass_narrow(coefficients, matrix, t);
  const bool narrow = std::all_of(t.begin(), t.end(), [](std::int32_t v) { return std::abs(v) < 65536; });
  std::array<std::int64_t, 64> u;
  if (narrow) {
    std::array<std::int32_t, 64> v;
    pass_narrow(t, matrix, v);
    std::copy(v.begin(), v.end(), u.begin());
  } else {
    pass_wide(t, matrix, u);
  }
  std::transform(u.begin(), u.end(), out.begin(), saturate);
}

}  // namespace qel_media::mdec
