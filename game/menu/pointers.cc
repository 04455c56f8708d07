// The selection's pointer widgets: the highlight sprite at a command or choice row, two
// animated list cursors, four cursor markers and the scroll bar, each drawn from sprite-sheet
// cells into copy `buffer_index` of its own block.
#include "member_change/member_change.h"
#include "menu/menu.h"
#include "menu/sheet_cells.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/gpu.h"

namespace {

using namespace menu;

constexpr s32 kCursorFrames = 5;
constexpr u8 kCursorFrameCalls = 5;  // a frame lasts until the timer passes this
constexpr u32 kMarkers = 4;
constexpr s32 kScrollBarWidth = 8;
constexpr s32 kVisibleEntries = 16;  // eight rows of two

// Every pointer has one quad pair of its own: a cell of more parts is left out.
u32 draw_cell(u32 cell, u32 pair, s32 x, s32 y, u16 scale) {
  return draw_sheet_cell(cell, pair, 1, x, y, scale);
}

// Where a list cursor points, by layout; false when the entry lies outside the visible rows.
struct Point {
  s32 x, y;
};
bool cursor_position(s32 entry, s32 top, s32 layout, Point& out) {
  const s32 column = 136 * (entry % 2);
  switch (layout) {
    case 0:
      out = {column + 28, 16 * (entry / 2) + 17};
      return true;
    case 1:
      if (entry < 2 * top || entry >= 2 * top + kVisibleEntries) return false;
      out = {column + 24, 16 * ((entry - 2 * top) / 2) + 17};
      return true;
    case 2:
      out = {column + 24, 16 * (entry / 2) + 20};
      return true;
    case 3:
      out = {160, kTextLineHeight * entry + 20};
      return true;
  }
  out = {0, 0};
  return true;
}

void advance_animation(MenuListCursor& c) {
  c.frame_timer = static_cast<u8>(c.frame_timer + 1);
  if (c.frame_timer <= kCursorFrameCalls) return;
  c.frame = c.frame == 0 ? kCursorFrames - 1 : c.frame - 1;
  c.frame_timer = 0;
}

void layout_marker(MenuMarkers& m, u32 k, s32 x, s32 y) {
  draw_cell(kCellPointer, address_of(m.marker_quads[k]), x, y, kHalfSize);
  m.marker_buffer[k] = layout_copy();
}

}  // namespace

namespace menu {

void place_marker(u32 k, s32 x, s32 y) {
  layout_marker(folded<MenuMarkers>(state().marker_block), k, x, y);
}

}  // namespace menu

extern "C" {

void menu_highlight_place(s32 row) {
  MenuHighlight& h = folded<MenuHighlight>(state().highlight_block);
  draw_cell(kCellPointer, address_of(h.sprite_quads), table_entry(kHighlightXTable, row),
            table_entry(kHighlightYTable, row), kFullSize);
  h.sprite_buffer = layout_copy();
  h.outline_buffer = layout_copy();
  flags().highlight_shown = 1;
}

void menu_list_cursor_alloc(s32 index) {
  const u32 block = alloc_zeroed(sizeof(MenuListCursor));
  state().list_cursor_blocks[index] = block;
  MenuListCursor& c = folded<MenuListCursor>(block);
  c.frame = kCursorFrames - 1;
  c.frame_timer = 0;
}

void menu_list_cursor_place(s32 entry, s32 top, s32 layout, s32 index) {
  MenuListCursor& c = folded<MenuListCursor>(state().list_cursor_blocks[index]);
  advance_animation(c);
  Point at_point;
  if (!cursor_position(entry, top, layout, at_point)) {
    flags().list_cursor_shown[index] = 0;
    return;
  }
  draw_cell(kCellListCursor + static_cast<u32>(c.frame), address_of(c.quads), 0, 0, kFullSize);
  // The cell's own offset and size place the cursor.
  const POLY_FT4& q = c.quads[layout_copy()];
  member_change_set_rect_verts(address_of(c.verts), at_point.x + q.x0, at_point.y + q.y0,
                               q.x1 - q.x0, q.y3 - q.y0);
  c.buffer = layout_copy();
  flags().list_cursor_shown[index] = 1;
}

void menu_markers_layout(s32 mode) {
  MenuFlagBlock& f = flags();
  MenuMarkers& m = folded<MenuMarkers>(state().marker_block);
  f.markers_shown = 0;
  if (mode == 3) {
    layout_marker(m, 0, 0, 0);
    return;
  }
  if (mode != 0 && mode != 2) return;
  if (mode == 0) f.markers_shown = 1;
  for (u32 k = 0; k < kMarkers; k++) {
    layout_marker(m, k, table_entry(kMarkerXTable, static_cast<s32>(k)),
                  table_entry(kMarkerYTable, static_cast<s32>(k)));
    qel_loop_poll();
  }
}

void menu_markers_hide() { flags().markers_shown = 0; }

void menu_scroll_bar_show(s32 x, s32 y, s32 height) {
  MenuState& s = state();
  if (flags().scroll_bar_shown == 0) s.scroll_bar_block = alloc_zeroed(sizeof(MenuScrollBar));
  MenuScrollBar& bar = folded<MenuScrollBar>(s.scroll_bar_block);
  draw_cell(kCellScrollBar, address_of(bar.quads), x, y, kFullSize);
  member_change_set_rect_verts(address_of(bar.verts), x, y, kScrollBarWidth, height);
  bar.buffer = layout_copy();
  flags().scroll_bar_shown = 1;
}

}  // extern "C"
