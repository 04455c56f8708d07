// The frame's drawing of the shown panels: every quad projected from its vertex rectangle into
// its recorded copy and linked at the panel's entry, under a flat matrix of the panel's own
// (which maps a vertex to the pixel it names) or under the view the frame loaded. The file
// screen's panel and the notice's are drawn in front while the file screen shows.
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
  RotTransPers4(verts, verts + 8, verts + 16, verts + 24, prim + 8, prim + 16, prim + 24, prim + 32,
                address_of(&interpolation), address_of(&flag));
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

bool in_front(s32 index) {
  return flags().file_screen_shown != 0 &&
         (index == kNoticePanelSlot || index == kFileScreenPanelSlot);
}

void draw_shown(s32 index) {
  if (flags().panel_shown[index] == 0) return;
  const MenuPanel& p = folded<MenuPanel>(state().panel_blocks[index]);
  if (p.in_view == 0) {
    draw_flat(index, p.has_tab);
  } else {
    menu_draw_panel(index, p.has_tab);
  }
}

}  // namespace

namespace menu {

// The notice is linked first, so that it is drawn over the file screen's panel.
void draw_front_panels() {
  constexpr s32 kFront[] = {kNoticePanelSlot, kFileScreenPanelSlot};
  for (const s32 index : kFront) {
    if (in_front(index)) draw_shown(index);
  }
}

}  // namespace menu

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
    if (!in_front(i)) draw_shown(i);
    qel_loop_poll();
  }
}

}  // extern "C"
