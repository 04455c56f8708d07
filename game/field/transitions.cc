// The screen transitions a script asks for inside the current map: the saved picture breaking
// into pieces that fade away (kinds 1 and 2), the screen held as pieces until a script ends the
// hold (3), and a grid of cells darkening from its corners (4). Each runs to its end inside one
// pass of field_main's loop, the field's own frames running under the pieces or the grid.
#include "dialogue/field_dialogue.h"
#include "field/draw.h"
#include "field/exits.h"
#include "field/frame.h"
#include "field/map_load.h"
#include "field/view/screen.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/system.h"

// console.h disagrees with the dispatch registry on the console's character routine, so the
// one console routine used here is declared on its own.
extern "C" void console_close();

namespace {

constexpr s32 kPiecesFade = 1;
constexpr s32 kPiecesOfOldPicture = 2;
constexpr s32 kHold = 3;
constexpr s32 kGrid = 4;
constexpr s32 kShadeFull = 0x800000;
constexpr s32 kHoldColumns[] = {704, 768, 832, 896, 960};

// The grid: 14 rows of 20 cells of 16 pixels, one set of cells per draw block, then the four
// corners' brightness per cell.
constexpr u32 kRows = 14;
constexpr u32 kColumns = 20;
constexpr u32 kCells = kRows * kColumns;
constexpr s32 kCellSize = 16;
constexpr u32 kCellsBytes = kCells * sizeof(POLY_GT4);  // 14,560
constexpr u32 kCornerValues = 2 * kCellsBytes;
constexpr u32 kCornerBytes = kCells * 2;
constexpr u32 kGridBytes = kCornerValues + 4 * kCornerBytes;  // 31,360
constexpr s16 kCornerStart = 128;
constexpr u8 kGrey = 128;
constexpr s32 kRadiusStep = 6;
constexpr u32 kWindowModeOffset = 48;  // the draw mode linked after the cells, per draw index
constexpr u32 kWindowModeStride = 192;
static_assert(kGridBytes == 31360);

s32& g(u32 address) { return at<s32>(address); }
s32 kind() { return g(field::kTransitionKind); }
s32 frames() { return g(field::kTransitionFrames); }

void field_frame_under(bool pieces) {
  field_run_pre_frame();
  if (pieces) field_screen_pieces_draw();
  field_run_frame();
  field_run_post_frame();
}

void fade_pieces() {
  field_screen_pieces_show(1, 1);
  at<s16>(field::kFadedOut) = 1;
  const s32 n = frames();
  field_fade_in(n);
  if (n < 1) return;
  const s32 step = qel_mips_div(kShadeFull, n);
  s32 shade = kShadeFull;
  for (s32 f = 0; f < n; ++f) {
    field_frame_under(true);
    field_screen_pieces_set_shade(shade >> 16);
    shade = shade - step < 0 ? 0 : shade - step;
  }
}

// Returns when a script has set another kind.
void hold() {
  field_screen_pieces_init(1, 1);
  for (const s32 x : kHoldColumns) field_screen_set_stp_bits(x);
  const s32 n = frames();
  field_fade_out(n);
  field_screen_pieces_set_shade(0);
  if (n >= 1) {
    const s32 step = qel_mips_div(kShadeFull, n);
    s32 shade = 0;
    for (s32 f = 0; f < n; ++f) {
      field_frame_under(true);
      field_screen_pieces_set_shade(shade >> 16);
      shade += step;
    }
  }
  while (kind() == kHold) field_frame_under(true);
}

u32 cell_address(u32 grid, u32 buffer, u32 cell) {
  return grid + kCellsBytes * buffer + sizeof(POLY_GT4) * cell;
}
u32 corner_value(u32 grid, u32 corner, u32 cell) {
  return grid + kCornerValues + kCornerBytes * corner + 2 * cell;
}

void build_cell(u32 grid, u32 r, u32 c) {
  const u32 cell = kColumns * r + c;
  for (u32 corner = 0; corner < 4; ++corner)
    at<s16>(corner_value(grid, corner, cell)) = kCornerStart;
  const u32 address = cell_address(grid, 0, cell);
  POLY_GT4& p = at<POLY_GT4>(address);
  SetPolyGT4(address);
  const s16 x = static_cast<s16>(kCellSize * static_cast<s32>(c));
  const s16 y = static_cast<s16>(kCellSize * static_cast<s32>(r));
  const s16 x1 = static_cast<s16>(x + kCellSize);
  const s16 y1 = static_cast<s16>(y + kCellSize);
  p.x0 = x;
  p.y0 = y;
  p.x1 = x1;
  p.y1 = y;
  p.x2 = x;
  p.y2 = y1;
  p.x3 = x1;
  p.y3 = y1;
  p.r0 = p.g0 = p.b0 = kGrey;
  p.r1 = p.g1 = p.b1 = kGrey;
  p.r2 = p.g2 = p.b2 = kGrey;
  p.r3 = p.g3 = p.b3 = kGrey;
  const u8 u0 = static_cast<u8>(x & 0x30);
  const u8 u1 = static_cast<u8>(u0 + kCellSize);
  const u8 v0 = static_cast<u8>(y);
  const u8 v1 = static_cast<u8>(y + kCellSize);
  p.u0 = u0;
  p.v0 = v0;
  p.u1 = u1;
  p.v1 = v0;
  p.u2 = u0;
  p.v2 = v1;
  p.u3 = u1;
  p.v3 = v1;
  p.tpage = GetTPage(2, 1, (x & 0x1C0) + field::kCaptureX, field::kLowerHalf);
  SetSemiTrans(address, 1);
  at<POLY_GT4>(cell_address(grid, 1, cell)) = p;
}

void darken_grid() {
  field_screen_pieces_show(1, 1);
  const u32 grid = heap_alloc(kGridBytes, heap::kFromTop);
  at<u32>(field::kScreenGrid) = grid;
  for (u32 r = 0; r < kRows; ++r) {
    for (u32 c = 0; c < kColumns; ++c) build_cell(grid, r, c);
  }
  at<s16>(field::kFadedOut) = 1;
  const s32 n = frames();
  field_fade_in(n);
  s32& radius = g(field::kScreenGridFadeRadius);
  radius = 0;
  for (s32 f = 0; f < n; ++f) {
    field_run_pre_frame();
    const u32 buffer = static_cast<u32>(field::draw_buffer_index()) & 1;
    const u32 head = field::overlay_entry(0);
    for (u32 cell = 0; cell < kCells; ++cell) {
      const u32 address = cell_address(grid, buffer, cell);
      for (u32 corner = 0; corner < 4; ++corner) {
        field_screen_grid_darken_corner(address, static_cast<s32>(corner), radius,
                                        corner_value(grid, corner, cell));
      }
      AddPrim(head, address);
    }
    AddPrim(head, field::kTextureWindowModes + kWindowModeOffset + kWindowModeStride * buffer);
    field_run_frame();
    field_run_post_frame();
    radius += kRadiusStep;
  }
  _sync();
  heap_free(grid);
}

void run_kind(s32 k) {
  switch (k) {
    case kPiecesFade:
    case kPiecesOfOldPicture:
      fade_pieces();
      break;
    case kGrid:
      darken_grid();
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" void field_run_transition() {
  console_close();
  field_dialogue_reset_portrait_slots();
  field_vram_column_save();
  const s32 first = kind();
  if (first == kPiecesFade || first == kGrid) {
    field_screen_copy_to(field::kCaptureX);
    _sync();
    field_draw_swap_and_clear_ots();
    field_sync_draw_and_vsync();
  }
  field_sync_draw_and_vsync();
  if (first == kHold) {
    hold();
    run_kind(kind());
  } else {
    run_kind(first);
  }
  g(field::kTransitionKind) = 0;
  field_vram_column_restore();
  field_load_text_palette();
}
