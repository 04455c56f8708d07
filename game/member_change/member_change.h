// The member change screen: its main routine, status panels and frame (its records are
// menu/screens/screens.h's), and its routines that every menu screen shares: the menu's block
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

// A panel opened growing from its centre (`keep_matrix` 0: drawn under its own flat view), the
// frame's growth and layout of every growing panel, and the frame's drawing, part by part.
void member_change_panel_open(s32 slot, s32 x, s32 y, s32 width, s32 height, s32 keep_matrix);
void member_change_panel_grow_opening();
void member_change_draw_panels();
void member_change_draw_panel_corners(s32 slot);
void member_change_draw_panel_scroll_bar(s32 slot);
void member_change_draw_panel_top_edge(s32 slot);
void member_change_draw_panel_bottom_edge(s32 slot);
void member_change_draw_panel_left_edge(s32 slot);
void member_change_draw_panel_right_edge(s32 slot);
void member_change_draw_panel_fill(s32 slot);

// Label images: a record's quads (style 0 the label page at (320, 0), else the second area at
// (384, 128), faint unless bit 7 is set), four texts in two images, the list and row layers;
// the pair of names holding `name` into name image `image`; row marker 0 or 1; a menu sound.
void member_change_label_init_quads(u32 label, s32 slot, s32 base, s32 style);
void member_change_label_render_pairs(u32 labels, u32 ids);
void member_change_draw_list_labels();
void member_change_draw_row_labels();
void member_change_name_image_render(s32 name, s32 image);
void member_change_marker_place(s32 kind, s32 index, s32 marker);
void member_change_play_sound(s32 effect);

void member_change_draw_command_labels();
void member_change_init_highlight_and_fade_prims();
void member_change_highlight_hide();
void member_change_draw_fade();

// member_change/main.cc, member_change/status_panel.cc, member_change/frame.cc
void member_change_main();
void member_change_alloc_or_free_status_panels(s32 allocate);
s32 member_change_test_bit(s32 mask, s32 index);
void member_change_status_panel_build(u32 panel, s32 character, s32 row, u32 x_table, u32 y_table,
                                      s32 spacing);
void member_change_draw_status_panel(u32 panel);
void member_change_run_frame();
}
