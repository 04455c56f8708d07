// The animation players: stepping a player advances its animation by some frames, reading each
// track's key stream (a 7-bit delta, a 14-bit delta in two bytes, or a hold of the current
// delta), and writes the values into the part nodes' fields, eased from the current pose while
// a blend lasts. The file is used as stored: every track holds keys up to the animation's length.
#include "arena/scene.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

using namespace arena;

namespace {

s16 eased(s16 current, s16 value, s32 steps, bool angle) {
  if (angle) return arena_angle_ease_toward(current, value, steps);
  return static_cast<s16>(current + qel_mips_div(value - current, steps));
}

void write(u32 target, s16 value, s32 remaining, s32 steps, bool angle) {
  s16& field = folded<s16>(target);
  field = remaining > 1 ? eased(field, value, steps, angle) : value;
}

// One frame step of a track: a key unless a hold lasts, then the delta added.
void step_track(AnimTrack& t) {
  if (t.hold != 0) {
    t.hold -= 1;
  } else {
    const u8 key = folded<u8>(t.cursor);
    t.cursor += 1;
    if ((key & kKeyHold) == 0) {
      t.delta = static_cast<s16>(static_cast<s8>(key << 1) >> 1);
    } else if ((key & kKeyLong) == kKeyLong) {
      const s8 high = static_cast<s8>(folded<u8>(t.cursor));
      t.cursor += 1;
      t.delta = static_cast<s16>(high * 64 + (key & 0x3F));
    } else {
      t.hold = key & 0x3F;
    }
  }
  t.value = static_cast<s16>(t.value + t.delta);
}

}  // namespace

extern "C" {

s16 arena_angle_ease_toward(s32 angle, s32 target, s32 divisor) {
  const s32 d = (angle - target) & 0xFFF;
  const s32 a = angle & 0xFFF;
  if (d == 0) return static_cast<s16>(a);
  if ((angle - target) & 0x800) return static_cast<s16>(a + qel_mips_div(4096 - d, divisor));
  return static_cast<s16>(a - qel_mips_div(d, divisor));
}

void arena_node_rewind_anim_player(u32 player) {
  AnimPlayer& p = folded<AnimPlayer>(player);
  p.unk10 = 0;
  p.time = 0;
  if (p.animation == 0) return;
  const s16 tracks = folded<Animation>(p.animation).track_count;
  for (s32 k = 0; k < tracks; k++) {
    AnimTrack& t = folded<AnimTrack>(p.tracks + static_cast<u32>(k) * sizeof(AnimTrack));
    t.hold = 0;
    t.value = 0;
    t.delta = 0;
    t.cursor = t.start;
  }
}

s32 arena_node_step_anim_player(u32 player, s32 frames, s32 blend) {
  AnimPlayer& p = folded<AnimPlayer>(player);
  if (p.animation == 0) return 1;
  if (frames == 0) return 0;
  const Animation& a = folded<Animation>(p.animation);
  const s32 left = a.length - p.time;
  const s32 advance = frames < left ? frames : left;
  p.time = static_cast<s16>(p.time + advance);
  const s32 remaining = blend - advance;
  const s32 steps = remaining >= 1 ? remaining : 1;
  for (s32 k = 0; k < a.constant_count; k++) {
    const AnimConstant& c =
        folded<AnimConstant>(p.block + static_cast<u32>(k) * sizeof(AnimConstant));
    write(c.target, c.value, remaining, steps, c.angle == 1);
  }
  for (s32 k = 0; k < a.track_count; k++) {
    qel_loop_poll();
    AnimTrack& t = folded<AnimTrack>(p.tracks + static_cast<u32>(k) * sizeof(AnimTrack));
    for (s32 f = 0; f < advance; f++) step_track(t);
    write(t.target, t.value, remaining, steps, t.angle == 1);
  }
  return p.time == a.length && remaining < 2 ? 1 : 0;
}

}  // extern "C"
