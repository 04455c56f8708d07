/*
 * Applies a command word to a register block in place, with sums in 128 bits so that range tests
 * see a value before it is cut to register width. reference_execute wraps the caller's state in a
 * Model, notes the record count and calls run, which decodes the fields and picks a handler.
 * Handlers share the registers and gather error bits in flag, so later steps see what earlier ones
 * stored. FLAG, SXYP and the packed colour are written once run returns.
 */
#include "gte_reference.h"

namespace gte_test {
namespace {

using i128 = __int128;
using u32 = std::uint32_t;
using s32 = std::int32_t;

constexpr i128 kTop = (i128(1) << 43) - 1;
constexpr i128 kBottom = -(i128(1) << 43);

// Keeps the low 44 bits and reads them as signed, so 2^43 becomes -2^43 and 2^44 + 7 becomes 7.
i128 wrap44(i128 v) {
  i128 m = v & ((i128(1) << 44) - 1);
  return m >= (i128(1) << 43) ? m - (i128(1) << 44) : m;
}

s32 low32(i128 v) { return s32(u32(std::uint64_t(v) & 0xFFFFFFFF)); }
i128 half(u32 word, bool high) { return i128(std::int16_t(high ? word >> 16 : word & 0xFFFF)); }

// i128 >> n rounds toward minus infinity, like the arithmetic shift.
i128 shr(i128 v, int n) { return v >> n; }

struct Model {
  GteState& st;
  u32 flag = 0;
  int sf = 0;
  bool lm = false;
  // Must hold header[0] as it was before the command, since record numbers its slots from it.
  u32 first_count = 0;

  i128 dr(int n) const { return i128(s32(st.regs[n])); }
  i128 cr(int n) const { return i128(s32(st.regs[32 + n])); }
  void set_d(int n, i128 v) { st.regs[n] = u32(low32(v)); }
  void bit(int b) { flag |= 1u << b; }

  // Row i (0-2) reports overflow in bit 30 - i and underflow in bit 27 - i. The wrapped value is
  // returned, so the next product is added to what 44 bits can hold.
  i128 test44(i128 v, int i) {
    if (v > kTop) bit(30 - i);
    if (v < kBottom) bit(27 - i);
    return wrap44(v);
  }
  // Bits 24, 23 and 22 stand for i = 0, 1 and 2. With low_zero a negative value is out of range
  // too, so it sets the bit and becomes 0.
  i128 sat(i128 v, int i, bool low_zero) {
    const i128 lo = low_zero ? 0 : -0x8000;
    if (v < lo) {
      bit(24 - i);
      return lo;
    }
    if (v > 0x7FFF) {
      bit(24 - i);
      return 0x7FFF;
    }
    return v;
  }
  void test_mac0(i128 v) {
    if (v > i128(INT32_MAX)) bit(16);
    if (v < i128(INT32_MIN)) bit(15);
  }

  // Matrix element e (0-8) of the matrix whose first control register is base.
  i128 element(int base, int e) const { return half(st.regs[32 + base + e / 2], e % 2 == 1); }

