// The frame's drawing of the shown panels: every quad projected from its vertex rectangle into
// its recorded copy and linked at the panel's entry, under a flat matrix of the panel's own
// (which maps a vertex to the pixel it names) or under the view the frame loaded.
#include "gte/gte.h"
#include "item_shop/item_shop.h"
#include "menu/menu.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"

namespace {

using namespace menu;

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

// Part by part, each added at the panel's entry, so it is drawn fill first and corners last.
void menu_draw_panel(s32 index, s32 has_tab) {
  item_shop_draw_panel_corners(index);
  if (has_tab != 0) item_shop_draw_panel_scroll_bar(index);
  item_shop_draw_panel_top_edge(index);
  item_shop_draw_panel_bottom_edge(index);
  item_shop_draw_panel_left_edge(index);
  item_shop_draw_panel_right_edge(index);
  item_shop_draw_panel_fill(index);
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
