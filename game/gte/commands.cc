// qel_gte_execute: one coprocessor command on the register block, and its fixed shortcuts.
#include "gte/internal.h"

namespace gte {
namespace {

// Decodes a coprocessor command word into its fields and runs the command on the register block.
// Some commands gather their FLAG bits in a local that refresh_with receives at the end; for the
// others FLAG is cleared first, their stages OR bits into the register, and refresh closes the
// command. Colour commands pass data through IR1 to IR3: matrix steps leave their results there,
// and three 64-bit sums are built from them, optionally interpolated, then finished.
struct Fields {
  s32 shift, lm, cv, v, mx;
};

constexpr Fields fields_of(u32 command) {
  return {(command >> 19) & 1 ? 12 : 0, s32((command >> 10) & 1), s32((command >> 13) & 3),
          s32((command >> 15) & 3), s32((command >> 17) & 3)};
}

using Sums = s64[3];

// The callees cast this back to a pointer, so the sums' address must fit in 32 bits.
u32 address_of(Sums& sums) { return u32(reinterpret_cast<unsigned long>(&sums[0])); }

// The commands below add their FLAG bits to `flag`; qel_gte_execute writes FLAG once. Inlined
// into it and into the shortcuts, so their sums and flags stay in locals.
[[gnu::always_inline]] inline void nclip(u32& flag) {
  const s64 total = nclip_total(data(SXY0), data(SXY1), data(SXY2));
  test_mac0(total, flag);
  data(MAC0) = s32(total);
}

[[gnu::always_inline]] inline void set_mac_ir(const s64 (&s)[3], const Fields& f, u32& flag) {
  for (u32 i = 0; i < 3; ++i) {
    // Narrowed to 32 bits before saturation, so IR is clamped from the MAC value, not from the
    // wider sum.
    const s32 mac = s32(s[i] >> f.shift);
    data(MAC1 + i) = mac;
    data(IR1 + i) = saturate_ir(mac, i, f.lm, flag);
  }
}

[[gnu::always_inline]] inline void outer_product_command(const Fields& f, u32& flag) {
  const s64 r11 = low16(control(R11R12)), r22 = low16(control(R22R23));
  const s64 r33 = low16(control(R33));
  // Read up front because set_mac_ir overwrites IR1 to IR3.
  const s64 ir1 = data(IR1), ir2 = data(IR2), ir3 = data(IR3);
  s64 s[3];
  s[0] = accumulate(accumulate(r22 * ir3, 0, flag) - r33 * ir2, 0, flag);
  s[1] = accumulate(accumulate(r33 * ir1, 1, flag) - r11 * ir3, 1, flag);
  s[2] = accumulate(accumulate(r11 * ir2, 2, flag) - r22 * ir1, 2, flag);
  set_mac_ir(s, f, flag);
}

[[gnu::always_inline]] inline void average_z(s32 scale, s64 depths, u32& flag) {
  const s64 total = s64(scale) * depths;
  // The comparison below detects a bit newly raised by test_mac0, so `flag` must not already hold
  // one; both callers pass 0.
  const u32 before = flag;
  test_mac0(total, flag);
  data(MAC0) = s32(total);
  s32 otz;
  if (flag != before) {
    // The low word no longer gives the sign here, so the 64-bit total picks the limit.
    otz = total > 0 ? 0xFFFF : 0;
    flag |= 1u << 18;
  } else {
    // A total of 0x5000000 gives 0x5000; 0x10000000 gives 0x10000, which is clamped to 0xFFFF and
    // sets bit 18.
    otz = s32(total) >> 12;
    if (otz < 0 || otz > 0xFFFF) {
      otz = otz < 0 ? 0 : 0xFFFF;
      flag |= 1u << 18;
    }
  }
  data(OTZ) = otz;
}

void interpolate_and_finish(Sums& sums, const Fields& f, bool interpolate) {
  if (interpolate) {
    interpolate_far_color(address_of(sums), f.shift);
  }
  finish_color(address_of(sums), f.shift, f.lm);
}

void color_times_ir(Sums& sums) {
  const u32 rgbc = u32(data(RGBC));
  for (u32 i = 0; i < 3; ++i) {
    // An IR of 0x1000 acts as one: byte 0x80 gives 0x800000, the same as 0x80 << 16 in
    // bytes_times_65536.
    sums[i] = s64((rgbc >> (8 * i)) & 0xFF) * data(IR1 + i) * 16;
  }
}

void bytes_times_65536(Sums& sums, u32 color) {
  for (u32 i = 0; i < 3; ++i) {
    sums[i] = s64((color >> (8 * i)) & 0xFF) << 16;
  }
}

// NCDS, NCCS (no interpolation) for one normal.
void normal_color_cue(s32 vertex, const Fields& f, bool interpolate) {
  light_normal(vertex, f.shift, f.lm, interpolate);
}

void color_cue(const Fields& f, bool interpolate) {
  // Vector 3 is IR1 to IR3, so this starts from a light result already in the registers.
  multiply_matrix_vector(2, 3, 1, f.shift, f.lm);
  Sums sums;
  color_times_ir(sums);
  interpolate_and_finish(sums, f, interpolate);
}

void normal_color(s32 vertex, const Fields& f) {
  multiply_matrix_vector(1, vertex, 3, f.shift, f.lm);
  // Takes the IR values the previous step left, so the two cannot be swapped.
  multiply_matrix_vector(2, 3, 1, f.shift, f.lm);
  u32 flag = 0;
  s32 c[3];
  for (u32 i = 0; i < 3; ++i) {
    // MAC carries the colour times 16: 0x1230 becomes 0x123, is clamped to 255 and raises the
    // component's bit (21, 20 or 19).
    const s32 color = data(MAC1 + i) >> 4;
    c[i] = color < 0 ? 0 : color > 255 ? 255 : color;
    if (c[i] != color) {
      flag |= 1u << (21 - i);
    }
  }
  push_color(c[0], c[1], c[2]);
  control(FLAG) |= s32(flag);
}

void depth_cue_color(u32 color, const Fields& f) {
  Sums sums;
  bytes_times_65536(sums, color);
  interpolate_and_finish(sums, f, true);
}

void interpolate_ir(const Fields& f) {
  Sums sums;
  for (u32 i = 0; i < 3; ++i) {
    // Matches the far colour's factor of 4096 in the interpolation step.
    sums[i] = s64(data(IR1 + i)) * 4096;
  }
  interpolate_and_finish(sums, f, true);
}

void run(u32 command) {
  const Fields f = fields_of(command);
  switch (command & 0x3F) {
    case 0x01:
      transform_perspective(0, f.shift, f.lm, 1);
      break;
    case 0x10:
      depth_cue_color(u32(data(RGBC)), f);
      break;
    case 0x11:
      interpolate_ir(f);
      break;
    case 0x12:
      multiply_matrix_vector(f.mx, f.v, f.cv, f.shift, f.lm);
      break;
    case 0x13:
      normal_color_cue(0, f, true);
      break;
    case 0x14:
      color_cue(f, true);
      break;
    case 0x16:
      // FLAG is not cleared between vertices, so it ends as the union of all three passes.
      for (s32 v = 0; v < 3; ++v) {
        normal_color_cue(v, f, true);
      }
      break;
    case 0x1B:
      normal_color_cue(0, f, false);
      break;
    case 0x1C:
      color_cue(f, false);
      break;
    case 0x1E:
      normal_color(0, f);
      break;
    case 0x20:
      for (s32 v = 0; v < 3; ++v) {
        normal_color(v, f);
      }
      break;
    case 0x28:
      square_ir(f.shift, f.lm);
      break;
    case 0x29: {
      Sums sums;
      // Must come before the interpolation, which overwrites IR1 to IR3.
      color_times_ir(sums);
      interpolate_and_finish(sums, f, true);
      break;
    }
    case 0x2A:
      for (u32 pass = 0; pass < 3; ++pass) {
        // RGB0 is read again on each pass, not once before the loop.
        depth_cue_color(u32(data(RGB0)), f);
      }
      break;
    case 0x30:
      project_three(f.shift, f.lm);
      break;
    case 0x3D:
      interpolate_by_ir0(f.shift, f.lm, false);
      break;
    case 0x3E:
      interpolate_by_ir0(f.shift, f.lm, true);
      break;
    case 0x3F:
      for (s32 v = 0; v < 3; ++v) {
        normal_color_cue(v, f, false);
      }
      break;
    default:
      break;
  }
}

}  // namespace
}  // namespace gte

