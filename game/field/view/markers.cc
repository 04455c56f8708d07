// Small drawing helpers: markers projected through a matrix and linked at entry 1, the matrix
// helpers, the clamped texture coordinates of a quad and the status panel's piece coordinates.
#include "field/draw.h"
#include "field/view/screen.h"
#include "gte/gte.h"
#include "system/gpu.h"

using namespace field;

namespace {

constexpr u32 kMarkerEntry = 4;  // byte offset of entry 1
constexpr s16 kStandingHalfWidth = 8;
constexpr s16 kStandingHeight = 10;

// Writes the four projected corners into the marker's quad for the given buffer. This replaces the
// GTE rotation and translation, so a caller pushes the matrices first and link_and_restore pops
// them. The interpolation and flag results are dropped, so the quad is linked whatever the
// projection reports.
POLY_FT4& project(u32 marker, u32 matrix, s32 buffer) {
  FieldMarker& m = folded<FieldMarker>(marker);
  POLY_FT4& q = m.poly[buffer];
  set_rotation(matrix);
  qel_gte_SetTransMatrix(matrix);
  s32 interpolation = 0, flag = 0;
  RotAverage4(address_of(&m.v[0]), address_of(&m.v[1]), address_of(&m.v[2]), address_of(&m.v[3]),
              address_of(&q.x0), address_of(&q.x1), address_of(&q.x2), address_of(&q.x3),
              address_of(&interpolation), address_of(&flag));
  return q;
}

// Links the quad at entry 1 and gives the caller its matrices back.
void link_and_restore(u32 ot, POLY_FT4& q) {
  AddPrim(ot + kMarkerEntry, address_of(&q));
  PopMatrix();
}

// Texture coordinates are single bytes, so a bare cast would wrap 256 to 0 and -1 to 255; here
// they become 255 and 0.
u8 clamped(s16 v) {
  if (v < 1) return 0;
  return v > 255 ? 255 : static_cast<u8>(v);
}

}  // namespace

extern "C" {

void field_marker_project_and_link(u32 ot, u32 marker, u32 matrix, s32 buffer) {
  PushMatrix();
  link_and_restore(ot, project(marker, matrix, buffer));
}

void field_marker_link_standing_sprite(u32 ot, u32 marker, u32 matrix, s32 buffer) {
  PushMatrix();
  POLY_FT4& q = project(marker, matrix, buffer);
  // The projection only supplies an anchor: the middle of corners 2 and 3, and corner 3's height.
  // Both are read before the corners are overwritten. With x2 = 100, x3 = 120 and y3 = 80, the
  // quad spans x 102 to 118 and y 70 to 80, the same size at any distance.
  const s16 c = static_cast<s16>((q.x2 + q.x3) / 2);
  const s16 y = q.y3;
  const s16 left = static_cast<s16>(c - kStandingHalfWidth);
  const s16 right = static_cast<s16>(c + kStandingHalfWidth);
  const s16 top = static_cast<s16>(y - kStandingHeight);
  q.x0 = left, q.y0 = top, q.x1 = right, q.y1 = top;
  q.x2 = left, q.y2 = y, q.x3 = right, q.y3 = y;
  link_and_restore(ot, q);
}

void field_matrix_clear_translation(u32 m) {
  MATRIX& r = folded<MATRIX>(m);
  r.t[0] = r.t[1] = r.t[2] = 0;
}

void field_matrix_copy(u32 destination, u32 source) {
  field_matrix_copy_rotation(destination, source);
  field_matrix_copy_translation(destination, source);
}

// Copies the 3x3 part alone; the destination keeps its translation.
void field_matrix_copy_rotation(u32 destination, u32 source) {
  MATRIX& d = folded<MATRIX>(destination);
  const MATRIX& s = folded<MATRIX>(source);
  for (u32 i = 0; i < 3; ++i) {
    for (u32 j = 0; j < 3; ++j) d.m[i][j] = s.m[i][j];
  }
}

void field_matrix_copy_translation(u32 destination, u32 source) {
  MATRIX& d = folded<MATRIX>(destination);
  const MATRIX& s = folded<MATRIX>(source);
  for (u32 k = 0; k < 3; ++k) d.t[k] = s.t[k];
}

void field_matrix_set_identity(u32 m) {
  // Zero angles make RotMatrix write 4096 (1.0) on the diagonal. It leaves the translation alone,
  // hence the separate clear.
  SVECTOR angles = {0, 0, 0, 0};
  RotMatrix(address_of(&angles), m);
  field_matrix_clear_translation(m);
}

// Fills the first row with a, b, c and the rest of the first column with d, e; the translation
// stays as it was.
void field_matrix_set_rotation(u32 m, s16 a, s16 b, s16 c, s16 d, s16 e) {
  MATRIX& r = folded<MATRIX>(m);
  r.m[0][0] = a, r.m[0][1] = b, r.m[0][2] = c;
  r.m[1][0] = d, r.m[1][1] = 0, r.m[1][2] = 0;
  r.m[2][0] = e, r.m[2][1] = 0, r.m[2][2] = 0;
}

void field_set_quad_uvs_clamped(u32 quad, s16 u0, s16 v0, s16 u1, s16 v1, s16 u2, s16 v2, s16 u3,
                                s16 v3) {
  POLY_FT4& q = folded<POLY_FT4>(quad);
  q.u0 = clamped(u0), q.v0 = clamped(v0);
  q.u1 = clamped(u1), q.v1 = clamped(v1);
  q.u2 = clamped(u2), q.v2 = clamped(v2);
  q.u3 = clamped(u3), q.v3 = clamped(v3);
}

void field_status_panel_set_piece_uv(s32 piece, s32 du, s32 dv) {
  // Only the current draw buffer's quad changes, so the other buffer keeps its old coordinates
  // until a call made while it is current.
  const u32 quads = at<u32>(kStatusPanelQuads + 4 * static_cast<u32>(draw_buffer_index()));
  const u32 quad = quads + sizeof(POLY_FT4) * static_cast<u32>(piece);
  const u16 frame_index =
      at<PanelPiece>(kStatusPanelPieces + sizeof(PanelPiece) * static_cast<u32>(piece)).frame;
  const PanelFrame& frame =
      at<PanelFrame>(kStatusPanelTextureFrames + sizeof(PanelFrame) * frame_index);
  const s16 left = static_cast<s16>(du + static_cast<s16>(frame.u));
  // The sum wraps to 16 bits, so a negative dv works: v = 40 and dv = -1 give 38.
  const s16 top = static_cast<s16>(frame.v + (static_cast<u32>(dv) & 0xFFFF) - 1);
  const s16 bottom = static_cast<s16>(top + frame.h);
  const s16 right = static_cast<s16>(left + frame.w);
  // Corners 0 and 1 take the bottom edge, corners 2 and 3 the top.
  field_set_quad_uvs_clamped(quad, left, bottom, right, bottom, left, top, right, top);
}

}  // extern "C"
