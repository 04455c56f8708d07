// The member change and name entry screens' window panels: opening a slot (its blocks and fixed
// primitives for slots 2 and up), the growth from the centre by 32 pixels a frame with the layout
// of each step, and the drawing of every laid-out panel part by part.
#include "gte/gte.h"
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/menu.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"

namespace {

using namespace menu;

constexpr s32 kFirstAllocatedSlot = 2;
constexpr s32 kGrowthStep = 32;
constexpr u32 kCorners = 4, kTopEdge = 4, kBottomEdge = 6, kLeftEdge = 8, kRightEdge = 10;
// The scroll bar's pairs and vertex sets: bar, upper arrow, lower arrow.
constexpr u32 kBar = 0, kUpArrow = 1, kDownArrow = 2;

MenuPanel& panel(s32 slot) { return folded<MenuPanel>(state().panel_blocks[slot]); }
// The slot's state block.
MenuPanelGrow& growth(s32 slot) { return folded<MenuPanelGrow>(state().panel_grow_records[slot]); }

s32 smaller(s32 a, s32 b) { return a < b ? a : b; }

void draw_part(const SVECTOR (&verts)[4], const POLY_FT4 (&pair)[2], const MenuPanel& p) {
  menu_draw_projected_quad(address_of(verts), address_of(pair), p.buffer, p.depth);
}

void draw_edge(s32 slot, u32 first) {
  const MenuPanel& p = panel(slot);
  for (u32 k = first; k < first + 2; k++) draw_part(p.frame_verts[k], p.frame_quads[k], p);
}

// One growth step: 32 more each way up to the full size, centred on the full rectangle, then
// laid out into this frame's copy; open once both sides are full.
void grow(MenuPanelGrow& g) {
  const s32 full_w = g.width, full_h = g.height;
  const s32 w = smaller(g.cur_width + kGrowthStep, full_w);
  const s32 h = smaller(g.cur_height + kGrowthStep, full_h);
  g.cur_width = static_cast<u16>(w);
  g.cur_height = static_cast<u16>(h);
  if (w == full_w && h == full_h) g.done = 1;
  const s16 px = static_cast<s16>(g.x + full_w / 2 - w / 2);
  const s16 py = static_cast<s16>(g.y + full_h / 2 - h / 2);
  menu_panel_layout(g.index, px, py, w, h, g.in_view, g.depth, g.has_tab);
}

// The panels' own view: no rotation, a vertex at the view distance lands on its own pixel.
void load_flat_matrix() {
  MATRIX flat = {};
  SVECTOR angles = {0, 0, 0, 0};
  VECTOR translation = {0, 0, kViewDistance, 0};
  gpu_build_rotation_matrix(address_of(&angles), address_of(&flat));
  TransMatrix(address_of(&flat), address_of(&translation));
  set_rotation(address_of(&flat));
  qel_gte_SetTransMatrix(address_of(&flat));
}

}  // namespace

extern "C" {

void member_change_panel_open(s32 slot, s32 x, s32 y, s32 width, s32 height, s32 keep_matrix) {
  MenuState& s = state();
  // Slots 0 and 1 are the main menu's and keep its blocks and primitives.
  if (slot >= kFirstAllocatedSlot) {
    s.panel_blocks[slot] = alloc_zeroed(sizeof(MenuPanel));
    s.panel_grow_records[slot] = alloc_zeroed(sizeof(MenuPanelGrow));
    item_shop_panel_init(slot);
  }
  MenuPanelGrow& g = growth(slot);
  g.index = static_cast<u8>(slot);
  g.done = 0;
  g.x = static_cast<u16>(x);
  g.y = static_cast<u16>(y);
  g.width = static_cast<u16>(width);
  g.height = static_cast<u16>(height);
  g.cur_width = g.cur_height = 0;
  g.in_view = static_cast<u8>(keep_matrix);
  g.depth = kWidgetDepth;
  flags().panel_growing[slot] = 1;
}

void member_change_panel_grow_opening() {
  for (s32 slot = 0; slot < static_cast<s32>(kPanelSlots); slot++) {
    if (flags().panel_growing[slot] != 0 && growth(slot).done == 0) grow(growth(slot));
    qel_loop_poll();
  }
}

void member_change_draw_panel_corners(s32 slot) {
  const MenuPanel& p = panel(slot);
  for (u32 k = 0; k < kCorners; k++) draw_part(p.frame_verts[k], p.frame_quads[k], p);
}

void member_change_draw_panel_scroll_bar(s32 slot) {
  const MenuPanel& p = panel(slot);
  const u32 order[3] = {kUpArrow, kDownArrow, kBar};
  for (const u32 k : order) draw_part(p.tab_verts[k], p.tab_quads[k], p);
}

void member_change_draw_panel_top_edge(s32 slot) { draw_edge(slot, kTopEdge); }
void member_change_draw_panel_bottom_edge(s32 slot) { draw_edge(slot, kBottomEdge); }
void member_change_draw_panel_left_edge(s32 slot) { draw_edge(slot, kLeftEdge); }
void member_change_draw_panel_right_edge(s32 slot) { draw_edge(slot, kRightEdge); }

// The fill, then its draw mode in front of it, so the mode is in force when the fill is drawn.
void member_change_draw_panel_fill(s32 slot) {
  MenuPanel& p = panel(slot);
  POLY_G4& fill = p.fill[p.buffer];
  s32 interpolation = 0;
  u32 flag = 0;
  const u32 v = address_of(p.fill_verts), f = address_of(&fill);
  RotTransPers4(v, v + 8, v + 16, v + 24, f + 8, f + 16, f + 24, f + 32, address_of(&interpolation),
                address_of(&flag));
  AddPrim(ot_entry(p.depth), f);
  AddPrim(ot_entry(p.depth), address_of(&p.fill_mode[p.buffer]));
}

void member_change_draw_panels() {
  for (s32 slot = 0; slot < static_cast<s32>(kPanelSlots); slot++) {
    if (flags().panel_shown[slot] != 0) {
      const MenuPanel& p = panel(slot);
      const bool own_matrix = p.in_view == 0;
      if (own_matrix) {
        PushMatrix();
        load_flat_matrix();
      }
      member_change_draw_panel_corners(slot);
      if (p.has_tab != 0) member_change_draw_panel_scroll_bar(slot);
      member_change_draw_panel_top_edge(slot);
      member_change_draw_panel_bottom_edge(slot);
      member_change_draw_panel_left_edge(slot);
      member_change_draw_panel_right_edge(slot);
      member_change_draw_panel_fill(slot);
      if (own_matrix) PopMatrix();
    }
    qel_loop_poll();
  }
}

}  // extern "C"
