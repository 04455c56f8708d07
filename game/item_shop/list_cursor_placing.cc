// The shops' list cursor and scroll bar thumb, placed for the list panel at 12, 42 (196 by 116):
// the cursor cycles down through cells 351 to 347, one cell per six placings, 13 pixels a row;
// the thumb runs down the panel's track. Apart from list_cursors.cc (their drawing and frees)
// because the shop screens' suite doubles the placing.
#include "item_shop/item_shop.h"
#include "menu/menu.h"
#include "menu/sheet_cells.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

namespace {

using namespace menu;

constexpr s32 kCursorFrames = 5;
constexpr u8 kPlacingsPerFrame = 5;  // a cell lasts until the count passes this
constexpr s32 kCursorX = 28, kCursorY = 50;
constexpr s32 kTrackX = 12, kTrackY = 50;
constexpr s32 kVisibleRows = 8;
constexpr s32 kLongThumb = 100, kShortThumb = 60;

MenuListCursor& cursor() { return folded<MenuListCursor>(state().list_cursor_blocks[0]); }

void advance(MenuListCursor& c) {
  c.frame_timer = static_cast<u8>(c.frame_timer + 1);
  if (c.frame_timer <= kPlacingsPerFrame) return;
  c.frame = c.frame - 1 < 0 ? kCursorFrames - 1 : c.frame - 1;
  c.frame_timer = 0;
}

// The thumb's drop down the track: 0 at the top, 40 with the last row on screen.
s32 thumb_offset(s32 total_rows, s32 first_row) {
  return qel_mips_div(first_row * 100, total_rows - kVisibleRows) * 4000 / 10000;
}

}  // namespace

extern "C" {

void item_shop_list_cursor_alloc() { menu_list_cursor_alloc(0); }

// The cell's own offset and size at full scale place the cursor.
void item_shop_list_cursor_place(s32 row) {
  MenuListCursor& c = cursor();
  advance(c);
  draw_sheet_cell(kCellListCursor + static_cast<u32>(c.frame), address_of(c.quads), 1, 0, 0);
  const POLY_FT4& q = c.quads[layout_copy()];
  item_shop_set_rect_verts(address_of(c.verts), q.x0 + kCursorX,
                           q.y0 + kCursorY + kTextLineHeight * row, q.x1 - q.x0, q.y3 - q.y0);
  c.buffer = layout_copy();
  flags().list_cursor_shown[0] = 1;
}

// The thumb's cell is drawn for its texture only: its corners come from the vertices.
void item_shop_scroll_bar_show(s32 total_rows, s32 first_row) {
  const bool scrolls = total_rows > kVisibleRows;
  const s32 offset = scrolls ? thumb_offset(total_rows, first_row) : 0;
  const s32 height = scrolls ? kShortThumb : kLongThumb;
  menu_scroll_bar_show(kTrackX, kTrackY + offset, height);
}

}  // extern "C"