  // Selector 3 is special in all three fields: a matrix made up from other registers, IR1 to IR3
  // as the vector, and no translation.
  void mvmva(int mx, int v, int cv, int shift, bool low_zero) {
    i128 m[3][3];
    if (mx == 3) {
      const i128 red = st.regs[6] & 0xFF;
      const i128 r13 = element(0, 2), r22 = element(0, 4);
      i128 rows[3][3] = {{-(red * 16), red * 16, dr(8)}, {r13, r13, r13}, {r22, r22, r22}};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = rows[i][j];
    } else {
      for (int e = 0; e < 9; ++e) m[e / 3][e % 3] = element(mx * 8, e);
    }
    i128 vec[3];
    if (v == 3) {
      vec[0] = dr(9), vec[1] = dr(10), vec[2] = dr(11);
    } else {
      vec[0] = half(st.regs[2 * v], false), vec[1] = half(st.regs[2 * v], true);
      vec[2] = dr(2 * v + 1);
    }
    const int table[4] = {5, 13, 21, -1};
    i128 mac[3], ir[3];
    for (int i = 0; i < 3; ++i) {
      const i128 t = table[cv] < 0 ? 0 : cr(table[cv] + i);
      i128 sum = test44(t * 4096 + m[i][0] * vec[0], i);
      // With cv 2 the first step counts for its flags alone: the sum is tested against the IR
      // limits at full width, then dropped, so MAC holds just the last two products.
      if (cv == 2) {
        sat(shr(sum, shift), i, low_zero);
        sum = 0;
      }
      sum = test44(sum + m[i][1] * vec[1], i);
      sum = test44(sum + m[i][2] * vec[2], i);
      mac[i] = low32(shr(sum, shift));
      ir[i] = sat(mac[i], i, low_zero);
    }
    for (int i = 0; i < 3; ++i) set_d(25 + i, mac[i]), set_d(9 + i, ir[i]);
  }

  // Returns h / sz3 with 16 fraction bits, at most 0x1FFFF; sz3 must fit 16 bits. For 1000 / 1000,
  // z is 6, dn 64000, the table index 244 and u 262; then d2 is 65572, d3 67109 and the result
  // 0x10000.
  u32 divide(u32 h, u32 sz3) {
    // A zero sz3 ends here too, as h < 0 is false for an unsigned h; the shift loop below would
    // never stop on it.
    if (!(h < 2 * sz3)) {
      bit(17);
      return 0x1FFFF;
    }
    int z = 0;
    while (((sz3 << z) & 0x8000) == 0) ++z;
    const i128 dn = i128(sz3) << z;
    const i128 u = i128(reference_division_entry(unsigned((dn - 0x7FC0) >> 7))) + 0x101;
    const i128 d2 = (i128(0x2000080) - dn * u) >> 8;
    const i128 d3 = (u * d2 + 0x80) >> 8;
    const i128 n = ((i128(h) << z) * d3 + 0x8000) >> 16;
    return n > 0x1FFFF ? 0x1FFFF : u32(n);
  }

  // Reads SXY2, SZ3, MAC1 and MAC2 back from the registers, so perspective must have stored them
  // first. x and y arrive unclamped, with 16 fraction bits.
  void record(i128 x, i128 y, i128 depth) {
    const u32 count = st.header[0];
    const u32 r = count - first_count;
    auto clamp31 = [](i128 v) {
      return v > INT32_MAX ? INT32_MAX : v < -INT32_MAX ? -INT32_MAX : v;
    };
    if (r < 3) {
      u32* rec = &st.records[10 * r];
      rec[0] = st.regs[14];
      rec[1] = st.regs[19] | (st.header[1] & 0xFF) << 16;
      rec[2] = u32(low32(clamp31(x)));
      rec[3] = u32(low32(clamp31(y)));
      rec[4] = (u32(s32(st.regs[32 + 24]) >> 16) & 0xFFFF) | u32(s32(st.regs[32 + 25]) >> 16) << 16;
      rec[5] = st.regs[32 + 26] & 0xFFFF;
      rec[6] = st.header[2];
      rec[7] = st.regs[25];
      rec[8] = st.regs[26];
      rec[9] = depth == INT32_MIN ? u32(-INT32_MAX) : u32(low32(depth));
    }
    // The serials move along with the SXY queue; the newest is the count after this record, one
    // more than the record's index.
    st.header[3] = st.header[4];
    st.header[4] = st.header[5];
    st.header[5] = count + 1;
    st.header[0] = count + 1;
  }

