// The stage's floor: the 128 x 128 height grid (cell words of a 16-bit corner height, the
// ground's texture choice in bits 16-23 and 28-31 and a floor kind in bits 24-25), the boundary
// circle round the stage's middle, the view's per-row floor spans and the fighters' ground
// shadows; and its drawing: colours, sky, the wall band and the ground's triangles.
//
// stage.cc: heights from the 128 x 128 grid's two triangles per cell (off the defined grid, the
// nearest cell of columns and rows 0 to 126), the cell word, the boundary keeping a step inside,
// the view's row spans and a fighter's shadow. stage_drawing.cc: the view's stage phase (the
// stage's colours, the sky and clear tiles, the wall band facing the camera cut at depth 7,167, the
// fighters' shadows, the fan of visible cells and the ground two triangles a cell, a row's span cut
// to the cells that exist, columns 0 to 126, each grid point's projection kept for the triangles
// sharing it). ground_packets.cc: the ground's triangle routines (a facing one a depth-cued packet
// with its vertex links, a dropped one that the widened view shows a reveal record).
#pragma once

#include "arena/arena.h"
#include "system/geometry.h"

namespace arena {

constexpr u32 kHeightGrid = game_globals::arena_stage_height_grid;  // u32 block address
constexpr u32 kGroundNormal = game_globals::arena_stage_ground_normal;
constexpr u32 kRowLeftLimits = game_globals::arena_stage_row_left_limits;    // (disc data)
constexpr u32 kRowRightLimits = game_globals::arena_stage_row_right_limits;  // (disc data)
constexpr u32 kSpanRightColumns = game_globals::arena_stage_span_right_columns;
constexpr u32 kSpanLeftColumns = game_globals::arena_stage_span_left_columns;

constexpr u32 kGridSide = 128;
constexpr s32 kCellShift = 8;
constexpr s32 kStageCentre = 16256;
constexpr u32 kFloorKindShift = 24;
constexpr u32 kFloorKindMask = 3;
// Boundary radii.
constexpr s32 kFighterLimit = 16000;

// The stage's drawing: the colour records (disc data), the sky and the clear tiles they colour,
// the wall band's quads, the ground's draw table (disc data) and its packet areas.
constexpr u32 kStageIndex = game_globals::arena_stage_index;
constexpr u32 kStageColorTable = game_globals::arena_stage_color_table;  // (disc data)
constexpr u32 kStageRecordBytes = 17;
constexpr u32 kViewBackR = game_globals::arena_view_back_r;
constexpr u32 kViewBackG = game_globals::arena_view_back_g;
constexpr u32 kViewBackB = game_globals::arena_view_back_b;
constexpr u32 kSkyGradients = game_globals::arena_stage_sky_gradients;
// The ground shadow's texture words: page, palette, u and v.
constexpr u32 kStageShadowTpage = game_globals::arena_stage_shadow_tpage;
constexpr u32 kStageShadowClut = game_globals::arena_stage_shadow_clut;
constexpr u32 kStageShadowU = game_globals::arena_stage_shadow_u;
constexpr u32 kStageShadowV = game_globals::arena_stage_shadow_v;
constexpr u32 kWallQuads = game_globals::arena_stage_wall_quads;  // POLY_FT4[64] per buffer
constexpr u32 kWallQuadCount = 64;
constexpr u32 kGroundDrawTable = game_globals::arena_stage_ground_draw_table;  // (disc data)
constexpr u32 kGroundPackets = game_globals::arena_stage_ground_packets;
constexpr u32 kNarrowFan = game_globals::arena_stage_narrow_fan;

// A stage colour record: the sky's top, the fighters' ambient (the GTE back colour), the far
// colour (the sky's bottom, the clear tiles, the fog) and `back`, the walls' and ground's colour.
struct Environment {
  u8 top[4];
  u8 ambient[4];
  u8 bottom[4];
  u8 back[4];
  u8 dim;
};
static_assert(sizeof(Environment) == 17);

// The ground's cells that exist: a cell's far corners are the next column's and row's, so
// columns and rows 0 to 126. A buffer's packet area holds every one of them, two triangles each.
constexpr s32 kLastGroundCell = 126;
constexpr u32 kGroundPacketBytes = 32;
constexpr u32 kGroundPacketAreaBytes =
    (kLastGroundCell + 1) * (kLastGroundCell + 1) * 2 * kGroundPacketBytes;

}  // namespace arena

extern "C" {
// arena/stage.cc: VECTOR* positions and steps.
s32 arena_stage_get_ground_height(u32 pos, s32 fighter_level);
u32 arena_stage_get_ground_square(u32 pos);
void arena_stage_keep_step_inside(u32 pos, u32 step, s32 limit);
void arena_stage_widen_row_spans(s32 x1, s32 row1, s32 x2, s32 row2);
void arena_stage_draw_shadow(u32 actor, u32 ot, u32 view);
// arena/stage_drawing.cc: the view's stage phase under the camera matrix (MATRIX*).
void arena_view_draw_stage(u32 view);
// arena/ground_packets.cc
void qel_ground_packet(u32 ot_base, u32 next_ptr, u16 uv_offset, u32 uv_entry, u32 tex_word,
                       u32 uv1_offset, u32 uv2_offset);
void qel_ground_sliver(u32 row_start, u32 next, u16 uv_offset, u32 uv_entry, u32 tex_word,
                       u32 uv1_offset, u32 uv2_offset);
}
