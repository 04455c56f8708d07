// A panel's fixed primitives, set once when it opens: the grey semi-transparent fill with its
// draw mode, and the sixteen edge quads with the frame image's texture page and palettes.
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