  void perspective(int v, int shift, bool low_zero, bool last) {
    const i128 x = half(st.regs[2 * v], false), y = half(st.regs[2 * v], true), z = dr(2 * v + 1);
    i128 s[3];
    for (int r = 0; r < 3; ++r) {
      i128 sum = test44(cr(5 + r) * 4096 + element(0, 3 * r) * x, r);
      sum = test44(sum + element(0, 3 * r + 1) * y, r);
      s[r] = test44(sum + element(0, 3 * r + 2) * z, r);
    }
    for (int r = 0; r < 3; ++r) set_d(25 + r, low32(shr(s[r], shift)));
    set_d(9, sat(dr(25), 0, low_zero));
    set_d(10, sat(dr(26), 1, low_zero));
    const i128 depth = shr(s[2], 12);
    if (shift == 12) {
      set_d(11, sat(dr(27), 2, low_zero));
    } else {
      // Without a shift IR3 still saturates from MAC3, but bit 22 must follow the depth, so the
      // flags from sat are undone. MAC3 = 0x9000 with depth 9 gives IR3 = 0x7FFF and no bit.
      const u32 keep = flag;
      set_d(11, sat(dr(27), 2, low_zero));
      flag = keep;
      if (depth < -0x8000 || depth > 0x7FFF) bit(22);
    }
    i128 sz = depth;
    if (sz < 0) sz = 0, bit(18);
    if (sz > 0xFFFF) sz = 0xFFFF, bit(18);
    st.regs[16] = st.regs[17], st.regs[17] = st.regs[18], st.regs[18] = st.regs[19];
    st.regs[19] = u32(sz);
    // H may be stored sign-extended; the mask gives back its unsigned 16 bits.
    const u32 n = divide(st.regs[32 + 26] & 0xFFFF, u32(sz));
    const i128 sx = i128(n) * dr(9) + cr(24);
    const i128 sy = i128(n) * dr(10) + cr(25);
    test_mac0(sx);
    test_mac0(sy);
    set_d(24, sy);
    auto screen = [&](i128 value, int b) {
      i128 q = shr(value, 16);
      if (q < -0x400) q = -0x400, bit(b);
      if (q > 0x3FF) q = 0x3FF, bit(b);
      return u32(low32(q));
    };
    const u32 px = screen(sx, 14), py = screen(sy, 13);
    st.regs[12] = st.regs[13], st.regs[13] = st.regs[14];
    st.regs[14] = (px & 0xFFFF) | py << 16;
    if (st.header[6] != 0) record(sx, sy, depth);
    // MAC0, holding Y until now, is replaced by the depth cue of the last vertex. d = 0x1000FFF
    // still gives 0x1000 without a flag; 0x1001000 is the first to set bit 12.
    if (last) {
      const i128 d = i128(n) * cr(27) + cr(28);
      test_mac0(d);
      set_d(24, d);
      i128 ir0 = shr(d, 12);
      if (d < 0)
        ir0 = 0, bit(12);
      else if (d >= 0x1001000)
        ir0 = 0x1000, bit(12);
      set_d(8, ir0);
    }
  }

  void push_color(i128 r, i128 g, i128 b) {
    st.regs[20] = st.regs[21];
    st.regs[21] = st.regs[22];
    st.regs[22] = u32(r) | u32(g) << 8 | u32(b) << 16 | (st.regs[6] & 0xFF000000);
  }

  i128 color_clamp(i128 mac, int i) {
    i128 c = shr(mac, 4);
    if (c < 0) c = 0, bit(21 - i);
    if (c > 255) c = 255, bit(21 - i);
    return c;
  }

  // Moves m toward the far colour by IR0, where 0x1000 is the whole way. IR1 to IR3 are
  // overwritten with the difference, so their old values must be read before this call.
  void interpolate(i128 (&m)[3], int shift) {
    i128 ir[3];
    for (int i = 0; i < 3; ++i) {
      const i128 d = test44(cr(21 + i) * 4096 - m[i], i);
      ir[i] = sat(shr(d, shift), i, false);
      set_d(9 + i, ir[i]);
    }
    for (int i = 0; i < 3; ++i) m[i] = test44(m[i] + ir[i] * dr(8), i);
  }

