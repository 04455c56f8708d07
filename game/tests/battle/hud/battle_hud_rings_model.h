// The slot rings' host model pieces shared by their tests: a matrix as the console keeps it,
// composition by the geometry rules, the turn about y, and the suite's sine table entries.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace battle_hud_test {

struct Mat {
  std::array<std::array<std::int32_t, 3>, 3> m{};
  std::array<std::int32_t, 3> t{};
};

// a x b: products summed, then shifted by 12; the translation a's plus a turning b's (its low
// halves, as the coprocessor loads them).
inline Mat compose(const Mat& a, const Mat& b) {
  Mat r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      std::int64_t sum = 0;
      for (int k = 0; k < 3; ++k) sum += std::int64_t{a.m[i][k]} * b.m[k][j];
      r.m[i][j] = static_cast<std::int32_t>(sum >> 12);
    }
    std::int64_t turned = 0;
    for (int k = 0; k < 3; ++k)
      turned += std::int64_t{a.m[i][k]} * static_cast<std::int16_t>(b.t[k]);
    r.t[i] = a.t[i] + static_cast<std::int32_t>(turned >> 12);
  }
  return r;
}

// The turn about y by an angle whose sine and cosine are given (4,096 = 1.0).
inline Mat about_y(std::int32_t s, std::int32_t c) {
  Mat r;
  r.m = {{{c, 0, s}, {0, 4096, 0}, {-s, 0, c}}};
  return r;
}

// Entry i of the sine table the module reads: the sine in the low half, the cosine in the high.
inline std::uint32_t sine_table_entry(std::uint32_t i) {
  const double a = 2 * M_PI * i / 4096;
  const auto s = static_cast<std::int16_t>(std::lround(4096 * std::sin(a)));
  const auto c = static_cast<std::int16_t>(std::lround(4096 * std::cos(a)));
  return static_cast<std::uint16_t>(s) | static_cast<std::uint32_t>(static_cast<std::uint16_t>(c))
                                             << 16;
}

}  // namespace battle_hud_test
