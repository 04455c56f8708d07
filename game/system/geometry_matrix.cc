// Geometry library: rotation builders, products through the coprocessor, scaling, the matrix stack.
#include "gte/internal.h"
#include "system/geometry.h"

using namespace gte;
using namespace geometry;

namespace {

struct SinCos {
  s32 s, c;
};

// A turn is 4096 steps and larger angles wrap. Negative angles look up their magnitude and negate
// the sine, as cosine is even: -1024 reads entry 1024 and returns -4096 and 0. The negation is
// unsigned so that the lowest s32 does not overflow.
SinCos sin_cos(s32 angle) {
  const u32 index = (angle < 0 ? 0u - u32(angle) : u32(angle)) & 0xFFF;
  const u32 entry = folded<u32>(rcossin_tbl + 4 * index);
  const s32 s = s16(entry);
  return {angle < 0 ? -s : s, s16(entry >> 16)};
}

// Rows are 6 bytes apart and elements 2; the value is cut to its low 16 bits.
void store_element(u32 m, u32 row, u32 column, s32 value) {
  folded<s16>(m + 6 * row + 2 * column) = s16(value);
}

s32 element(u32 m, u32 row, u32 column) { return folded<s16>(m + 6 * row + 2 * column); }

// Lets a local buffer be passed to the helpers that take u32 addresses.
u32 module_address(const void* p) { return u32(reinterpret_cast<unsigned long>(p)); }

}  // namespace

// Four words carry eight elements. The ninth is read as a halfword, since the other half of its
// word is padding. The translation registers keep their values.
void set_rotation(u32 m) {
  for (u32 i = 0; i < 4; ++i) {
    control(R11R12 + i) = folded<s32>(m + 4 * i);
  }
  control(R33) = folded<s16>(m + 16);
}

// first selects the destination control registers, so one routine serves the light and the colour
// matrix. The fifth word goes over whole, padding included.
void set_matrix(u32 m, u32 first) {
  for (u32 i = 0; i < 5; ++i) {
    qel_gte_write_control(first + i, folded<u32>(m + 4 * i));
  }
}

// Computes a * b by rotating the columns of b through a. All of b is read before out is written.
// Afterwards a is still in the rotation registers, which CompMatrix relies on and other callers
// must expect.
void multiply_columns(u32 a, u32 b, u32 out) {
  set_rotation(a);
  s32 product[3][3];  // [column][row]
  for (u32 j = 0; j < 3; ++j) {
    // The mask stops a negative first element from spilling its sign into the upper half: -1 and 2
    // pack to 0x0002FFFF.
    data(VXY0) = s32((u32(element(b, 0, j)) & 0xFFFF) | u32(element(b, 1, j)) << 16);
    data(VZ0) = element(b, 2, j);
    control(FLAG) = 0;
    rotate_v0();
    for (u32 i = 0; i < 3; ++i) {
      product[j][i] = data(IR1 + i);
    }
  }
  // Each column's refresh would be overwritten by the next one's: only the last is kept.
  refresh();
  const auto pair = [](s32 low, s32 high) { return (u32(low) & 0xFFFF) | u32(high) << 16; };
  // product is indexed by column first, while the matrix in memory runs along rows, so the first
  // word pairs columns 0 and 1 of row 0.
  folded<u32>(out) = pair(product[0][0], product[1][0]);
  folded<u32>(out + 4) = pair(product[2][0], product[0][1]);
  folded<u32>(out + 8) = pair(product[1][1], product[2][1]);
  folded<u32>(out + 12) = pair(product[0][2], product[1][2]);
  // The word write also covers the pad halfword, with the element's sign extension.
  folded<s32>(out + 16) = product[2][2];
}

// Copies 20 bytes, the nine elements and the pad, so the translation at offset 20 of dst survives.
void store_product(u32 dst, u32 src) {
  for (u32 i = 0; i < 5; ++i) {
    folded<u32>(dst + 4 * i) = folded<u32>(src + 4 * i);
  }
}

void libgte_multiply_matrix_in_place(u32 a, u32 b) {
  u32 product[5];
  multiply_columns(a, b, module_address(product));
  store_product(a, module_address(product));
}

// Rotates by whatever matrix is current and adds no translation. The result is three words taken
// from the 16-bit IR registers, not from MAC.
void libgte_rotate_svector(u32 in, u32 out) {
  data(VXY0) = folded<s32>(in);
  data(VZ0) = folded<s16>(in + 4);
  control(FLAG) = 0;
  rotate_v0();
  refresh();
  for (u32 i = 0; i < 3; ++i) {
    folded<s32>(out + 4 * i) = data(IR1 + i);
  }
}

