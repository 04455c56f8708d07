// The console geometry library: matrices, transforms and projection, lighting, vectors and roots,
// with the cores they share. Arguments are game addresses unless named as values.
#pragma once

#include "gte/gte.h"
#include "runtime/types.h"
#include "system/global_addresses.h"

namespace geometry {

// Game globals and tables of the game's executable (read, never built here).
constexpr u32 rcossin_tbl =
    game_globals::system_cossin_tbl;  // 4096 words: sine low half, cosine high half
constexpr u32 kMatrixStackDepth = game_globals::system_matrix_stack_depth;  // bytes, 0 to 640
constexpr u32 kMatrixStack =
    game_globals::system_matrix_stack;                       // 20 entries of control registers 0-7
constexpr u32 kRootTable = game_globals::system_root_table;  // indexed by the mantissa 64..255
constexpr u32 kInverseRootTable =
    game_globals::system_inverse_root_table;  // indexed by the mantissa 64..255
constexpr u32 kArctangentTable = game_globals::system_arctangent_table;  // 1025 halfwords

// Writes the fixed index tables of module data (translation registers and scalings). Inline,
// so the module's start writes them without linking the library.
inline void install_tables() {
  const s32 translation[4] = {5, 13, 21, -1};
  for (u32 i = 0; i < 4; ++i) {
    at<s32>(gte::kTranslationTable + 4 * i) = translation[i];
  }
  for (u32 k = 0; k < 9; ++k) {
    at<s32>(gte::kScaleRowsTable + 4 * k) = s32(k / 3);
    at<s32>(gte::kScaleColumnsTable + 4 * k) = s32(k % 3);
  }
}

}  // namespace geometry

// The library's vector and matrix records (4096 = 1.0 in unit vectors and matrix elements).
struct SVECTOR {
  s16 vx, vy, vz, pad;
};
struct VECTOR {
  s32 vx, vy, vz, pad;
};
struct MATRIX {
  s16 m[3][3];
  u16 pad;
  s32 t[3];
};
static_assert(sizeof(SVECTOR) == 8 && sizeof(VECTOR) == 16 && sizeof(MATRIX) == 32);

// Cores.
void set_rotation(u32 m);
void set_matrix(u32 m, u32 first);
void multiply_columns(u32 a, u32 b, u32 out);
void store_product(u32 dst, u32 src);
void libgte_multiply_matrix_in_place(u32 a, u32 b);
void libgte_rotate_svector(u32 in, u32 out);
void libgte_transpose_matrix(u32 src, u32 dst);
void rotate_rows(u32 m, s32 s, s32 c, u32 row_a, u32 row_b);
u32 scale_matrix(u32 m, u32 v, u32 table);
void rotate_long_vector(u32 in, u32 out);
void outer_product(u32 a, u32 b, u32 out, u32 command);
void normalize_vector(u32 v);
s32 ratan2(s32 y, s32 x);
u32 project_quad(u32 v0, u32 v1, u32 v2, u32 v3, u32 s0, u32 s1, u32 s2, u32 s3, u32 p);
s32 libgte_project_front_quad(u32 v0, u32 v1, u32 v2, u32 v3, u32 s0, u32 s1, u32 s2, u32 s3, u32 p,
                              u32 otz, u32 flag);

// Matrices.
void RotMatrix(u32 angles, u32 m);
void RotMatrixYXZ(u32 angles, u32 m);
void RotMatrixX(s32 angle, u32 m);
void RotMatrixY(s32 angle, u32 m);
void RotMatrixZ(s32 angle, u32 m);
void MulMatrix0(u32 m1, u32 m2, u32 r);
void MulMatrix2(u32 m1, u32 m2);
u32 CompMatrix(u32 m1, u32 m2, u32 r);
void ScaleMatrix(u32 m, u32 v);
void ScaleMatrixL(u32 m, u32 v);
void TransMatrix(u32 m, u32 v);
void PushMatrix();
void PopMatrix();

// Transforms and projection.
void InitGeom();
void SetGeomOffset(s32 x, s32 y);
void SetGeomScreen(s32 h);
void ReadGeomOffset(u32 x, u32 y);
void RotTrans(u32 v, u32 r, u32 flag);
void RotTransSV(u32 v, u32 r, u32 flag);
void ApplyMatrix(u32 m, u32 v, u32 r);
void ApplyMatrixLV(u32 m, u32 v, u32 r);
s32 RotTransPers(u32 v, u32 sxy, u32 p, u32 flag);
s32 RotTransPers3(u32 v0, u32 v1, u32 v2, u32 s0, u32 s1, u32 s2, u32 p, u32 flag);
s32 RotTransPers4(u32 v0, u32 v1, u32 v2, u32 v3, u32 s0, u32 s1, u32 s2, u32 s3, u32 p, u32 flag);
s32 RotAverage4(u32 v0, u32 v1, u32 v2, u32 v3, u32 s0, u32 s1, u32 s2, u32 s3, u32 p, u32 flag);
s32 NormalClip(u32 sxy0, u32 sxy1, u32 sxy2);

// Lighting, colour and fog.
void SetLightMatrix(u32 m);
void SetColorMatrix(u32 m);
void SetFarColor(s32 r, s32 g, s32 b);
void SetFogNearFar(s32 near, s32 far, s32 h);
void NormalColor(u32 n, u32 c);
void NormalColor3(u32 n0, u32 n1, u32 n2, u32 c0, u32 c1, u32 c2);
void NormalColorCol(u32 n, u32 base, u32 c);
void NormalColorCol3(u32 n0, u32 n1, u32 n2, u32 base, u32 c0, u32 c1, u32 c2);

// Vectors and roots.
void VectorNormal(u32 v, u32 r);
void VectorNormalS(u32 v, u32 r);
void Square0(u32 v, u32 r);
s32 SquareRoot0(s32 a);
void OuterProduct0(u32 a, u32 b, u32 r);
void OuterProduct12(u32 a, u32 b, u32 r);
// Only the module calls it; a host test beside the C library sees that library's abs.
#if defined(__wasm32__)
u32 abs(s32 value);
#endif
