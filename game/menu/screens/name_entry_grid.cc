// The name entry's letter grid: the 36 cell images rendered and uploaded one at a time through
// one work buffer with their quads, the letter cursor with its box, and the four moves.
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "menu/screens/screens.h"
#include "menu/sheet_cells.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"

namespace menu::screens {
namespace {

// The grid is a table of one-byte codes stored in groups of nine six-byte rows, and both the cell
// images and the cursor's moves are read from it. Building renders the first five codes of each
// row into a texture cell and fills that cell's quad; moving looks up the code at the neighbouring
// position to decide whether to step, skip or wrap. Cells and cursor share the same origin and
// pitch, 8 pixels a column and 16 a row, so a change to one has to be made to the other. The name
// entry block must exist before building, and the marker block before the cursor is drawn.
constexpr u32 kGroupBytes = 54, kRowBytes = 6;
constexpr u32 kCellLetters = 5;
constexpr s16 kCellUnits = 28;    // a cell image's width in 16-bit units
// The renderer writes (24 | 1) + 3 = 28 units a line, which is why this value and kCellUnits have
// to change together.
constexpr s32 kRenderWidth = 24;  // gives rows of kCellUnits
constexpr u32 kWorkBytes = 2 * kCellUnits * kTextLineHeight;
constexpr s32 kCellPixels = 60;
constexpr s32 kPageX = 384, kPageY = 0;
constexpr s32 kCursorCell = kCellPointer;

bool is_blank(u8 code) { return code == kCodeBlank || code == kCodeBlankToTop; }
u8 code_at(s32 column, s32 row) { return folded<u8>(grid_code_address({column, row})); }
bool inside(GridCursor at) {
  return at.column >= 0 && at.column < kGridColumns && at.row >= 0 && at.row < kGridRowsDrawn;
}

s32 move_right(GridCursor at) {
  const s32 n = at.column + 1;
  // A step past the last column is returned as it is; grid_move finds it outside the grid and
  // keeps the old position.
  if (n >= kGridColumns) return n;
  const u8 code = code_at(n, at.row);
  // One blank is stepped over without reading the code behind it, while a row end sends the cursor
  // to column 0.
  if (is_blank(code)) return at.column + 2;
  return code == kCodeRowEnd ? 0 : n;
}

s32 move_left(GridCursor at) {
  const s32 n = at.column - 1;
  if (n < 0) return kGridColumns - 2;
  // With a blank in column 0, a move from column 1 gives -1, which grid_move rejects, so the
  // cursor stays.
  return is_blank(code_at(n, at.row)) ? at.column - 2 : n;
}

s32 move_down(GridCursor at) {
  const s32 n = at.row + 1 >= kGridRows ? 0 : at.row + 1;
  const u8 code = code_at(at.column, n);
  // Only the downward move tells the two blank codes apart: this one wraps to the top row, the
  // other skips a single row.
  if (code == kCodeBlankToTop) return 0;
  return code == kCodeBlank ? n + 1 : n;
}

s32 move_up(GridCursor at) {
  const s32 n = at.row - 1 < 0 ? kGridRows - 1 : at.row - 1;
  return is_blank(code_at(at.column, n)) ? n - 1 : n;
}

void set_cell_quad(POLY_FT4& q, u32 j) {
  // Two cells share a texture row, 128 pixels apart. Cell 31 takes u = 128 and v = 13 * 15 = 195,
  // and stands at x = 68 + 48 * 3 = 212, y = 46 + 16 * 4 = 110. The last cell ends at v = 234,
  // which still fits a byte.
  const s32 u = 128 * static_cast<s32>(j % 2), v = kTextLineHeight * static_cast<s32>(j / 2);
  const s32 x = 68 + 48 * static_cast<s32>(j / 9), y = 46 + 16 * static_cast<s32>(j % 9);
  const u8 u0 = static_cast<u8>(u), u1 = static_cast<u8>(u + kCellPixels);
  const u8 v0 = static_cast<u8>(v), v1 = static_cast<u8>(v + kTextLineHeight);
  q.u0 = q.u2 = u0, q.u1 = q.u3 = u1;
  q.v0 = q.v1 = v0, q.v2 = q.v3 = v1;
  const s16 x0 = static_cast<s16>(x), x1 = static_cast<s16>(x + kCellPixels);
  const s16 y0 = static_cast<s16>(y), y1 = static_cast<s16>(y + kTextLineHeight);
  q.x0 = q.x2 = x0, q.x1 = q.x3 = x1;
  q.y0 = q.y1 = y0, q.y2 = q.y3 = y1;
}

void init_quads(NameEntryBlock& b) {
  const u16 clut = at<u16>(text::kPlane0Clut);
  const u16 page = GetTPage(0, 0, kPageX, kPageY);
  // The cells' pairs and the name's pair after them.
  POLY_FT4* quads = &b.cell_quads[0][0];
  // The index runs on past cell_quads into the name's pair, so that pair must directly follow the
  // cells in NameEntryBlock.
  for (u32 k = 0; k < 2 * (kGridCells + 1); k++) {
    POLY_FT4& q = quads[k];
    const u32 p = address_of(&q);
    // This writes the primitive's code byte, in which the two calls below change single bits, so
    // it has to come first.
    SetPolyFT4(p);
    q.r0 = q.g0 = q.b0 = 128;
    SetSemiTrans(p, 0);
    SetShadeTex(p, 1);
    q.clut = clut;
    q.tpage = page;
    qel_loop_poll();
  }
}

void set_line(LINE_F3& line, s32 x0, s32 y0, s32 x1, s32 y1, s32 x2, s32 y2) {
  line.x0 = static_cast<s16>(x0), line.y0 = static_cast<s16>(y0);
  line.x1 = static_cast<s16>(x1), line.y1 = static_cast<s16>(y1);
  line.x2 = static_cast<s16>(x2), line.y2 = static_cast<s16>(y2);
}

}  // namespace

// Column 22, row 4 gives 3 * 54 + 4 * 6 + 4 = 190, which is letter 4 of cell 31. The caller must
// pass a position inside the grid, since negative values would wrap as unsigned.
u32 grid_code_address(GridCursor at) {
  const u32 c = static_cast<u32>(at.column), r = static_cast<u32>(at.row);
  return kGridCodes + (c / 6) * kGroupBytes + r * kRowBytes + c % 6;
}

GridCursor grid_move(GridCursor at, u8 action) {
  GridCursor to = at;
  switch (action) {
    case kActionRight:
      to.column = move_right(at);
      break;
    case kActionLeft:
      to.column = move_left(at);
      break;
    case kActionDown:
      to.row = move_down(at);
      break;
    case kActionUp:
      to.row = move_up(at);
      break;
    default:
      break;
  }
  // The move helpers may return a position outside the drawn grid; this single test turns such a
  // move into no move.
  return inside(to) ? to : at;
}

void grid_build_cells() {
  NameEntryBlock& b = name_entry_block();
  init_quads(b);
  const u32 work = heap_alloc(kWorkBytes, heap::kFirstFit);
  const u32 copy = layout_copy();
  for (u32 j = 0; j < kGridCells; j++) {
    u16 codes[kCellLetters];
    for (u32 k = 0; k < kCellLetters; k++) codes[k] = folded<u8>(kGridCodes + kRowBytes * j + k);
    u8 text[2 * kCellLetters + 2];
    text_decode_codes(address_of(codes), address_of(text), kCellLetters);
    // One buffer serves all the cells, so pixels of the previous cell are cleared before the next
    // is rendered.
    libc_memset(work, kWorkBytes);
    window_render_text_line(address_of(text), work, kRenderWidth, 0);
    // The texture is 4 bits a pixel, so the 32 units between two cells are the 128 pixels of u in
    // set_cell_quad.
    RECT rect = {static_cast<s16>(kPageX + 32 * static_cast<s32>(j % 2)),
                 static_cast<s16>(kTextLineHeight * static_cast<s32>(j / 2)), kCellUnits,
                 kTextLineHeight};
    LoadImage(address_of(&rect), work);
    set_cell_quad(b.cell_quads[j][copy], j);
    // The next pass clears the work buffer, so this cell's upload has to be finished first.
    _sync();
    qel_loop_poll();
  }
  heap_free(work);
  b.cells_buffer = static_cast<u8>(copy);
}

void grid_draw_cursor(GridCursor at) {
  MenuState& s = state();
  NameEntryBlock& b = name_entry_block();
  MenuMarkers& m = folded<MenuMarkers>(s.marker_block);
  const u32 copy = layout_copy();
  const s32 x = 8 * at.column, y = 16 * at.row;
  draw_sheet_cell(kCursorCell, address_of(m.marker_quads[0]), 1, 72 + x, 54 + y, kHalfSize);
  // The two lines together form a closed box 8 by 12 pixels. At column 22, row 4 it spans x 244 to
  // 252 and y 110 to 122, over letter 4 of cell 31.
  set_line(b.box_top_right[copy], 68 + x, 46 + y, 76 + x, 46 + y, 76 + x, 58 + y);
  set_line(b.box_left_bottom[copy], 68 + x, 46 + y, 68 + x, 58 + y, 76 + x, 58 + y);
  b.box_buffer = static_cast<u8>(copy);
  m.marker_buffer[0] = static_cast<u8>(copy);
  m.marker_shown[0] = 1;
}

}  // namespace menu::screens