  // At a shift of 12, full red enters as 0xFF0000, leaves MAC1 = 0xFF0, and color_clamp's further
  // 4 bits give 0xFF.
  void finish(const i128 (&m)[3], int shift, bool low_zero) {
    i128 c[3];
    for (int i = 0; i < 3; ++i) {
      const i128 mac = low32(shr(m[i], shift));
      set_d(25 + i, mac);
      set_d(9 + i, sat(mac, i, low_zero));
      c[i] = color_clamp(mac, i);
    }
    push_color(c[0], c[1], c[2]);
  }

  void color_times_ir(i128 (&m)[3]) {
    for (int i = 0; i < 3; ++i) m[i] = i128((st.regs[6] >> (8 * i)) & 0xFF) * dr(9 + i) * 16;
  }

  // A negative v skips the light matrix and takes IR1 to IR3 as they stand. The second product
  // reads the IR values left by the first, so the order matters.
  void lit(int v, bool cue, bool col) {
    if (v >= 0) mvmva(1, v, 3, sf, lm);
    mvmva(2, 3, 1, sf, lm);
    if (!col) {
      push_color(color_clamp(dr(25), 0), color_clamp(dr(26), 1), color_clamp(dr(27), 2));
      return;
    }
    i128 m[3];
    color_times_ir(m);
    if (cue) interpolate(m, sf);
    finish(m, sf, lm);
  }

  void depth_cue(u32 color) {
    i128 m[3];
    for (int i = 0; i < 3; ++i) m[i] = i128((color >> (8 * i)) & 0xFF) << 16;
    interpolate(m, sf);
    finish(m, sf, lm);
  }

  void avsz(i128 scale, i128 sum) {
    const i128 mac0 = scale * sum;
    const u32 before = flag;
    test_mac0(mac0);
    set_d(24, mac0);
    i128 otz;
    // A changed flag means the product left 32 bits; its sign then picks the limit. Comparing
    // works because nothing has set bits 15 or 16 earlier in the command.
    if (flag != before) {
      otz = mac0 > 0 ? 0xFFFF : 0;
      bit(18);
    } else {
      otz = shr(mac0, 12);
      if (otz < 0) otz = 0, bit(18);
      if (otz > 0xFFFF) otz = 0xFFFF, bit(18);
    }
    st.regs[7] = u32(otz);
  }