void libgte_transpose_matrix(u32 src, u32 dst) {
  // The whole source is copied first, so src and dst may be the same matrix.
  s32 m[3][3];
  for (u32 r = 0; r < 3; ++r) {
    for (u32 c = 0; c < 3; ++c) {
      m[r][c] = element(src, r, c);
    }
  }
  for (u32 r = 0; r < 3; ++r) {
    for (u32 c = 0; c < 3; ++c) {
      store_element(dst, r, c, m[c][r]);
    }
  }
}

// row_a and row_b are byte offsets of rows: 0, 6 or 12. Both old rows are saved first because each
// new row mixes the two. With s = 4096 and c = 0, row a becomes -b and row b becomes the old a.
void rotate_rows(u32 m, s32 s, s32 c, u32 row_a, u32 row_b) {
  s32 a[3], b[3];
  for (u32 k = 0; k < 3; ++k) {
    a[k] = folded<s16>(m + row_a + 2 * k);
    b[k] = folded<s16>(m + row_b + 2 * k);
  }
  for (u32 k = 0; k < 3; ++k) {
    folded<s16>(m + row_a + 2 * k) = s16((c * a[k] - s * b[k]) >> 12);
    folded<s16>(m + row_b + 2 * k) = s16((c * b[k] + s * a[k]) >> 12);
  }
}

// table gives, for each element in row order, which component of v scales it. 4096 leaves an
// element as it is and 2048 halves it. The product is formed in 32 bits, so an element of 4096
// needs a factor below 524288.
u32 scale_matrix(u32 m, u32 v, u32 table) {
  const s32 scale[4] = {folded<s32>(v), folded<s32>(v + 4), folded<s32>(v + 8), 0};
  for (u32 k = 0; k < 8; ++k) {
    const s32 factor = scale[u32(folded<s32>(table + 4 * k)) & 3];
    folded<s16>(m + 2 * k) = s16((factor * folded<s16>(m + 2 * k)) >> 12);
  }
  // The ninth element is stored as a full word, overwriting the padding, so it is handled outside
  // the loop.
  const s32 factor = scale[u32(folded<s32>(table + 32)) & 3];
  folded<s32>(m + 16) = (factor * folded<s16>(m + 16)) >> 12;
  return m;
}

// Builds Z * Y * X, so a vector is turned about X first and Z last. Only the nine elements are
// written; the translation stays.
void RotMatrix(u32 angles, u32 m) {
  const auto [sx, cx] = sin_cos(folded<s16>(angles));
  const auto [sy, cy] = sin_cos(folded<s16>(angles + 2));
  const auto [sz, cz] = sin_cos(folded<s16>(angles + 4));
  // Each product returns to 12 fraction bits before the next multiplication, since three factors
  // of 4096 would need more than 32 bits. Merging the shifts would also change the rounding.
  const s32 sysx = (sy * sx) >> 12, cxsy = (cx * sy) >> 12;
  store_element(m, 0, 0, (cz * cy) >> 12);
  store_element(m, 0, 1, ((cz * sysx) >> 12) - ((cx * sz) >> 12));
  store_element(m, 0, 2, ((cz * cxsy) >> 12) + ((sz * sx) >> 12));
  store_element(m, 1, 0, (cy * sz) >> 12);
  store_element(m, 1, 1, ((cz * cx) >> 12) + ((sysx * sz) >> 12));
  store_element(m, 1, 2, ((cxsy * sz) >> 12) - ((cz * sx) >> 12));
  store_element(m, 2, 0, -sy);
  store_element(m, 2, 1, (cy * sx) >> 12);
  store_element(m, 2, 2, (cy * cx) >> 12);
}

