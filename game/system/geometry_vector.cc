// Geometry library: the long-vector rotation, normalisation, squares, roots, cross products and
// the two-argument arctangent.
#include "gte/internal.h"
#include "system/geometry.h"
#include "system/geometry_inline.h"

using namespace gte;
using namespace geometry;

namespace {

// A component split by magnitude, the sign kept on both parts.
struct Split {
  s32 hi, lo;
};

// x equals hi * 32768 + lo: -40000 becomes -1 and -7232. hi fits a signed 16-bit register while
// the magnitude is below 2^30.
Split split(s32 x) {
  const u32 magnitude = x < 0 ? 0u - u32(x) : u32(x);
  const s32 hi = s32(magnitude >> 15), lo = s32(magnitude & 0x7FFF);
  return x < 0 ? Split{-hi, -lo} : Split{hi, lo};
}

}  // namespace

// Rotates 32-bit components in two passes, because the coprocessor takes 16-bit inputs. The input
// is read completely before out is written.
void rotate_long_vector(u32 in, u32 out) {
  Split parts[3];
  for (u32 i = 0; i < 3; ++i) {
    parts[i] = split(folded<s32>(in + 4 * i));
  }
  write_ir3(parts[0].hi, parts[1].hi, parts[2].hi);
  control(FLAG) = 0;
  multiply_matrix_vector(0, 3, 3, 0, 0);
  refresh();
  // The second pass overwrites MAC, so the high results are copied out first.
  const s32 high[3] = {data(MAC1), data(MAC2), data(MAC3)};
  write_ir3(parts[0].lo, parts[1].lo, parts[2].lo);
  control(FLAG) = 0;
  multiply_matrix_vector(0, 3, 3, 12, 0);
  refresh();
  for (u32 i = 0; i < 3; ++i) {
    // The high pass skips the 12-bit shift, so its weight is 32768 / 4096 = 8. For 40000 and an
    // element of 4096: 8 * 4096 + 7232 = 40000.
    folded<s32>(out + 4 * i) = data(MAC1 + i) + 8 * high[i];
  }
}

void outer_product(u32 a, u32 b, u32 out, u32 command) {
  // The first operand is loaded into the diagonal of the rotation matrix, so these three registers
  // are saved and put back to preserve the caller's rotation.
  const s32 saved0 = control(R11R12), saved2 = control(R22R23), saved4 = control(R33);
  qel_gte_ldopv1(a);
  qel_gte_ldopv2(b);
  qel_gte_execute(command);
  qel_gte_stlvnl(out);
  control(R11R12) = saved0;
  control(R22R23) = saved2;
  control(R33) = saved4;
}

void normalize_vector(u32 v) {
  s32 w[3] = {folded<s32>(v), folded<s32>(v + 4), folded<s32>(v + 8)};
  normalize_values(w);
  for (u32 i = 0; i < 3; ++i) {
    folded<s32>(v + 4 * i) = w[i];
  }
}

// Returns an angle with 4096 steps per turn, from -2048 to 2048. The smaller magnitude is divided
// by the larger, giving a table index of 0 to 1024.
s32 ratan2(s32 y, s32 x) {
  if (y == 0 && x == 0) {
    return 0;
  }
  const s32 a = y < 0 ? -y : y, b = x < 0 ? -x : x;
  s32 angle;
  if (a < b) {
    // From 2^21 upward the shift by 10 would overflow, so the divisor is reduced instead; it is
    // then at least 2048 and cannot be zero.
    const s32 i = a < (1 << 21) ? mips_quotient(a << 10, b) : mips_quotient(a, b >> 10);
    angle = folded<s16>(kArctangentTable + 2 * u32(i));
  } else {
    const s32 i = b < (1 << 21) ? mips_quotient(b << 10, a) : mips_quotient(b, a >> 10);
    // Past 45 degrees the ratio is inverted and the angle taken from a quarter turn: y = 5, x = 0
    // gives index 0 and 1024.
    angle = 1024 - folded<s16>(kArctangentTable + 2 * u32(i));
  }
  if (x < 0) {
    angle = 2048 - angle;
  }
  return y < 0 ? -angle : angle;
}

void VectorNormal(u32 v, u32 r) {
  s32 w[3] = {folded<s32>(v), folded<s32>(v + 4), folded<s32>(v + 8)};
  normalize_values(w);
  for (u32 i = 0; i < 3; ++i) {
    folded<s32>(r + 4 * i) = w[i];
  }
}

// Writes three halfwords, leaving the pad of r unchanged. All of v is read first, so r may overlap
// it.
void VectorNormalS(u32 v, u32 r) {
  s32 w[3] = {folded<s32>(v), folded<s32>(v + 4), folded<s32>(v + 8)};
  normalize_values(w);
  for (u32 i = 0; i < 3; ++i) {
    folded<s16>(r + 2 * i) = s16(w[i]);
  }
}

void Square0(u32 v, u32 r) {
  qel_gte_ldlvl(v);
  qel_gte_execute(0x4AA00428);
  qel_gte_stlvnl(r);
}

// Zero returns 0. For 10000, with 18 leading zeros, the table index is 10000 >> 6 = 156, within 64
// to 255.
s32 SquareRoot0(s32 a) { return square_root_value(a); }

void OuterProduct0(u32 a, u32 b, u32 r) { outer_product(a, b, r, 0x4B70000C); }
void OuterProduct12(u32 a, u32 b, u32 r) { outer_product(a, b, r, 0x4B78000C); }

// Negating as unsigned gives 0x80000000 for the lowest s32, without signed overflow.
u32 abs(s32 value) { return value < 0 ? 0u - u32(value) : u32(value); }
