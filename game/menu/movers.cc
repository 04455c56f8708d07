// Menu movers: a block slid in a straight line in 8.8 fixed point, eight sub-steps a call, one
// pixel a sub-step along the major axis; done once the position lies beyond the end.
#include "menu/menu.h"
#include "runtime/runtime.h"

namespace {

using namespace menu;

constexpr s32 kOnePixel = 256;
constexpr u8 kSubsteps = 8;

s32 distance(s32 a, s32 b) { return a > b ? a - b : b - a; }

// Beyond the end on an axis, in the direction of travel.
bool passed(s32 start, s32 offset, s32 end, u8 decreasing) {
  const s32 p = start + offset / kOnePixel;
  return decreasing != 0 ? p < end : p > end;
}

}  // namespace

extern "C" {

void menu_mover_start(s32 start_x, s32 start_y, s32 end_x, s32 end_y, s32 index) {
  MenuMover& m = state().movers[index];
  m.start_x = start_x;
  m.end_x = end_x;
  m.start_y = start_y;
  m.end_y = end_y;
  m.x_decreasing = end_x < start_x ? 1 : 0;
  m.y_decreasing = end_y < start_y ? 1 : 0;
  const s32 dx = distance(start_x, end_x), dy = distance(start_y, end_y);
  if (dx < dy) {
    m.step_y = kOnePixel;
    m.step_x = qel_mips_div(dx * kOnePixel, dy);
  } else {
    m.step_x = kOnePixel;
    m.step_y = qel_mips_div(dy * kOnePixel, dx);
  }
  m.substeps = kSubsteps;
  m.offset_x = m.offset_y = 0;
  m.done = 0;
}

void menu_mover_step(s32 index) {
  MenuMover& m = state().movers[index];
  for (u32 i = 0; i < m.substeps; i++) {
    m.offset_x += m.x_decreasing != 0 ? -m.step_x : m.step_x;
    m.offset_y += m.y_decreasing != 0 ? -m.step_y : m.step_y;
    qel_loop_poll();
  }
  const bool along_x = m.step_x == kOnePixel;
  const bool beyond = along_x ? passed(m.start_x, m.offset_x, m.end_x, m.x_decreasing)
                              : passed(m.start_y, m.offset_y, m.end_y, m.y_decreasing);
  if (beyond) m.done = 1;
}

}  // extern "C"
