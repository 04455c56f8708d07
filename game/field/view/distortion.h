// The screen distortion (its buffers, targets and the frame's ripple stage), the screen band and
// the status panel with the compass grid's quads: the globals they keep at their console
// addresses and the routines the map loader, the teardown and the frame call. Pointers are
// console addresses; the script commands among them are dispatch routines (dispatch/routines.h).
#pragma once

#include "field/field.h"
#include "field/frame.h"
#include "field/global_addresses.h"
#include "field/map_load.h"
#include "runtime/memory.h"
#include "system/gpu.h"

namespace field_distortion {

// The distortion's two buffers per draw buffer: sixteen moves (the picture lift, then fifteen
// strip copies), and a grid of 17 strips of 20 quads, 16 x 16 pixels a cell.
constexpr u32 kParameters = 6;  // amplitudes, frequencies and phase speeds, x then y
constexpr u32 kMoveBytes = 24;
constexpr u32 kMoves = 16;
constexpr u32 kMoveBlockBytes = 384;
constexpr u32 kQuadBytes = 40;
constexpr u32 kColumns = 20;
constexpr u32 kStrips = 17;
constexpr u32 kStripBytes = 800;
constexpr u32 kGridBytes = 14400;
constexpr u32 kPictureStrips = 14;  // strips 0 to 13 sample the picture, 14 to 16 the copies
constexpr s32 kCell = 16;
constexpr u32 kStripCopies = 15;
constexpr s32 kCopyColumnX = 960;  // where the strip copies lie, 64 x 16 each
constexpr s32 kCopyWidth = 64;
constexpr s32 kPictureLift = 32;  // rows 0 to 13 are drawn this much low, then moved up

constexpr u32 kStripSources =
    game_globals::field_strip_sources;  // DVECTOR[15]: x, y of each copied block

// The grid quad of strip g, column c, in a grid buffer.
inline u32 grid_quad(u32 grid, u32 g, u32 c) { return grid + kStripBytes * g + kQuadBytes * c; }

}  // namespace field_distortion

namespace field_screen_band {
constexpr u32 kSavedPixels = game_globals::field_saved_pixels;  // u16*
constexpr s32 kWidth = 256;
constexpr u32 kRowBytes = 512;
}  // namespace field_screen_band

namespace field_status_panel {
constexpr u32 kBuilt = game_globals::field_built;             // s32
constexpr u32 kBlinkPhase = game_globals::field_blink_phase;  // s32, 0 to 2
constexpr u32 kDrawCount = game_globals::field_draw_count;    // s32, frames drawn
constexpr u32 kPieces = 109;
constexpr u32 kFrames = 117;
constexpr u32 kQuadBufferBytes = kPieces * 40;
constexpr u32 kOverlayEntry = 4;
constexpr u32 kSheetFile = 170;
constexpr u32 kSheetDirectory = 4;
constexpr s32 kSheetX = 896;
constexpr s32 kPaletteY = 232;
}  // namespace field_status_panel

namespace field_compass {
constexpr u32 kColumnCornerX = game_globals::field_column_corner_x;  // s16[9][4]
constexpr u32 kRowCornerZ = game_globals::field_row_corner_z;        // s16[9][4]
constexpr u32 kColumnU = game_globals::field_column_u;               // s16[9][4]
constexpr u32 kRowV = game_globals::field_row_v;                     // s16[9][4]
constexpr u32 kStylePages =
    game_globals::field_style_pages;  // s16[6] per style: mode, rate, page x, y, palette x, y
constexpr u32 kCorners = 4;
constexpr u32 kStyleWords = 6;
}  // namespace field_compass

extern "C" {
// The distortion: started (its buffers built once; with 0 its targets from the running
// command's operands), blended toward six targets (integer parts) over some frames, stopped and
// freed; and the frame's stage that ripples the grid and links it.
void field_distortion_start(s32 from_command);
void field_distortion_set_targets(s32 t0, s32 t1, s32 t2, s32 t3, s32 t4, s32 t5, s32 frames);
void field_distortion_stop();
void field_run_distortion_stage();

// The status panel's frame stage, and a compass marker's corners and quads from the compass
// tables (column, row and style as the map loader passes them).
void field_run_status_panel_stage();
void field_compass_build_grid_quad(u32 marker, s32 column, s32 row, s32 style);
}
