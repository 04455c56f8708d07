// Window panels: a panel's fixed primitives, set once when it opens (the grey semi-transparent
// fill with its draw mode, the sixteen edge quads with the frame image's texture page and
// palettes), its layout, growth and drawing under the shops' names, and the seven part drawers
// every panel is drawn with. The layout, growth and the frame's loop over the panels are the
// main menu's twins (menu/panels_and_quads.cc, menu/panel_drawing.cc): one body for both. The
// opening is panel_opening.cc's.
#include "item_shop/item_shop.h"
#include "menu/menu.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

namespace {

using namespace menu;

// The six texture words of a sheet cell (MenuState sheet_cell_textures).
struct CellTexture {
  s32 parts, colour_mode, clut_x, clut_y, page_x, page_y;
};
static_assert(sizeof(CellTexture) == 24);

constexpr u8 kFillGrey = 104;
constexpr u8 kEdgeWhite = 255;
constexpr u32 kFirstEdgeQuad = 4;
// Frame quads: the corners, then each edge's two halves.
constexpr u32 kCorners = 4, kTopEdge = 4, kBottomEdge = 6, kLeftEdge = 8, kRightEdge = 10;
// Scroll-bar quads (`tab_quads`), in the order they are added: top cap, bottom cap, track.
constexpr u32 kScrollBarOrder[3] = {1, 2, 0};

MenuPanel& panel(s32 index) { return folded<MenuPanel>(state().panel_blocks[index]); }

void draw_frame_quads(s32 index, u32 first, u32 count) {
  MenuPanel& p = panel(index);
  for (u32 k = first; k < first + count; k++) {
    menu_draw_projected_quad(address_of(p.frame_verts[k]), address_of(p.frame_quads[k]), p.buffer,
                             p.depth);
    qel_loop_poll();
  }
}

const CellTexture& edge_texture(u32 edge) {
  return *reinterpret_cast<const CellTexture*>(state().sheet_cell_textures[edge]);
}

void init_fill(POLY_G4& fill) {
  const u32 p = address_of(&fill);
  SetPolyG4(p);
  fill.r0 = fill.g0 = fill.b0 = kFillGrey;
  fill.r1 = fill.g1 = fill.b1 = kFillGrey;
  fill.r2 = fill.g2 = fill.b2 = kFillGrey;
  fill.r3 = fill.g3 = fill.b3 = kFillGrey;
  SetSemiTrans(p, 1);
}

void init_edge_quad(POLY_FT4& q, const CellTexture& t) {
  const u32 p = address_of(&q);
  SetPolyFT4(p);
  SetShadeTex(p, 1);
  q.r0 = q.g0 = q.b0 = kEdgeWhite;
  q.tpage = GetTPage(t.colour_mode, 0, t.page_x, t.page_y);
  q.clut = GetClut(t.clut_x, t.clut_y);
}

}  // namespace

extern "C" {

void item_shop_panel_init(s32 index) {
  MenuFlagBlock& f = flags();
  f.panel_shown[index] = 0;
  f.panel_growing[index] = 0;
  MenuPanel& p = folded<MenuPanel>(state().panel_blocks[index]);
  const CellTexture& top = edge_texture(0);
  for (u32 b = 0; b < 2; b++) {
    init_fill(p.fill[b]);
    RECT window = {0, 0, 256, 256};
    SetDrawMode(address_of(&p.fill_mode[b]), 0, 0, GetTPage(0, 0, top.page_x, top.page_y),
                address_of(&window));
    qel_loop_poll();
  }
  for (u32 edge = 0; edge < 4; edge++) {
    for (u32 k = 0; k < 4; k++) {
      init_edge_quad(p.frame_quads[kFirstEdgeQuad + 2 * edge + k / 2][k % 2], edge_texture(edge));
      qel_loop_poll();
    }
  }
}

}  // extern "C"

extern "C" {

void item_shop_panel_layout(s32 index, s32 x, s32 y, s32 width, s32 height, s32 keep_view,
                            s32 ot_entry, s32 scroll_bar) {
  menu_panel_layout(index, x, y, width, height, keep_view, ot_entry, scroll_bar);
}

void item_shop_panel_grow_opening() { menu_panel_grow_opening(); }

void item_shop_draw_panels() { menu_draw_panels(); }

void item_shop_draw_panel_corners(s32 index) { draw_frame_quads(index, 0, kCorners); }

void item_shop_draw_panel_scroll_bar(s32 index) {
  MenuPanel& p = panel(index);
  for (const u32 k : kScrollBarOrder) {
    menu_draw_projected_quad(address_of(p.tab_verts[k]), address_of(p.tab_quads[k]), p.buffer,
                             p.depth);
    qel_loop_poll();
  }
}

void item_shop_draw_panel_top_edge(s32 index) { draw_frame_quads(index, kTopEdge, 2); }
void item_shop_draw_panel_bottom_edge(s32 index) { draw_frame_quads(index, kBottomEdge, 2); }
void item_shop_draw_panel_left_edge(s32 index) { draw_frame_quads(index, kLeftEdge, 2); }
void item_shop_draw_panel_right_edge(s32 index) { draw_frame_quads(index, kRightEdge, 2); }

// The draw mode goes in after the fill, so it is drawn first; the fill's corners lie where a
// quad's do, so it is projected as copy 0 of itself.
void item_shop_draw_panel_fill(s32 index) {
  MenuPanel& p = panel(index);
  menu_draw_projected_quad(address_of(p.fill_verts), address_of(&p.fill[p.buffer]), 0, p.depth);
  AddPrim(ot_entry(p.depth), address_of(&p.fill_mode[p.buffer]));
}

}  // extern "C"
