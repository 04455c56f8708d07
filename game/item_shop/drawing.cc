// The drawing lists: quad pairs linked as they are or after projecting their vertex
// rectangles, all into entry 4 of the frame's ordering table; the command and choice windows'
// cell lists; tints; the highlight's drawing; vertex rectangles under the shop's name.
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/menu.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"

namespace {

using namespace menu;

constexpr u32 kPairBytes = 2 * sizeof(POLY_FT4);
constexpr u32 kExtraLabelPolls = 6;

u32 quad_of(u32 quads, s32 k, s32 copy) {
  return quads + kPairBytes * static_cast<u32>(k) + sizeof(POLY_FT4) * static_cast<u32>(copy);
}

constexpr u8 kDimmedColour = 32, kPlainColour = 128;
constexpr u16 kAddedBlend = 0x20;  // the texture page's blend bits: back plus front

// Only the copy the list was laid out in is ever drawn, so only that copy changes. Dimmed, each
// quad is shaded faint and added to what lies under it; plain, it is shaded neutral and opaque.
void set_list_dimmed(u32 quads, s32 count, s32 copy, u8 dimmed) {
  const u8 colour = dimmed != 0 ? kDimmedColour : kPlainColour;
  for (s32 k = 0; k < count; k++) {
    const u32 q = quad_of(quads, k, copy);
    SetSemiTrans(q, dimmed != 0 ? 1 : 0);
    SetShadeTex(q, 0);
    POLY_FT4& quad = folded<POLY_FT4>(q);
    quad.tpage = static_cast<u16>(quad.tpage | kAddedBlend);
    quad.r0 = quad.g0 = quad.b0 = colour;
    qel_loop_poll();
  }
}

}  // namespace

extern "C" {

void item_shop_draw_quads(s32 count, u32 quads, s32 copy) {
  for (s32 k = 0; k < count; k++) {
    AddPrim(ot_entry(kWidgetDepth), quad_of(quads, k, copy));
    qel_loop_poll();
  }
}

void item_shop_draw_projected_quads(s32 count, u32 verts, u32 quads, s32 copy) {
  for (s32 k = 0; k < count; k++) {
    const u32 v = verts + 4 * sizeof(SVECTOR) * static_cast<u32>(k);
    const u32 q = quad_of(quads, k, copy);
    s32 interpolation = 0;
    u32 flag = 0;
    RotTransPers4(v, v + 8, v + 16, v + 24, q + 8, q + 16, q + 24, q + 32,
                  address_of(&interpolation), address_of(&flag));
    AddPrim(ot_entry(kWidgetDepth), q);
    qel_loop_poll();
  }
}

void item_shop_draw_highlight_sprite() {
  const MenuHighlight& h = folded<MenuHighlight>(state().highlight_block);
  AddPrim(ot_entry(kWidgetDepth), address_of(&h.sprite_mode[h.outline_buffer]));
  if (flags().highlight_sprite_shown != 0) {
    AddPrim(ot_entry(kWidgetDepth), address_of(&h.sprite_quads[h.sprite_buffer]));
  }
}

void item_shop_draw_screen_images() {
  if (flags().command_window_shown == 0) return;
  MenuScreenImages& w = folded<MenuScreenImages>(state().screen_images);
  if (w.dim_request != w.dim_state) {
    set_list_dimmed(address_of(w.label_quads), w.label_count, w.label_buffer, w.dim_request);
    set_list_dimmed(address_of(w.cursor_quads), w.cursor_count, w.cursor_buffer, w.dim_request);
    w.dim_state = w.dim_request;
  }
  // The second list goes in first, so the first list's quads lie under it.
  item_shop_draw_quads(w.label_count, address_of(w.label_quads), w.label_buffer);
  item_shop_draw_quads(w.cursor_count, address_of(w.cursor_quads), w.cursor_buffer);
}

// The labels go in first, so the cursor column lies under them.
void item_shop_draw_sprite_lists() {
  if (flags().choice_window_shown == 0) return;
  const MenuSpriteLists& w = folded<MenuSpriteLists>(state().sprite_lists);
  item_shop_draw_quads(w.label_count, address_of(w.label_quads), w.label_buffer);
  item_shop_draw_quads(w.cursor_count, address_of(w.cursor_quads), w.cursor_buffer);
}

void item_shop_draw_extra_labels_empty() { qel_loop_polls(kExtraLabelPolls); }

void item_shop_tint_quads(s32 count, u32 quads, s32 mode) {
  for (s32 k = 0; k < count; k++) {
    const u32 q = quad_of(quads, k, state().buffer_index);
    SetShadeTex(q, 0);
    POLY_FT4& quad = folded<POLY_FT4>(q);
    if (mode == 0) quad.r0 = 128, quad.g0 = 64, quad.b0 = 64;
    if (mode == 1) quad.r0 = 64, quad.g0 = 64, quad.b0 = 128;
    qel_loop_poll();
  }
}

void item_shop_set_rect_verts(u32 verts, s32 x, s32 y, s32 width, s32 height) {
  member_change_set_rect_verts(verts, x, y, width, height);
}

}  // extern "C"
