// The frame's screen distortion: the six values step toward their targets, the two phases
// travel, and the current buffer's grid takes its vertex positions from two cosines (columns
// sway sideways, rows up and down) before the grid, the picture lift and the strip copies are
// linked at scene entry 1. Entry 1 then draws: the copies, rows 13 to 0 drawn 32 pixels low, the
// lift that puts them in place, and the bottom rows 16 to 14 from the copies at their height.
#include "field/draw.h"
#include "field/frame/drawing.h"
#include "field/map_load.h"
#include "field/view/distortion.h"
#include "runtime/imports.h"
#include "system/gpu.h"

using namespace field_distortion;

namespace {

constexpr u32 kMonitorRoutine = 4;
constexpr u32 kEntry = 4;  // byte offset of scene entry 1
constexpr u32 kTextureWindowMode = 3;
constexpr s32 kRightEdge = 320;
constexpr s32 kBottomEdge = 224;
constexpr u32 kFirstCopyStrip = kPictureStrips;
// The row displacements the stage reads: rows 1 to 14.
constexpr u32 kRowDisplacements = 15;

struct Ripple {
  s16 dx[kColumns];
  s16 dy[kRowDisplacements];
};

// An ending distortion whose steps have run out is drawn flat once more and switched off.
void step_values(FieldWork& w) {
  if (w.distortion_fading != 0 && w.effect_steps < 1) {
    for (s32& v : w.effect_value) v = 0;
    w.distortion_active = 0;
    return;
  }
  if (w.effect_steps < 1) return;
  for (u32 k = 0; k < kParameters; ++k) w.effect_value[k] += w.effect_step[k];
  w.effect_steps = static_cast<s16>(w.effect_steps - 1);
}

s32 whole(s32 v) { return v >> 16; }

Ripple ripple(FieldWork& w) {
  const s32 ax = whole(w.effect_value[0]), ay = whole(w.effect_value[1]);
  const s32 fx = whole(w.effect_value[2]), fy = whole(w.effect_value[3]);
  w.distortion_phase[0] = static_cast<s16>(w.distortion_phase[0] + whole(w.effect_value[4]));
  w.distortion_phase[1] = static_cast<s16>(w.distortion_phase[1] + whole(w.effect_value[5]));
  Ripple r{};
  for (u32 c = 0; c < kColumns; ++c) {
    r.dx[c] = static_cast<s16>(
        (ax * gpu_get_cos(w.distortion_phase[0] + static_cast<s32>(c) * fx)) >> 12);
  }
  for (u32 k = 0; k < kRowDisplacements; ++k) {
    r.dy[k] = static_cast<s16>(
        (ay * gpu_get_cos(w.distortion_phase[1] + static_cast<s32>(k) * fy)) >> 12);
  }
  return r;
}

POLY_FT4& quad(u32 grid, u32 g, u32 c) { return folded<POLY_FT4>(grid_quad(grid, g, c)); }

void set_top(u32 grid, u32 g, u32 c, s16 y) {
  POLY_FT4& q = quad(grid, g, c);
  q.y0 = q.y1 = y;
  if (g > 0) {
    POLY_FT4& above = quad(grid, g - 1, c);
    above.y2 = above.y3 = y;
  }
}

void set_bottom(u32 grid, u32 g, u32 c, s16 y) {
  POLY_FT4& q = quad(grid, g, c);
  q.y2 = q.y3 = y;
}

void set_left(u32 grid, u32 g, u32 c, const Ripple& r) {
  const s16 x = c == 0 ? 0 : static_cast<s16>(kCell * static_cast<s32>(c) + r.dx[c]);
  POLY_FT4& q = quad(grid, g, c);
  q.x0 = q.x2 = x;
  if (c > 0) {
    POLY_FT4& left = quad(grid, g, c - 1);
    left.x1 = left.x3 = x;
  }
}

void set_right(u32 grid, u32 g, u32 c, s16 x) {
  POLY_FT4& q = quad(grid, g, c);
  q.x1 = q.x3 = x;
}

// Rows 14 to 16 lie at their final height (they are drawn after the lift).
void place_copy_rows(u32 grid, u32 ot, const Ripple& r) {
  for (u32 g = kFirstCopyStrip; g < kStrips; ++g) {
    const u32 k = g - 3;
    const s16 top = static_cast<s16>(kCell * static_cast<s32>(k) + r.dy[k]);
    for (u32 c = 0; c < kColumns; ++c) {
      set_top(grid, g, c, top);
      set_left(grid, g, c, r);
      if (c == kColumns - 1) set_right(grid, g, c, static_cast<s16>(kRightEdge + r.dx[c]));
      if (g == kStrips - 1) set_bottom(grid, g, c, kBottomEdge);
      AddPrim(ot + kEntry, grid_quad(grid, g, c));
    }
  }
}

// Rows 0 to 13 lie 32 pixels low; row 13 ends at the displaced top of the copy rows, a sliver.
void place_picture_rows(u32 grid, u32 ot, const Ripple& r) {
  for (u32 g = 0; g < kPictureStrips; ++g) {
    const s16 top = g == 0 ? static_cast<s16>(kPictureLift)
                           : static_cast<s16>(kCell * static_cast<s32>(g) + kPictureLift + r.dy[g]);
    for (u32 c = 0; c < kColumns; ++c) {
      set_top(grid, g, c, top);
      if (g == kPictureStrips - 1) {
        set_bottom(grid, g, c, static_cast<s16>(kCell * 15 + r.dy[kPictureStrips]));
      }
      set_left(grid, g, c, r);
      if (c == kColumns - 1) set_right(grid, g, c, kRightEdge);
      AddPrim(ot + kEntry, grid_quad(grid, g, c));
    }
  }
}

}  // namespace

extern "C" void field_run_distortion_stage() {
  if (at<s32>(field::kMonitorAbsent) == 0) {
    qel_missing(kMonitorRoutine);
    __builtin_trap();
  }
  FieldWork& w = field::work();
  if (w.distortion_active == 0) return;
  step_values(w);
  const Ripple r = ripple(w);
  const u32 b = static_cast<u32>(field::draw_buffer_index());
  const u32 moves = w.effect_buffers[b];
  const u32 grid = w.effect_buffers[2 + b];
  const u32 ot = address_of(field::current_draw_block().ot);
  place_copy_rows(grid, ot, r);
  AddPrim(ot + kEntry, moves);
  place_picture_rows(grid, ot, r);
  for (u32 k = 1; k < kMoves; ++k) AddPrim(ot + kEntry, moves + kMoveBytes * k);
  AddPrim(ot + kEntry, field::kTextureWindowModes + field_drawing::kTextureWindowModeSetBytes * b +
                           sizeof(DR_MODE) * kTextureWindowMode);
}