// Builds Y * X * Z: a vector is turned about Z first, then X, then Y.
void RotMatrixYXZ(u32 angles, u32 m) {
  const auto [sx, cx] = sin_cos(folded<s16>(angles));
  const auto [sy, cy] = sin_cos(folded<s16>(angles + 2));
  const auto [sz, cz] = sin_cos(folded<s16>(angles + 4));
  const s32 sxsy = (sx * sy) >> 12, sxcy = (sx * cy) >> 12;
  store_element(m, 0, 0, ((cz * cy) >> 12) + ((sz * sxsy) >> 12));
  store_element(m, 0, 1, ((sxsy * cz) >> 12) - ((sz * cy) >> 12));
  store_element(m, 0, 2, (cx * sy) >> 12);
  store_element(m, 1, 0, (cx * sz) >> 12);
  store_element(m, 1, 1, (cx * cz) >> 12);
  store_element(m, 1, 2, -sx);
  store_element(m, 2, 0, ((sxcy * sz) >> 12) - ((cz * sy) >> 12));
  store_element(m, 2, 1, ((sz * sy) >> 12) + ((cz * sxcy) >> 12));
  store_element(m, 2, 2, (cx * cy) >> 12);
}

// Multiplies the rotation onto the left of m, so it takes effect after the rotation m already
// holds.
void RotMatrixX(s32 angle, u32 m) {
  const auto [s, c] = sin_cos(angle);
  rotate_rows(m, s, c, 6, 12);
}

void RotMatrixY(s32 angle, u32 m) {
  const auto [s, c] = sin_cos(angle);
  // The sine is negated because in a Y rotation row 0 gains s times row 2, the opposite sign to
  // the X and Z cases.
  rotate_rows(m, -s, c, 0, 12);
}

void RotMatrixZ(s32 angle, u32 m) {
  const auto [s, c] = sin_cos(angle);
  rotate_rows(m, s, c, 0, 6);
}

void MulMatrix0(u32 m1, u32 m2, u32 r) {
  u32 product[5];
  multiply_columns(m1, m2, module_address(product));
  store_product(r, module_address(product));
}

void MulMatrix2(u32 m1, u32 m2) {
  u32 product[5];
  multiply_columns(m1, m2, module_address(product));
  store_product(m2, module_address(product));
}

// Combines two transforms so that r applies m2 first and then m1. The new translation is m2's,
// rotated by m1, plus m1's own.
u32 CompMatrix(u32 m1, u32 m2, u32 r) {
  const s32 t0 = folded<s32>(m2 + 20), t1 = folded<s32>(m2 + 24), t2 = folded<s32>(m2 + 28);
  MulMatrix0(m1, m2, r);
  // The vertex registers hold 16 bits per component, so m2's translation must lie in -32768 to
  // 32767. No matrix is loaded here, as MulMatrix0 has left m1 in the rotation registers.
  data(VXY0) = s32((u32(t0) & 0xFFFF) | u32(t1) << 16);
  data(VZ0) = s16(t2);
  control(FLAG) = 0;
  rotate_v0();
  refresh();
  for (u32 i = 0; i < 3; ++i) {
    // MAC is used because IR would limit the rotated translation to 16 bits.
    folded<s32>(r + 20 + 4 * i) = folded<s32>(m1 + 20 + 4 * i) + data(MAC1 + i);
  }
  return r;
}

// The module's start writes the tables; a module entered only through a test entry never
// started, so the scalings write them too.
void ScaleMatrix(u32 m, u32 v) {
  install_tables();
  // Scales column k by component k of v, so the scaling acts before the rotation; ScaleMatrixL
  // scales rows and acts after it.
  scale_matrix(m, v, kScaleColumnsTable);
}

void ScaleMatrixL(u32 m, u32 v) {
  install_tables();
  scale_matrix(m, v, kScaleRowsTable);
}

void TransMatrix(u32 m, u32 v) {
  for (u32 i = 0; i < 3; ++i) {
    folded<s32>(m + 20 + 4 * i) = folded<s32>(v + 4 * i);
  }
}

void PushMatrix() {
  s32& depth = folded<s32>(kMatrixStackDepth);
  // The depth counts bytes, 32 per entry, so 640 means 20 entries are in use. A push beyond that
  // is ignored and does not report it.
  if (depth > 639) {
    return;
  }
  for (u32 i = 0; i < 8; ++i) {
    folded<s32>(kMatrixStack + u32(depth) + 4 * i) = control(i);
  }
  depth += 32;
}

void PopMatrix() {
  s32& depth = folded<s32>(kMatrixStackDepth);
  if (depth <= 0) {
    return;
  }
  // The depth points at the first free entry, so it is lowered before reading. A pop on an empty
  // stack leaves the registers alone.
  depth -= 32;
  for (u32 i = 0; i < 8; ++i) {
    qel_gte_write_control(i, folded<u32>(kMatrixStack + u32(depth) + 4 * i));
  }
}
