// The matrix work the drawing stages share: a placement composed with the view on the geometry
// unit, column by column, as the stages do it (not through the library's CompMatrix).
#include "field/frame/drawing.h"
#include "gte/gte.h"

namespace field_drawing {

void compose_on_gte(u32 left, u32 right, u32 out) {
  qel_gte_SetRotMatrix(left);
  for (u32 column = 0; column < 3; ++column) {
    qel_gte_ldclmv(right + 2 * column);
    qel_gte_rtir();
    qel_gte_stclmv(out + 2 * column);
  }
  qel_gte_SetTransMatrix(left);
  qel_gte_ldlv0(right + __builtin_offsetof(MATRIX, t));
  qel_gte_rt();
  qel_gte_stlvnl(out + __builtin_offsetof(MATRIX, t));
}

void load_matrix(u32 m) {
  qel_gte_SetRotMatrix(m);
  qel_gte_SetTransMatrix(m);
}

}  // namespace field_drawing
