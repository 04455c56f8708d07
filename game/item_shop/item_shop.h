// The item shop: its main routine and its program's own routines (the shop's records are
// menu/screens/shop.h's), and its routines that every menu screen shares: the MenuState blocks
// the shops allocate, the data set and the bit test, the drawing lists of quads, projected quads
// and the command and choice windows' cells, tints, the highlight's drawing, vertex rectangles,
// window panels, the list cursors and the scroll bar, and the labels and portraits.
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

// The data set: mode 0 loads the item, weapon and accessory records and their descriptions from
// file 2 of the selected directory, mode 16 frees them again; other modes do nothing.
void item_shop_load_or_release_data_set(s32 mode);
// `value` AND entry `index` of item_shop_bit_masks; 0 for an index past the table's sixteen.
u32 item_shop_test_bit(u16 value, u8 index);

void item_shop_draw_quads(s32 count, u32 quads, s32 copy);
void item_shop_draw_projected_quads(s32 count, u32 verts, u32 quads, s32 copy);
void item_shop_draw_highlight_sprite();
void item_shop_draw_screen_images();
void item_shop_draw_sprite_lists();
void item_shop_draw_extra_labels_empty();
void item_shop_set_rect_verts(u32 verts, s32 x, s32 y, s32 width, s32 height);
// The current half of `count` pairs shaded by their colour: mode 0 red, 1 blue, others keep it.
void item_shop_tint_quads(s32 count, u32 quads, s32 mode);

// Window panels 0 to 6: opened at once (shown this frame) or growing from the centre by 32
// pixels a frame (never with the scroll bar); laid out into copy `buffer_index`; drawn while
// their flags byte 32 + index is set, part by part.
void item_shop_panel_init(s32 index);
void item_shop_panel_open(s32 index, s32 x, s32 y, s32 width, s32 height, s32 animate,
                          s32 scroll_bar);
void item_shop_panel_layout(s32 index, s32 x, s32 y, s32 width, s32 height, s32 keep_view,
                            s32 ot_entry, s32 scroll_bar);
void item_shop_panel_grow_opening();
void item_shop_draw_panels();
void item_shop_draw_panel_corners(s32 index);
void item_shop_draw_panel_scroll_bar(s32 index);
void item_shop_draw_panel_top_edge(s32 index);
void item_shop_draw_panel_bottom_edge(s32 index);
void item_shop_draw_panel_left_edge(s32 index);
void item_shop_draw_panel_right_edge(s32 index);
void item_shop_draw_panel_fill(s32 index);

// The shops' list cursor (slot 0) beside row 0 to 7 of the list panel at 12, 42, and the scroll
// bar's thumb for `total_rows` rows of which eight show from `first_row` on.
void item_shop_list_cursor_alloc();
void item_shop_list_cursor_place(s32 row);
void item_shop_scroll_bar_show(s32 total_rows, s32 first_row);
void item_shop_draw_list_cursors();
void item_shop_draw_scroll_bar();
void item_shop_list_cursor_free(s32 index);
void item_shop_scroll_bar_hide();

// Labels: a table rendered pair by pair into the label pages, shown bytes cleared, one label
// placed at a highlight position (mode 0) or the buy label's place (mode 1); and the present
// members' portraits revealed one index a frame over eleven frames.
void item_shop_label_render_pairs(u32 labels, u32 ids, s32 base_line, s32 count);
void item_shop_label_render_or_clear_shown(s32 render, s32 count, u32 labels, u32 ids, u32 shown);
void item_shop_label_place(s32 count, u32 labels, u32 ids, u32 x_offsets, u32 shown, s32 index,
                           s32 position_base, s32 mode);
void item_shop_reveal_portraits();

// The shop's yes/no question on its notice (label number's low 8 bits): 1 yes, 0 no.
s32 item_shop_notice_ask_yes_no(s32 label);

// item_shop/main.cc, item_shop/buy_list.cc
void item_shop_main();
void item_shop_buy_list_run();
// item_shop/frame.cc: one frame of the shop: the pad read, the buffers swapped, everything shown
// drawn.
void item_shop_run_frame();
// item_shop/notices.cc: the highlight, markers, notice and the details' hiding.
void item_shop_highlight_place(s32 index);
void item_shop_markers_open();
void item_shop_markers_close();
void item_shop_notice_open(s32 first_label);
void item_shop_notice_close();
void item_shop_hide_details(s32 close_panels, s32 close_side_panel);
// item_shop/prices.cc: amounts and lookups.
void item_shop_layout_gold_numbers(u32 gold, u32 total, u32 new_gold);
void item_shop_layout_notice_total(u32 value);
u8 item_shop_find_inventory_count(u32 ids, u32 counts, s32 length, u8 id);
u16 item_shop_find_item_holders(u8 id, s32 kind);
// item_shop/sell_list.cc: the sell list over one source.
void item_shop_sell_list_run(s32 capacity, u32 ids, u32 counts, s32 category, s32 uniform,
                             u32 categories, s32 member);
}
