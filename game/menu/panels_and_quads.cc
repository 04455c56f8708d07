// Window panels: opening (at once or growing from the centre by 32 pixels a frame), the layout
// of the frame, side tab and fill into copy `buffer_index`, dimming; and the single textured
// quads that labels and screen images are made of.
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/menu.h"
#include "menu/sheet_cells.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/gpu.h"

namespace {

using namespace menu;

constexpr u32 kFirstAllocatedSlot = 2;
constexpr u16 kGrowthStep = 32;
constexpr s32 kTabWidth = 8;
constexpr u32 kDimmableQuads = 15;  // the frame and the tab
constexpr u8 kFullBrightness = 128, kDimBrightness = 33;
constexpr u16 kSemiTransparentPage = 0x20;

constexpr s32 kScreenWidth = 320, kScreenHeight = 224;
s32 within(s32 size, s32 limit) { return size < 0 ? 0 : size > limit ? limit : size; }

MenuPanel& panel(s32 index) { return folded<MenuPanel>(state().panel_blocks[index]); }
MenuPanelGrow& grow_record(s32 index) {
  return folded<MenuPanelGrow>(state().panel_grow_records[index]);
}

// The side tab: its end cell plain at the top and mirrored at the bottom, its middle between;
// each piece has one pair, so a cell of more parts is left out.
void layout_tab(MenuPanel& p, s32 x, s32 y, s32 height) {
  draw_sheet_cell(kCellTabEnd, address_of(p.tab_quads[1]), 1, x, y);
  draw_sheet_cell_flip(kCellTabEnd, address_of(p.tab_quads[2]), 1, x, y + height - kTabWidth);
  draw_sheet_cell(kCellTabMiddle, address_of(p.tab_quads[0]), 1, x, y + kTabWidth);
  member_change_set_rect_verts(address_of(p.tab_verts[1]), x, y, kTabWidth, kTabWidth);
  member_change_set_rect_verts(address_of(p.tab_verts[2]), x, y + height, kTabWidth, -kTabWidth);
  member_change_set_rect_verts(address_of(p.tab_verts[0]), x, y + kTabWidth, kTabWidth,
                               height - kTabWidth);
}

void set_colour(u32 quad, u8 level) {
  POLY_FT4& q = folded<POLY_FT4>(quad);
  q.r0 = q.g0 = q.b0 = level;
}

// One growth step of a record: width and height each 32 more up to their targets; done on the
// step that brings the height to its target with the width there too.
void grow_step(MenuPanelGrow& g) {
  const u32 w0 = g.cur_width;
  g.cur_width = static_cast<u16>(w0 + kGrowthStep < g.width ? w0 + kGrowthStep : g.width);
  if (static_cast<u32>(g.cur_height) + kGrowthStep < g.height) {
    g.cur_height = static_cast<u16>(g.cur_height + kGrowthStep);
  } else {
    g.cur_height = g.height;
    if (w0 + kGrowthStep >= g.width) g.done = 1;
  }
  const u16 x = static_cast<u16>(g.x + g.width / 2 - g.cur_width / 2);
  const u16 y = static_cast<u16>(g.y + g.height / 2 - g.cur_height / 2);
  menu_panel_layout(g.index, x, y, g.cur_width, g.cur_height, g.in_view, g.depth, g.has_tab);
}

}  // namespace

extern "C" {

void menu_panel_open(s32 index, s32 x, s32 y, s32 width, s32 height, s32 grow, s32 in_view,
                     s32 has_tab) {
  MenuState& s = state();
  // Some sizes come from the screen programs (disc data): a panel is kept within the screen.
  width = within(width, kScreenWidth);
  height = within(height, kScreenHeight);
  if (static_cast<u32>(index) >= kFirstAllocatedSlot) {
    s.panel_blocks[index] = alloc_zeroed(sizeof(MenuPanel));
    s.panel_grow_records[index] = alloc_zeroed(sizeof(MenuPanelGrow));
    item_shop_panel_init(index);
  }
  if (grow == 0) {
    menu_panel_layout(index, x, y, width, height, in_view, kWidgetDepth, has_tab);
    return;
  }
  MenuPanelGrow& g = grow_record(index);
  g.x = static_cast<u16>(x);
  g.y = static_cast<u16>(y);
  g.width = static_cast<u16>(width);
  g.height = static_cast<u16>(height);
  g.cur_width = g.cur_height = 0;
  g.index = static_cast<u8>(index);
  g.done = 0;
  g.in_view = static_cast<u8>(in_view);
  g.depth = kWidgetDepth;
  flags().panel_growing[index] = 1;
}

void menu_panel_layout(s32 index, s32 x, s32 y, s32 width, s32 height, s32 in_view, s32 depth,
                       s32 has_tab) {
  MenuFlagBlock& f = flags();
  MenuPanel& p = panel(index);
  f.panel_shown[index] = 0;
  member_change_set_rect_verts(address_of(p.fill_verts), x, y, width, height);
  member_change_panel_layout_corners(index, x, y, width, height);
  member_change_panel_layout_top_edge(index, x, y, width);
  member_change_panel_layout_bottom_edge(index, x, y, width, height);
  member_change_panel_layout_left_edge(index, x, y, height);
  member_change_panel_layout_right_edge(index, x, y, width, height);
  if (has_tab != 0) layout_tab(p, x, y, height);
  p.has_tab = static_cast<u8>(has_tab);
  p.in_view = in_view;
  p.depth = depth;
  p.buffer = layout_copy();
  f.panel_shown[index] = 1;
}

void menu_panel_grow_opening() {
  for (s32 index = 0; index < static_cast<s32>(kPanelSlots); index++) {
    if (flags().panel_growing[index] != 0 && grow_record(index).done == 0) {
      grow_step(grow_record(index));
    }
    qel_loop_poll();
  }
}

void menu_panel_set_dimmed(s32 index, s32 dimmed) {
  MenuPanel& p = panel(index);
  const s32 mode = dimmed != 0 ? 3 : 2;
  for (u32 k = 0; k < kDimmableQuads; k++) {
    menu_quad_set_blending(address_of(&p.frame_quads[k][p.buffer]), mode);
    qel_loop_poll();
  }
}

void menu_quad_init(u32 quad) {
  SetPolyFT4(quad);
  SetSemiTrans(quad, 0);
  SetShadeTex(quad, 0);
  set_colour(quad, kFullBrightness);
}

void menu_quad_place(u32 quad, s32 x, s32 y, s32 u, s32 v, s32 width) {
  POLY_FT4& q = folded<POLY_FT4>(quad);
  set_line_corners(q, x, y, width);
  set_line_texture(q, u, v, width);
}

void menu_quad_set_blending(u32 quad, s32 mode) {
  SetShadeTex(quad, 0);
  switch (mode) {
    case 0:
      SetSemiTrans(quad, 0);
      set_colour(quad, kFullBrightness);
      return;
    case 1:
      SetSemiTrans(quad, 1);
      folded<POLY_FT4>(quad).tpage |= kSemiTransparentPage;
      set_colour(quad, kDimBrightness);
      return;
    case 2:
      set_colour(quad, kFullBrightness);
      return;
    case 3:
      set_colour(quad, kDimBrightness);
      return;
  }
}

}  // extern "C"
