// The item shop's routines that every menu screen shares (the shop screen itself lives in
// menu/screens): the MenuState blocks the shops allocate, the drawing lists of quads, projected
// quads and the command and choice windows' cells, the highlight's drawing, vertex rectangles, a
// new panel's fixed primitives, and the list cursors' and scroll bar's drawing and frees.
#pragma once

#include "runtime/types.h"

extern "C" {
// Blocks of MenuState: non-zero allocates (zero-filled, placement 0), zero frees; a freed
// block's pointer keeps its old value.
void item_shop_alloc_or_free_card_state(s32 allocate);
void item_shop_alloc_or_free_flags(s32 allocate);
void item_shop_alloc_or_free_screen_images(s32 allocate);
void item_shop_alloc_or_free_sprite_lists(s32 allocate);
void item_shop_alloc_or_free_table_directory(s32 allocate);
void item_shop_alloc_or_free_prims(s32 allocate);
void item_shop_alloc_or_free_name_entry_block(s32 allocate);
void item_shop_alloc_or_free_shop_details(s32 allocate);

void item_shop_draw_quads(s32 count, u32 quads, s32 copy);
void item_shop_draw_projected_quads(s32 count, u32 verts, u32 quads, s32 copy);
void item_shop_draw_highlight_sprite();
void item_shop_draw_screen_images();
void item_shop_draw_sprite_lists();
void item_shop_draw_extra_labels_empty();
void item_shop_set_rect_verts(u32 verts, s32 x, s32 y, s32 width, s32 height);
void item_shop_panel_init(s32 index);
void item_shop_draw_list_cursors();
void item_shop_draw_scroll_bar();
void item_shop_list_cursor_free(s32 index);
void item_shop_scroll_bar_hide();
}