using namespace gte;

void qel_gte_execute(u32 command) {
  // The commands that write FLAG once, from a local; the rest start from FLAG 0 in the register.
  const Fields f = fields_of(command);
  u32 flag = 0;
  switch (command & 0x3F) {
    case 0x06:
      nclip(flag);
      break;
    case 0x0C:
      outer_product_command(f, flag);
      break;
    case 0x2D:
      // Widening the first depth makes the whole addition 64-bit, so it cannot overflow.
      average_z(control(ZSF3), s64(data(SZ1)) + data(SZ2) + data(SZ3), flag);
      break;
    case 0x2E:
      average_z(control(ZSF4), s64(data(SZ0)) + data(SZ1) + data(SZ2) + data(SZ3), flag);
      break;
    default:
      // The stages only OR into FLAG, so bits of an earlier command would otherwise survive.
      control(FLAG) = 0;
      run(command);
      refresh();
      return;
  }
  refresh_with(flag);
}

// Decodes to matrix 0 times vertex 0 plus TR, shift 12, lm 0.
void qel_gte_rt() { qel_gte_execute(0x00080012); }

// Each as qel_gte_execute of its command word, without the decoding.
void qel_gte_nclip() {
  u32 flag = 0;
  nclip(flag);
  refresh_with(flag);
}

void qel_gte_avsz3() {
  u32 flag = 0;
  average_z(control(ZSF3), s64(data(SZ1)) + data(SZ2) + data(SZ3), flag);
  refresh_with(flag);
}

void qel_gte_op0() {
  u32 flag = 0;
  // Bit 19 is clear in this word, so the shift is 0 and MAC keeps the unscaled products.
  outer_product_command(fields_of(0x0170000C), flag);
  refresh_with(flag);
}

void qel_gte_nccs() {
  control(FLAG) = 0;
  light_normal(0, 12, 1, false);
  refresh();
}
// Field cv is 3 here, which drops the translation that qel_gte_rt adds.
void qel_gte_rtv0() { qel_gte_execute(0x00086012); }
// Also untranslated, but v is 3, so the input is IR1 to IR3 instead of a vertex.
void qel_gte_rtir() { qel_gte_execute(0x0009E012); }
