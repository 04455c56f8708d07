// Vertex rectangles and a panel's frame: the four corner pieces cut from the sprite sheet and
// the four edges stretched between them, each written into copy `buffer_index`; and the panel's
// close.
#include "member_change/member_change.h"
#include "menu/menu.h"
#include "menu/sheet_cells.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace menu;

// The slot must already hold an allocated block, because its pointer is followed as it stands.
MenuPanel& panel(s32 index) { return folded<MenuPanel>(state().panel_blocks[index]); }

// A piece has two quads, one per copy, but a single vertex set: a layout changes texture and
// colour in the current copy alone, while the new position applies to both.
u32 frame_quad(MenuPanel& p, u32 k) { return address_of(&p.frame_quads[k][layout_copy()]); }

// The texture corners of an edge strip on the frame image.
struct EdgeTexture {
  u8 u_first, u_last, v_first, v_last;
};

// The texture corners follow the vertex order of member_change_set_rect_verts: top left, top
// right, bottom left, bottom right. Page and palette are not written, so the quad must hold them
// already.
void set_edge_texture(u32 quad, const EdgeTexture& t) {
  POLY_FT4& q = folded<POLY_FT4>(quad);
  q.u0 = t.u_first, q.v0 = t.v_first;
  q.u1 = t.u_last, q.v1 = t.v_first;
  q.u2 = t.u_first, q.v2 = t.v_last;
  q.u3 = t.u_last, q.v3 = t.v_last;
}

// One edge: two halves (frame quads `first` and `first` + 1) at the rectangles given, both
// textured from the same strip and made semi-transparent.
void layout_edge(s32 index, u32 first, const EdgeTexture& t, s32 x0, s32 y0, s32 x1, s32 y1, s32 w,
                 s32 h) {
  MenuPanel& p = panel(index);
  member_change_set_rect_verts(address_of(p.frame_verts[first]), x0, y0, w, h);
  member_change_set_rect_verts(address_of(p.frame_verts[first + 1]), x1, y1, w, h);
  for (u32 k = first; k < first + 2; k++) {
    set_edge_texture(frame_quad(p, k), t);
    member_change_quad_set_semi_transparent(frame_quad(p, k));
  }
}

constexpr u32 kCornerCells[4] = {kCellCornerTopLeft, kCellCornerTopRight, kCellCornerBottomLeft,
                                 kCellCornerBottomRight};
constexpr u32 kCorners = 4;
constexpr s32 kPiece = 16, kHalfPiece = 8;
// Pieces 4 to 11 are the edges, two halves each. The drawing in panel_opening.cc uses the same
// numbers, so both must change together.
constexpr u32 kTopEdge = 4, kBottomEdge = 6, kLeftEdge = 8, kRightEdge = 10;
constexpr EdgeTexture kTopStrip = {0, 7, 132, 148}, kBottomStrip = {8, 15, 132, 148};
constexpr EdgeTexture kLeftStrip = {16, 32, 132, 139}, kRightStrip = {16, 32, 140, 147};

// The corners cover 8 pixels inside each end, which leaves length - 16 for the two halves. A width
// of 100 gives 42: the halves run from x + 8 to x + 50 and on to x + 92, where the right corner
// begins.
s32 half_length(s32 length) { return (length - kPiece) / 2; }

}  // namespace

