// The waving strips: the first part of the sprite's frame redrawn as strips four texels high
// from its bottom up, each pushed sideways by a sine wave whose phase runs on every frame.
#include "battle/effects/modules.h"
#include "dispatch/routines.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

namespace {

using namespace sprite;
using namespace battle_modules;

constexpr s32 kStripRows = 4;

SpinTask& spin_at(u32 task) { return folded<SpinTask>(folded<Task>(task).data); }

// sin(angle) x amount / 4096, truncating toward zero.
s32 wave(s32 angle, s32 amount) { return gpu_get_sin(angle) * amount / 4096; }

}  // namespace

extern "C" {

void battle_module_spin_update(u32 task) {
  SpinTask& t = spin_at(task);
  t.phase += t.phase_speed;
}

void battle_module_spin_draw(u32 node) {
  const SpinTask& t = spin_at(node);
  const s32 depth = project_and_load(t.sprite);
  if (depth == 0) return;
  const Sprite& s = sprite_at(t.sprite);
  const SpritePart& p = folded<SpritePart>(frame_parts(s));
  const u32 shift = coordinate_shift(s);
  s32 row = p.y + p.h - kStripRows;
  if (p.y >= row) return;
  s32 angle = t.phase, amp = 256 * t.amplitude, step = 256 * t.phase_step;
  s32 previous = wave(angle, t.amplitude);
  SVECTOR* c = &at<SVECTOR>(kQuadCorners);
  // The row falls by four each strip from below the part's height, so the loop ends.
  for (;;) {
    qel_loop_poll();
    if (!queue_has_room(kCellBytes)) return;
    const u32 packet = take_cell(p);
    const s32 push = wave(angle, amp >> 8);
    const s32 top = p.y + p.h + row;
    const s32 xs[4] = {p.x + push, p.x + p.w + push, p.x + p.w + previous, p.x + previous};
    const s32 ys[4] = {top, top, top + kStripRows, top + kStripRows};
    for (u32 i = 0; i < 4; ++i) {
      c[i].vx = static_cast<s16>(shifted(xs[i], shift));
      c[i].vy = static_cast<s16>(shifted(ys[i], shift));
      c[i].vz = 0;
    }
    s32 interpolation = 0;
    u32 flag = 0;
    RotTransPers4(address_of(&c[0]), address_of(&c[1]), address_of(&c[2]), address_of(&c[3]),
                  packet + 8, packet + 16, packet + 32, packet + 24, address_of(&interpolation),
                  address_of(&flag));
    const s32 t_row = p.v + p.h + row;
    const u8 u0 = p.u, u1 = static_cast<u8>(p.u + p.w);
    const u8 v0 = static_cast<u8>(t_row), v1 = static_cast<u8>(t_row + kStripRows);
    at<u8>(packet + 12) = u0;
    at<u8>(packet + 13) = v0;
    at<u8>(packet + 20) = u1;
    at<u8>(packet + 21) = v0;
    at<u8>(packet + 28) = u0;
    at<u8>(packet + 29) = v1;
    at<u8>(packet + 36) = u1;
    at<u8>(packet + 37) = v1;
    if ((flag & kBehind) == 0) AddPrim(ot_entry(depth), packet);
    amp += t.amplitude_step;
    angle += step >> 8;
    row -= kStripRows;
    if (p.y >= row) return;
    previous = push;
    step += t.phase_step_growth;
  }
}

}  // extern "C"