  void run(u32 command) {
    sf = (command >> 19) & 1 ? 12 : 0;
    lm = (command >> 10) & 1;
    const int cv = (command >> 13) & 3, v = (command >> 15) & 3, mx = (command >> 17) & 3;
    switch (command & 0x3F) {
      case 0x01:
        perspective(0, sf, lm, true);
        break;
      case 0x06: {
        i128 x[3], y[3];
        for (int k = 0; k < 3; ++k)
          x[k] = half(st.regs[12 + k], false), y[k] = half(st.regs[12 + k], true);
        const i128 t =
            x[0] * y[1] + x[1] * y[2] + x[2] * y[0] - x[0] * y[2] - x[1] * y[0] - x[2] * y[1];
        test_mac0(t);
        set_d(24, t);
        break;
      }
      case 0x0C: {
        const i128 r11 = element(0, 0), r22 = element(0, 4), r33 = element(0, 8);
        // The three components are worked out before the loop, which overwrites the IR values they
        // use.
        const i128 a[3] = {r22 * dr(11) - r33 * dr(10), r33 * dr(9) - r11 * dr(11),
                           r11 * dr(10) - r22 * dr(9)};
        for (int i = 0; i < 3; ++i) {
          const i128 mac = low32(shr(test44(a[i], i), sf));
          set_d(25 + i, mac);
          set_d(9 + i, sat(mac, i, lm));
        }
        break;
      }
      case 0x10:
        depth_cue(st.regs[6]);
        break;
      case 0x11: {
        i128 m[3] = {dr(9) * 4096, dr(10) * 4096, dr(11) * 4096};
        interpolate(m, sf);
        finish(m, sf, lm);
        break;
      }
      case 0x12:
        mvmva(mx, v, cv, sf, lm);
        break;
      case 0x13:
        lit(0, true, true);
        break;
      case 0x14:
        lit(-1, true, true);
        break;
      case 0x16:
        for (int k = 0; k < 3; ++k) lit(k, true, true);
        break;
      case 0x1B:
        lit(0, false, true);
        break;
      case 0x1C:
        lit(-1, false, true);
        break;
      case 0x1E:
        lit(0, false, false);
        break;
      case 0x20:
        for (int k = 0; k < 3; ++k) lit(k, false, false);
        break;
      case 0x28:
        for (int i = 0; i < 3; ++i) {
          const i128 mac = low32(shr(test44(dr(9 + i) * dr(9 + i), i), sf));
          set_d(25 + i, mac);
          set_d(9 + i, sat(mac, i, lm));
        }
        break;
      case 0x29: {
        i128 m[3];
        color_times_ir(m);
        interpolate(m, sf);
        finish(m, sf, lm);
        break;
      }
      case 0x2A:
        // Each pass pushes its result, which moves the next old colour into register 20, so the
        // same read serves three colours.
        for (int k = 0; k < 3; ++k) depth_cue(st.regs[20]);
        break;
      case 0x2D:
        avsz(cr(29), dr(17) + dr(18) + dr(19));
        break;
      case 0x2E:
        avsz(cr(30), dr(16) + dr(17) + dr(18) + dr(19));
        break;
      case 0x30:
        perspective(0, sf, lm, false);
        perspective(1, sf, lm, false);
        perspective(2, sf, lm, true);
        break;
      case 0x3D:
      case 0x3E: {
        const bool base = (command & 0x3F) == 0x3E;
        i128 m[3];
        // Code 0x3E adds the old MAC, scaled back up by the shift that finish will take off.
        for (int i = 0; i < 3; ++i)
          m[i] = test44((base ? dr(25 + i) * (i128(1) << sf) : 0) + dr(8) * dr(9 + i), i);
        finish(m, sf, lm);
        break;
      }
      case 0x3F:
        for (int k = 0; k < 3; ++k) lit(k, false, true);
        break;
      default:
        break;
    }
  }
};

u32 pack(s32 ir) {
  const s32 q = ir >> 7;
  return q < 0 ? 0 : q > 31 ? 31 : u32(q);
}

}  // namespace

// Halving a doubled quotient after adding 1 rounds the reciprocal to nearest. i = 0 gives 512 -
// 0x101 = 255; i = 256 gives 256, below 0x101, so 0.
std::uint8_t reference_division_entry(unsigned i) {
  const unsigned p = (0x40000 / (0x100 + i) + 1) / 2;
  return std::uint8_t(p > 0x101 ? p - 0x101 : 0);
}

// Counting starts at 1 for the sign bit itself. Inverting negatives lets one loop look for the
// first differing bit, and the bound stops 0 and 0xFFFFFFFF at 32.
std::uint32_t reference_leading_count(std::uint32_t value) {
  std::uint32_t x = (value & 0x80000000) ? ~value : value;
  std::uint32_t count = 1;
  while ((x & 0x40000000) == 0 && count < 32) {
    x <<= 1;
    ++count;
  }
  return count;
}

void reference_execute(GteState& state, std::uint32_t command) {
  Model model{state};
  model.first_count = state.header[0];
  model.run(command);
  auto& r = state.regs;
  u32 flag = model.flag & 0x7FFFF000;
  // Bit 31 sums up bits 30-23 and 18-13. The IR3 bit 22, the colour bits 21-19 and bit 12 do not
  // raise it.
  if (flag & 0x7F87E000) flag |= 0x80000000;
  r[32 + 31] = flag;
  r[15] = r[14];
  const u32 packed = pack(s32(r[9])) | pack(s32(r[10])) << 5 | pack(s32(r[11])) << 10;
  r[28] = r[29] = packed;
}

}  // namespace gte_test