extern "C" {

// Pixels become offsets from the screen centre. A negative width or height swaps the sides and so
// turns the texture over, which the corner pieces use.
void member_change_set_rect_verts(u32 verts, s32 x, s32 y, s32 width, s32 height) {
  const s32 xs[4] = {x, x + width, x, x + width};
  const s32 ys[4] = {y, y, y + height, y + height};
  for (u32 i = 0; i < 4; i++) {
    SVECTOR& v = folded<SVECTOR>(verts + sizeof(SVECTOR) * i);
    v.vx = static_cast<s16>(xs[i] - kCentreX);
    v.vy = static_cast<s16>(ys[i] - kCentreY);
    v.vz = 0;
  }
}

// Shading stays on with a colour of 128, the level at which texels keep their own brightness.
void member_change_quad_set_semi_transparent(u32 quad) {
  SetSemiTrans(quad, 1);
  SetShadeTex(quad, 0);
  POLY_FT4& q = folded<POLY_FT4>(quad);
  q.r0 = q.g0 = q.b0 = 128;
}

void member_change_panel_layout_corners(s32 index, s32 x, s32 y, s32 width, s32 height) {
  MenuPanel& p = panel(index);
  // Starting over at pair 0 lets a growing panel, laid out again at each step, reuse the same four
  // pairs.
  p.prim_cursor = 0;
  // The corners share the first four pairs; a cell of more parts than are left is left out.
  for (u32 k = 0; k < kCorners; k++) {
    const u32 used = static_cast<u32>(p.prim_cursor);
    // The vertex sets below are fixed by corner, so picture and place agree only while each cell
    // yields one quad.
    p.prim_cursor += static_cast<s32>(
        draw_sheet_cell(kCornerCells[k], address_of(p.frame_quads[used]), kCorners - used, 0, 0));
    qel_loop_poll();
  }
  // Each piece is centred on a corner of the rectangle. With x 20, y 30, width 100 and height 60,
  // right is 128 and bottom 82, so the last piece covers 112 to 128 by 82 to 98, around (120, 90).
  const s32 right = x + width + kHalfPiece, bottom = y + height - kHalfPiece;
  member_change_set_rect_verts(address_of(p.frame_verts[0]), x - kHalfPiece, y + kHalfPiece, kPiece,
                               -kPiece);
  member_change_set_rect_verts(address_of(p.frame_verts[1]), right, y + kHalfPiece, -kPiece,
                               -kPiece);
  member_change_set_rect_verts(address_of(p.frame_verts[2]), x - kHalfPiece, bottom, kPiece,
                               kPiece);
  member_change_set_rect_verts(address_of(p.frame_verts[3]), right, bottom, -kPiece, kPiece);
  for (u32 k = 0; k < 4; k++) member_change_quad_set_semi_transparent(frame_quad(p, k));
}

void member_change_panel_layout_top_edge(s32 index, s32 x, s32 y, s32 width) {
  const s32 h = half_length(width);
  layout_edge(index, kTopEdge, kTopStrip, x + kHalfPiece, y - kHalfPiece, x + kHalfPiece + h,
              y - kHalfPiece, h, kPiece);
}

void member_change_panel_layout_bottom_edge(s32 index, s32 x, s32 y, s32 width, s32 height) {
  const s32 h = half_length(width), top = y + height - kHalfPiece;
  layout_edge(index, kBottomEdge, kBottomStrip, x + kHalfPiece, top, x + kHalfPiece + h, top, h,
              kPiece);
}

void member_change_panel_layout_left_edge(s32 index, s32 x, s32 y, s32 height) {
  const s32 h = half_length(height);
  layout_edge(index, kLeftEdge, kLeftStrip, x - kHalfPiece, y + kHalfPiece, x - kHalfPiece,
              y + kHalfPiece + h, kPiece, h);
}

void member_change_panel_layout_right_edge(s32 index, s32 x, s32 y, s32 width, s32 height) {
  const s32 h = half_length(height), left = x + width - kHalfPiece;
  layout_edge(index, kRightEdge, kRightStrip, left, y + kHalfPiece, left, y + kHalfPiece + h,
              kPiece, h);
}

void member_change_panel_close(s32 index) {
  MenuState& s = state();
  MenuFlagBlock& f = flags();
  // Both flags go down before the blocks are freed, because the growth and drawing loops follow a
  // slot's pointers while its flag is set. The pointers keep their old values, so a slot is closed
  // once per opening, and only from slot 2 up, where member_change_panel_open allocates the
  // blocks.
  f.panel_shown[index] = 0;
  f.panel_growing[index] = 0;
  heap_free(s.panel_blocks[index]);
  heap_free(s.panel_grow_records[index]);
}

}  // extern "C"
