// The move probe: a step of movement checked against the layers a movement mode may enter, at
// each cell boundary the straight path crosses and at its end, with a direction to slide along
// when something blocks. It moves nothing; its points stay in the scratchpad for the caller.
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr s32 kOne = 4096;
constexpr s32 kCellUnits = 0x80000;  // 128 units in 20.12

enum StepResult : s32 {
  kStepOpen = 0,
  kStepClosedBefore = 1,  // the point on or before the boundary is closed: it is left in A
  kStepZBlocks = 2,
  kStepXBlocks = 3,
};

bool may_enter(s32 mode, u32 point) {
  return worldmap_terrain_can_mode_enter_layer(mode, worldmap_terrain_get_layer(point)) != 0;
}

s32& axis(VECTOR& v, bool x) { return x ? v.vx : v.vz; }

// One cell-boundary step along x or z: toward the low edge of the position's cell, or up to
// the low edge of the target's cell.
s32 step_boundary(u32 position, u32 direction, s32 mode, bool x, bool upward) {
  VECTOR p = folded<VECTOR>(position);
  VECTOR d = folded<VECTOR>(direction);
  VECTOR& target = at<VECTOR>(kProbeTarget);
  VECTOR& first = at<VECTOR>(kProbeFirstPoint);
  VECTOR& second = at<VECTOR>(kProbeSecondPoint);
  const s32 pa = axis(p, x), po = axis(p, !x);
  const s32 slope = qel_mips_div(axis(d, !x) << 12, axis(d, x));
  const s32 to_edge = upward ? (axis(target, x) & ~kCellMask) - pa : -(pa & kCellMask);
  axis(first, x) = upward ? pa + to_edge - 1 : pa + to_edge;
  axis(second, x) = upward ? pa + to_edge : pa + to_edge - 1;
  axis(first, !x) = po + ((slope * (axis(first, x) - pa)) >> 12);
  axis(second, !x) = po + ((slope * (axis(second, x) - pa)) >> 12);
  worldmap_wrap_position(kProbeFirstPoint);
  if (!may_enter(mode, kProbeFirstPoint)) {
    at<VECTOR>(kProbeBlockingPoint) = first;
    return kStepClosedBefore;
  }
  worldmap_wrap_position(kProbeSecondPoint);
  if (may_enter(mode, kProbeSecondPoint)) return kStepOpen;
  return x ? kStepXBlocks : kStepZBlocks;
}

s32 sign_of(s32 v) { return (v > 0) - (v < 0); }
s32 unit_toward(s32 v) { return v < 0 ? -kOne : kOne; }

// The boundary steps of the move from the position to the target, the one the path reaches
// first first; the first that does not pass ends them.
s32 cross_boundaries(u32 position, u32 direction, s32 mode) {
  const VECTOR& p = folded<VECTOR>(position);
  const VECTOR& t = at<VECTOR>(kProbeTarget);
  const s32 cross_x = sign_of((t.vx >> kCellShift) - (p.vx >> kCellShift));
  const s32 cross_z = sign_of((t.vz >> kCellShift) - (p.vz >> kCellShift));
  const auto step = [&](bool x) {
    const bool upward = (x ? cross_x : cross_z) > 0;
    return step_boundary(position, direction, mode, x, upward);
  };
  if (cross_x == 0 && cross_z == 0) return kStepOpen;
  if (cross_z == 0) return step(true);
  if (cross_x == 0) return step(false);
  // The corner between the two crossed boundaries, and on which side of it the path passes.
  const s32 corner_x = (p.vx & ~kCellMask) + (cross_x > 0 ? kCellUnits : 0);
  const s32 corner_z = (p.vz & ~kCellMask) + (cross_z > 0 ? kCellUnits : 0);
  const auto packed = [](s32 a, s32 b) {
    return (static_cast<u32>(a) & 0xFFFF) | static_cast<u32>(b) << 16;
  };
  const u32 from = packed((p.vx - corner_x) >> 12, (p.vz - corner_z) >> 12);
  const u32 to = packed((t.vx - corner_x) >> 12, (t.vz - corner_z) >> 12);
  const s32 cross = NormalClip(from, 0, to);
  if (cross == 0) return step(true);
  const bool x_first = cross_x == cross_z ? cross < 0 : cross > 0;
  const s32 first = step(x_first);
  return first != kStepOpen ? first : step(!x_first);
}

// Slides along the blocking cell's shape, turned to the side the move heads.
void slide_along_slope(u32 blocking, const VECTOR& d, VECTOR& slide) {
  const u32 shape = static_cast<u32>(worldmap_terrain_get_attribute(blocking)) & 15;
  const VECTOR& v = at<VECTOR>(worldmap_terrain_slope_normals + sizeof(VECTOR) * shape);
  const s32 dot = v.vx * d.vx + v.vz * d.vz;
  if (dot == 0) {
    slide = {0, 0, 0, slide.pad};
  } else {
    slide.vx = dot > 0 ? v.vx : -v.vx;
    slide.vz = dot > 0 ? v.vz : -v.vz;
  }
}

}  // namespace

extern "C" {

s32 worldmap_terrain_probe_slide(u32 position, u32 direction, u32 slide, s32 step, s16 mode) {
  const VECTOR& p = folded<VECTOR>(position);
  const VECTOR d = folded<VECTOR>(direction);
  VECTOR& out = folded<VECTOR>(slide);
  VECTOR& target = at<VECTOR>(kProbeTarget);
  target.vx = p.vx + ((d.vx * step) >> 12);
  target.vz = p.vz + ((d.vz * step) >> 12);
  u32 blocking = kProbeBlockingPoint;
  switch (cross_boundaries(position, direction, mode)) {
    case kStepOpen:
      worldmap_wrap_position(kProbeTarget);
      if (may_enter(mode, kProbeTarget)) return 1;
      blocking = kProbeTarget;
      break;
    case kStepZBlocks:
      out = {unit_toward(d.vx), 0, 0, out.pad};
      return 0;
    case kStepXBlocks:
      out = {0, 0, unit_toward(d.vz), out.pad};
      return 0;
    default:
      break;
  }
  slide_along_slope(blocking, d, out);
  return 0;
}

s32 worldmap_terrain_step_boundary_neg_x(u32 position, u32 direction, s32 mode) {
  return step_boundary(position, direction, mode, true, false);
}

s32 worldmap_terrain_step_boundary_plus_x(u32 position, u32 direction, s32 mode) {
  return step_boundary(position, direction, mode, true, true);
}

s32 worldmap_terrain_step_boundary_neg_z(u32 position, u32 direction, s32 mode) {
  return step_boundary(position, direction, mode, false, false);
}

s32 worldmap_terrain_step_boundary_plus_z(u32 position, u32 direction, s32 mode) {
  return step_boundary(position, direction, mode, false, true);
}

}  // extern "C"
