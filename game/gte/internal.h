// Inside the coprocessor emulation: flag bits and the small steps every command shares.
#pragma once

#include "gte/gte.h"
#include "runtime/arithmetic.h"
#include "runtime/memory.h"

namespace gte {

constexpr u32 kFlagErrorMask = 0x7F87E000;
constexpr s64 kMax44 = (s64(1) << 43) - 1;
constexpr s64 kMin44 = -(s64(1) << 43);

// Three products of 16-bit values move a sum less than 2^32: a start within this of zero keeps
// every partial sum inside 44 bits, so the accumulation tests cannot fire.
constexpr s64 kStartRoom = kMax44 - (s64(1) << 32);
constexpr bool room_for_three(s64 start) { return start <= kStartRoom && start >= -kStartRoom; }
constexpr bool fits16(s64 value) { return value >= -0x8000 && value <= 0x7FFF; }

constexpr u32 flag_summary(u32 flag) {
  flag &= 0x7FFFF000;
  return (flag & kFlagErrorMask) ? flag | 0x80000000 : flag;
}

constexpr u32 pack_component(s32 ir) { return ir < 128 ? 0 : ir >= 3968 ? 31 : u32(ir) >> 7; }

inline u32 pack_ir() {
  return pack_component(data(IR1)) | pack_component(data(IR2)) << 5 |
         pack_component(data(IR3)) << 10;
}

// SXYP = SXY2, FLAG summary, IRGB = ORGB = packed IR.
inline void refresh() {
  data(SXYP) = data(SXY2);
  control(FLAG) = s32(flag_summary(u32(control(FLAG))));
  const u32 packed = pack_ir();
  data(IRGB) = s32(packed);
  data(ORGB) = s32(packed);
}

// The refresh after a command whose FLAG bits are `flag`, FLAG written from them.
inline void refresh_with(u32 flag) {
  data(SXYP) = data(SXY2);
  control(FLAG) = s32(flag_summary(flag));
  const u32 packed = pack_ir();
  data(IRGB) = s32(packed);
  data(ORGB) = s32(packed);
}

// One accumulation step: tests the sum against 44 bits (component i = 0..2) and goes on with
// its low 44 bits sign-extended.
inline s64 accumulate(s64 sum, u32 i, u32& flag) {
  if (u64(sum - kMin44) >> 44) {
    flag |= sum > 0 ? 1u << (30 - i) : 1u << (27 - i);
  }
  return s64(u64(sum) << 20) >> 20;
}

inline s32 saturate_ir(s32 value, u32 i, s32 lm, u32& flag) {
  const s32 lower = lm ? 0 : -0x8000;
  if (value < lower) {
    flag |= 1u << (24 - i);
    return lower;
  }
  if (value > 0x7FFF) {
    flag |= 1u << (24 - i);
    return 0x7FFF;
  }
  return value;
}

// The same test on a sum that has not been cut to 32 bits.
inline void saturate_ir_wide(s64 value, u32 i, s32 lm, u32& flag) {
  if (value < (lm ? 0 : -0x8000) || value > 0x7FFF) {
    flag |= 1u << (24 - i);
  }
}

// MAC0's range test: bit 16 above, bit 15 below the signed 32-bit range.
inline void test_mac0(s64 value, u32& flag) {
  if (value > 0x7FFFFFFF) {
    flag |= 1u << 16;
  } else if (value < -s64(0x80000000)) {
    flag |= 1u << 15;
  }
}

inline s32 low16(s32 word) { return s16(word); }
inline s32 high16(s32 word) { return word >> 16; }

// NCLIP's sum from three screen words: twice the signed area they span.
inline s64 nclip_total(s32 p0, s32 p1, s32 p2) {
  const s64 x0 = low16(p0), y0 = high16(p0), x1 = low16(p1), y1 = high16(p1);
  const s64 x2 = low16(p2), y2 = high16(p2);
  return x0 * y1 + x1 * y2 + x2 * y0 - x0 * y2 - x1 * y0 - x2 * y1;
}

// The signed 32-bit sign-bit run count of LZCR.
inline u32 leading_sign_bits(s32 value) {
  const u32 x = u32(value ^ (value >> 31));
  return x == 0 ? 32 : u32(__builtin_clz(x));
}

void project_three(s32 shift, s32 lm);  // RTPT: vertices 0, 1, 2, the depth cue on the last

void write_ir(u32 i, s32 value);  // IR1-IR3 (i = 1..3) with the refresh
// All three IRs, then one refresh: the refresh depends only on the registers it reads, so the
// state equals three write_ir calls.
inline void write_ir3(s32 ir1, s32 ir2, s32 ir3) {
  data(IR1) = low16(ir1);
  data(IR2) = low16(ir2);
  data(IR3) = low16(ir3);
  refresh();
}
inline void push_color(s32 r, s32 g, s32 b) {
  data(RGB0) = data(RGB1);
  data(RGB1) = data(RGB2);
  data(RGB2) = s32(u32(r) | u32(g) << 8 | u32(b) << 16 | (u32(data(RGBC)) & 0xFF000000));
}

// The colour stage's last step on sums held by the caller, its FLAG bits added to `flag`.
[[gnu::always_inline]] inline void finish_sums(const s64* s, s32 shift, s32 lm, u32& flag) {
  s32 c[3];
  for (u32 i = 0; i < 3; ++i) {
    const s32 mac = s32(s[i] >> shift);
    data(MAC1 + i) = mac;
    data(IR1 + i) = saturate_ir(mac, i, lm, flag);
    const s32 color = mac >> 4;
    c[i] = color < 0 ? 0 : color > 255 ? 255 : color;
    if (c[i] != color) {
      flag |= 1u << (21 - i);
    }
  }
  push_color(c[0], c[1], c[2]);
}

// NCDS (interpolate) or NCCS of one normal: light matrix, colour matrix with the back colour,
// times RGBC, then the colour FIFO.
void light_normal(s32 vertex, s32 shift, s32 lm, bool interpolate);

// MVMVA of the rotation and V0 without translation, sf=1, lm=0 (the matrix products' step),
// inlined into the products. Sixteen-bit operands without a translation never leave 44 bits,
// so the sums are taken at once; a wider VZ0 takes the whole command.
[[gnu::always_inline]] inline void rotate_v0() {
  const s32 xy = data(VXY0);
  const s64 x = low16(xy), y = high16(xy), z = data(VZ0);
  if (!fits16(z)) {
    ::multiply_matrix_vector(0, 0, 3, 12, 0);
    return;
  }
  const s32 w0 = control(R11R12), w1 = control(R13R21), w2 = control(R22R23);
  const s32 w3 = control(R31R32), w4 = control(R33);
  const s32 mac0 = s32((low16(w0) * x + high16(w0) * y + low16(w1) * z) >> 12);
  const s32 mac1 = s32((high16(w1) * x + low16(w2) * y + high16(w2) * z) >> 12);
  const s32 mac2 = s32((low16(w3) * x + high16(w3) * y + low16(w4) * z) >> 12);
  u32 flag = 0;
  const s32 ir0 = saturate_ir(mac0, 0, 0, flag);
  const s32 ir1 = saturate_ir(mac1, 1, 0, flag);
  const s32 ir2 = saturate_ir(mac2, 2, 0, flag);
  data(MAC1) = mac0;
  data(MAC2) = mac1;
  data(MAC3) = mac2;
  data(IR1) = ir0;
  data(IR2) = ir1;
  data(IR3) = ir2;
  control(FLAG) |= s32(flag);
}

// GPL (base) or GPF: IR0 times IR1-IR3, plus MAC1-MAC3 for GPL, then the colour FIFO.
[[gnu::always_inline]] inline void interpolate_by_ir0(s32 shift, s32 lm, bool base) {
  const s64 ir0 = data(IR0);
  u32 flag = 0;
  s64 sums[3];
  for (u32 i = 0; i < 3; ++i) {
    const s64 start = base ? s64(data(MAC1 + i)) << shift : 0;
    sums[i] = accumulate(start + ir0 * data(IR1 + i), i, flag);
  }
  finish_sums(sums, shift, lm, flag);
  control(FLAG) |= s32(flag);
}

// SQR: IR1-IR3 squared.
inline void square_ir(s32 shift, s32 lm) {
  u32 flag = 0;
  for (u32 i = 0; i < 3; ++i) {
    const s64 ir = data(IR1 + i);
    const s32 mac = s32(accumulate(ir * ir, i, flag) >> shift);
    data(MAC1 + i) = mac;
    data(IR1 + i) = saturate_ir(mac, i, lm, flag);
  }
  control(FLAG) |= s32(flag);
}

}  // namespace gte
