// The frame's host models run on the host reference of the geometry coprocessor: loading
// matrices and vectors, the commands the animator uses, the geometry library's matrix
// composition, root and normalisation as the console's tables give them, and the MIPS division.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "qel_testkit/geometry_tables.h"
#include "tests/gte/gte/gte_reference.h"

namespace gear_model_test {

struct HostMatrix {
  std::array<std::int16_t, 9> m{};
  std::array<std::int32_t, 3> t{};
};

class HostGte {
 public:
  using s16 = std::int16_t;
  using s32 = std::int32_t;
  using u32 = std::uint32_t;
  using Vec = std::array<s32, 3>;

  // The screen and depth constants, as the module's registers hold them.
  void set_screen(s32 ofx, s32 ofy, s32 h, s32 zsf3) {
    st.regs[32 + 24] = static_cast<u32>(ofx);
    st.regs[32 + 25] = static_cast<u32>(ofy);
    st.regs[32 + 26] = static_cast<u32>(h);
    st.regs[32 + 29] = static_cast<u32>(zsf3);
  }
  void set_control(u32 reg, u32 v) { st.regs[32 + reg] = v; }
  static u32 pair(s32 lo, s32 hi) {
    return (static_cast<u32>(lo) & 0xFFFF) | static_cast<u32>(hi) << 16;
  }
  void set_rotation(const std::array<s16, 9>& r, u32 first = 0) {
    st.regs[32 + first + 0] = pair(r[0], r[1]);
    st.regs[32 + first + 1] = pair(r[2], r[3]);
    st.regs[32 + first + 2] = pair(r[4], r[5]);
    st.regs[32 + first + 3] = pair(r[6], r[7]);
    st.regs[32 + first + 4] = static_cast<u32>(static_cast<s32>(r[8]));
  }
  void load(const HostMatrix& m) {
    set_rotation(m.m);
    for (u32 i = 0; i < 3; ++i) st.regs[32 + 5 + i] = static_cast<u32>(m.t[i]);
  }
  void set_v(u32 n, s32 x, s32 y, s32 z) {
    st.regs[2 * n] = pair(x, y);
    st.regs[2 * n + 1] = static_cast<u32>(static_cast<s32>(static_cast<s16>(z)));
  }
  void set_ir(s32 x, s32 y, s32 z) {
    st.regs[9] = static_cast<u32>(static_cast<s32>(static_cast<s16>(x)));
    st.regs[10] = static_cast<u32>(static_cast<s32>(static_cast<s16>(y)));
    st.regs[11] = static_cast<u32>(static_cast<s32>(static_cast<s16>(z)));
  }
  void run(u32 command) { gte_test::reference_execute(st, command); }
  Vec mac() const { return {d(25), d(26), d(27)}; }
  s32 d(u32 n) const { return static_cast<s32>(st.regs[n]); }
  u32 flag() const { return st.regs[32 + 31]; }

  // RT of an s16 vector with the loaded matrix: the three 32-bit results.
  Vec rt(s32 x, s32 y, s32 z) {
    set_v(0, x, y, z);
    run(0x00080012);
    return mac();
  }
  // RTPS: the screen word and SZ3.
  std::pair<u32, s32> rtps(s32 x, s32 y, s32 z) {
    set_v(0, x, y, z);
    run(0x00080001);
    return {st.regs[14], d(19)};
  }

  // The library's MulMatrix0: each column of b through a, saturated to 16 bits.
  HostMatrix mul(const HostMatrix& a, const HostMatrix& b) {
    set_rotation(a.m);
    HostMatrix out = b;
    for (u32 j = 0; j < 3; ++j) {
      set_v(0, b.m[j], b.m[3 + j], b.m[6 + j]);
      run(0x00086012);
      for (u32 i = 0; i < 3; ++i) out.m[3 * i + j] = static_cast<s16>(d(9 + i));
    }
    return out;
  }
  // CompMatrix: the rotations multiplied, b's translation (its low halves) turned by a and a's
  // added.
  HostMatrix compose(const HostMatrix& a, const HostMatrix& b) {
    HostMatrix out = mul(a, b);
    set_rotation(a.m);
    set_v(0, b.t[0], b.t[1], b.t[2]);
    run(0x00086012);
    for (u32 i = 0; i < 3; ++i)
      out.t[i] = static_cast<s32>(static_cast<u32>(a.t[i]) + static_cast<u32>(d(25 + i)));
    return out;
  }

  // The mantissa index and even shift the root tables are read with.
  static std::pair<s32, u32> mantissa(s32 value) {
    const u32 count = static_cast<u32>(std::countl_zero(static_cast<u32>(value)));
    const u32 even = count & ~1u;
    const s32 index = count <= 23 ? value >> (24 - even)
                                  : static_cast<s32>(static_cast<u32>(value) << ((even - 24) & 31));
    return {index, even};
  }
  static s32 square_root(s32 a) {
    if (a == 0) return 0;
    const auto [index, even] = mantissa(a);
    const s32 t = qel_testkit::geometry_tables::root(static_cast<u32>(index));
    return static_cast<s32>((static_cast<u32>(t) << ((30 - even) / 2)) >> 12);
  }
  // VectorNormal: squared through the coprocessor, scaled by the inverse root.
  Vec normal(const Vec& v) {
    set_ir(v[0], v[1], v[2]);
    run(0x4AA00428);
    const s32 sum = d(25) + d(26) + d(27);
    const auto [index, even] = mantissa(sum);
    st.regs[8] = static_cast<u32>(
        static_cast<s32>(qel_testkit::geometry_tables::inverse_root(static_cast<u32>(index))));
    set_ir(v[0], v[1], v[2]);
    run(0x4B90003D);
    const u32 shift = static_cast<u32>((30 - static_cast<s32>(even)) >> 1) & 31;
    return {d(25) >> shift, d(26) >> shift, d(27) >> shift};
  }
  // The console's division: toward zero, a zero divisor giving 1 or -1.
  static s32 div(s32 a, s32 b) {
    if (b == 0) return a < 0 ? 1 : -1;
    if (a == INT32_MIN && b == -1) return a;
    return a / b;
  }

  gte_test::GteState st;
};

// The geometry library's arc tangent on the kit's table (4096 per turn).
inline std::int32_t host_ratan2(std::int32_t y, std::int32_t x) {
  namespace tables = qel_testkit::geometry_tables;
  if (x == 0 && y == 0) return 0;
  const std::int64_t a = y < 0 ? -std::int64_t{y} : y, b = x < 0 ? -std::int64_t{x} : x;
  std::int32_t angle;
  if (a < b) {
    angle = tables::arctangent(
        static_cast<std::uint32_t>(a < (1 << 21) ? (a << 10) / b : a / (b >> 10)));
  } else {
    angle = 1024 - tables::arctangent(
                       static_cast<std::uint32_t>(b < (1 << 21) ? (b << 10) / a : b / (a >> 10)));
  }
  if (x < 0) angle = 2048 - angle;
  return y < 0 ? -angle : angle;
}

}  // namespace gear_model_test
