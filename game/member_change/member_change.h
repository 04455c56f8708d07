// The member change screen's routines that every menu screen shares: the menu's block
// allocators and set-up, vertex rectangles and digits, the panel frame layouts and close, the
// command labels, and the highlight and fade primitives.
#pragma once

#include "runtime/types.h"

extern "C" {
// Blocks of MenuState: non-zero allocates (zero-filled, placement 0), zero frees; a freed
// block's pointer keeps its old value.
void member_change_alloc_or_free_card_state(s32 allocate);
void member_change_alloc_or_free_flags(s32 allocate);
void member_change_alloc_or_free_prims(s32 allocate);
void member_change_alloc_or_free_screen_images(s32 allocate);
void member_change_alloc_or_free_sprite_lists(s32 allocate);
void member_change_alloc_or_free_table_directory(s32 allocate);

void member_change_read_sheet_entries();
void member_change_reset_buffer_index();
void member_change_upload_label_palette();
void member_change_split_digits(u32 value);
void member_change_set_rect_verts(u32 verts, s32 x, s32 y, s32 width, s32 height);
void member_change_quad_set_semi_transparent(u32 quad);

// A panel's frame, written into copy `buffer_index`, and its close.
void member_change_panel_layout_corners(s32 index, s32 x, s32 y, s32 width, s32 height);
void member_change_panel_layout_top_edge(s32 index, s32 x, s32 y, s32 width);
void member_change_panel_layout_bottom_edge(s32 index, s32 x, s32 y, s32 width, s32 height);
void member_change_panel_layout_left_edge(s32 index, s32 x, s32 y, s32 height);
void member_change_panel_layout_right_edge(s32 index, s32 x, s32 y, s32 width, s32 height);
void member_change_panel_close(s32 index);

void member_change_draw_command_labels();
void member_change_init_highlight_and_fade_prims();
void member_change_highlight_hide();
void member_change_draw_fade();
}
