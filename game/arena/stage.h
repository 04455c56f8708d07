// The stage's floor: the 128 x 128 height grid (cell words of a 16-bit corner height and a
// floor kind in bits 24-25), the boundary circle round the stage's middle, the view's per-row
// floor spans and the fighters' ground shadows.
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

}  // namespace arena

extern "C" {
// arena/stage.cc: VECTOR* positions and steps.
s32 arena_stage_get_ground_height(u32 pos, s32 fighter_level);
u32 arena_stage_get_ground_square(u32 pos);
void arena_stage_keep_step_inside(u32 pos, u32 step, s32 limit);
void arena_stage_widen_row_spans(s32 x1, s32 row1, s32 x2, s32 row2);
void arena_stage_draw_shadow(u32 actor, u32 ot, u32 view);
}
