// The frame's drawing of the shown panels: every quad projected from its vertex rectangle into
// its recorded copy and linked at the panel's entry, under a flat matrix of the panel's own
// (which maps a vertex to the pixel it names) or under the view the frame loaded.
#include "gte/gte.h"
#include "menu/menu.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"

namespace {

using namespace menu;

constexpr u32 kCorners = 4, kFirstEdge = 4, kFrameQuads = 12;

u32 quad_copy(u32 pair, s32 buffer) { return pair + sizeof(POLY_FT4) * static_cast<u32>(buffer); }

void project(u32 verts, u32 prim) {
  s32 interpolation = 0;
  u32 flag = 0;
  RotTransPers4(verts, verts + 8, verts + 16, verts + 24, prim + 8, prim + 16, prim + 24,
                prim + 32, address_of(&interpolation), address_of(&flag));
}

// Draws a panel under the identity rotation at the view distance, then restores the matrix.
void draw_flat(s32 index, s32 has_tab) {
  PushMatrix();
  MATRIX flat = {};
  SVECTOR angles = {0, 0, 0, 0};
  VECTOR translation = {0, 0, kViewDistance, 0};
  gpu_build_rotation_matrix(address_of(&angles), address_of(&flat));
  TransMatrix(address_of(&flat), address_of(&translation));
  set_rotation(address_of(&flat));
  qel_gte_SetTransMatrix(address_of(&flat));
  menu_draw_panel(index, has_tab);
  PopMatrix();
}

}  // namespace

extern "C" {

void menu_draw_projected_quad(u32 verts, u32 pair, s32 buffer, s32 depth) {
  const u32 prim = quad_copy(pair, buffer);
  project(verts, prim);
  AddPrim(ot_entry(depth), prim);
}

void menu_draw_panel(s32 index, s32 has_tab) {
  MenuPanel& p = folded<MenuPanel>(state().panel_blocks[index]);
  const s32 b = p.buffer, d = p.depth;
  for (u32 k = 0; k < kCorners; k++) {
    menu_draw_projected_quad(address_of(p.frame_verts[k]), address_of(p.frame_quads[k]), b, d);
    qel_loop_poll();
  }
  if (has_tab != 0) {
    const u32 order[3] = {1, 2, 0};  // top, bottom, middle
    for (const u32 k : order) {
      menu_draw_projected_quad(address_of(p.tab_verts[k]), address_of(p.tab_quads[k]), b, d);
      qel_loop_poll();
    }
  }
  for (u32 k = kFirstEdge; k < kFrameQuads; k++) {
    menu_draw_projected_quad(address_of(p.frame_verts[k]), address_of(p.frame_quads[k]), b, d);
    qel_loop_poll();
  }
  project(address_of(p.fill_verts), address_of(&p.fill[b]));
  AddPrim(ot_entry(d), address_of(&p.fill[b]));
  AddPrim(ot_entry(d), address_of(&p.fill_mode[b]));
}

void menu_draw_panels() {
  for (s32 i = 0; i < static_cast<s32>(kPanelSlots); i++) {
    if (flags().panel_shown[i] != 0) {
      const MenuPanel& p = folded<MenuPanel>(state().panel_blocks[i]);
      if (p.in_view == 0) {
        draw_flat(i, p.has_tab);
      } else {
        menu_draw_panel(i, p.has_tab);
      }
    }
    qel_loop_poll();
  }
}

}  // extern "C"
