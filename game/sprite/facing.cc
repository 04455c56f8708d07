// Facing and orientation: the facing table that serves a direction under the animation's
// facing method, with a restart and replay of the script up to where it stood when the table
// changes, and the renderer's orientation matrix.
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"

namespace {

using namespace sprite;

u32 facing_table(u32 entry, u32 k) {
  const u32 offset = entry + 4 + 2 * k;
  return offset + folded<u16>(offset);
}

struct Facing {
  u32 table;
  u32 step;
  bool mirrored;
};

// The table, step and mirroring of direction d under facing methods 0 to 2.
Facing facing_for(u32 method, s32 d) {
  if (method == 0) return {0, 0, ((d + 1024) & 4095) > 2048};
  if (method == 1) {
    const u32 q = static_cast<u32>((d + 1536) >> 10) & 3;
    return {q == 3 ? 1 : q, q, q == 3};
  }
  const u32 s = static_cast<u32>((d + 1280) >> 9) & 7;
  const u32 table = s <= 4 ? s : (s - 5) ^ 3;
  return {table, table, s >= 5};
}

void update_flip(Sprite& s) {
  set_bit(s.render, kRenderFlip, ((s.motion & kFrameFlip) != 0) != ((s.motion & kMirror) != 0));
}

// A frame command of the replay: the frame change and the count, no delay.
void replay_frame_command(u32 sprite, u32 b) {
  sprite_at(sprite).script += 1;
  change_frame(sprite, b);
  count_frame_command(sprite_at(sprite));
}

void replay_given_frame(u32 sprite, u32 p) {
  Sprite& s = sprite_at(sprite);
  const u32 lo = folded<u8>(p + 1), hi = folded<u8>(p + 2);
  const u32 frame = lo | (hi & 1) << 8;
  set_bit(s.motion, kFrameFlip, (hi & 2) != 0);
  update_flip(s);
  if (frame != s.frame) sprite_request_frame(sprite, static_cast<u16>(frame));
}

// Runs the animation's script from its start up to the position and frame count it had
// reached, skipping every wait and every jump but the calls; the frame delay stays.
void restart_and_replay(u32 sprite) {
  Sprite& s = sprite_at(sprite);
  const u32 position = s.script;
  const u32 count = field(s.frame_bits, kCountMask, kCountShift);
  const u16 countdown = s.countdown;
  s.script = s.animation + 2 + folded<u16>(s.animation + 2);
  s.frame_bits = with_field(s.frame_bits, kFrameIndexMask, kFrameIndexShift, kFrameIndexNone);
  s.frame_bits = with_field(s.frame_bits, kCountMask, kCountShift, 0);
  for (;;) {
    qel_loop_poll();
    Sprite& t = sprite_at(sprite);
    const u32 p = t.script;
    if (p == position && field(t.frame_bits, kCountMask, kCountShift) == count) break;
    const u32 b = folded<u8>(p);
    if (b < 0x80) {
      replay_frame_command(sprite, b);
      continue;
    }
    if (b <= 0x82) break;
    if ((b == 0x86 || b == 0x87 || b == 0x97) && p == position) break;
    if (b == 0xE2) {
      sprite_stack_push_three_bytes(sprite, p + 3);
      t.script = jump_target(p, 1);
      continue;
    }
    if (b == 0xB3) {
      t.frame_bits =
          with_field(t.frame_bits, kFrameIndexMask, kFrameIndexShift, folded<u8>(p + 1) & 63);
    } else if (b == 0xBE) {
      replay_given_frame(sprite, p);
    }
    sprite_at(sprite).script = p + command_length(b);
  }
  sprite_at(sprite).countdown = countdown;
}

}  // namespace

extern "C" {

void sprite_set_facing(u32 sprite, s16 facing) {
  Sprite& s = sprite_at(sprite);
  s.facing = facing;
  set_bit(s.motion, kMirror, (facing & 1) != 0);
  if (s.animations == 0) return;
  const u32 method = field(s.frame_bits, kPhaseMask, kPhaseShift);
  if (method != 3) {
    const Facing f = facing_for(method, facing);
    set_bit(s.motion, kMirror, f.mirrored);
    s.frame_table = facing_table(s.animation, f.table);
    if (method == 0) s.facings = s.animation + 6;
    const u32 old_step = field(s.frame_bits, kStepMask, kStepShift);
    s.frame_bits = with_field(s.frame_bits, kStepMask, kStepShift, f.step);
    if (f.step != old_step) restart_and_replay(sprite);
  }
  update_flip(sprite_at(sprite));
}

void sprite_rebuild_orientation(u32 sprite) {
  Sprite& s = sprite_at(sprite);
  SpriteRenderer& r = folded<SpriteRenderer>(s.renderer);
  const u32 angles = qel_fold(s.renderer);
  const u32 matrix = angles + __builtin_offsetof(SpriteRenderer, matrix);
  VECTOR scale = {r.scale_x, r.scale_y, r.scale_z, 0};
  const u32 scale_at = reinterpret_cast<u32>(&scale);
  if ((s.flags & kFlagsScaleFirst) != 0) {
    MATRIX m = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {0, 0, 0}};
    MATRIX q = {};
    ScaleMatrixL(reinterpret_cast<u32>(&m), scale_at);
    gpu_build_rotation_matrix(angles, reinterpret_cast<u32>(&q));
    MulMatrix0(reinterpret_cast<u32>(&q), reinterpret_cast<u32>(&m), matrix);
  } else {
    gpu_build_rotation_matrix(angles, matrix);
    ScaleMatrixL(matrix, scale_at);
  }
  if (s.rate != 0) {
    const s32 r2 = s.rate >> 1;
    VECTOR uniform = {r2, r2, r2, 0};
    ScaleMatrix(matrix, reinterpret_cast<u32>(&uniform));
  }
}

void sprite_update_orientation(u32 sprite) {
  Sprite& s = sprite_at(sprite);
  if ((s.render & kRenderDirty) == 0) return;
  sprite_rebuild_orientation(sprite);
  sprite_at(sprite).render &= ~kRenderDirty;
}

}  // extern "C"
