// The script commands' module: doubles of the battle objects' services the commands call, doing
// what their interfaces say where the result is the pool's entries or the object's fields
// (entries taken and released, turns, homing turns, object animations started and stopped),
// and logging the rest (animation frames and tracks, poses); the axis projection
// computed on its interface's terms; and the sound driver's volume slide, logged.
#include "battle/objects/objects.h"
#include "gear_model/gear_model.h"
#include "gear_model_ids.h"
#include "gear_model_log.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/geometry.h"

using namespace gear_model;
using namespace gear_model_test;

namespace {

constexpr u8 kTurnKind = 3;
constexpr u8 kHomingKind = 7;
constexpr u8 kTurnTag = 254;

u32 w(s32 v) { return static_cast<u32>(v); }

// The record's angles tween: its own entry, else a new one; 0 when the pool has none.
u32 angles_tween(u32 pool, ModelNode& n) {
  if (n.tweens[0] == 0) n.tweens[0] = battle_alloc_effect_entry(pool);
  return n.tweens[0];
}

s16 wrapped_turn(s32 difference) { return static_cast<s16>(((difference + 2048) & 4095) - 2048); }

}  // namespace

extern "C" {

// Entry `next` when it is free, with `next` moved past it and past every taken entry after it.
u32 battle_alloc_effect_entry(u32 pool) {
  EffectPool& p = at<EffectPool>(pool);
  if (p.next >= p.count) return 0;
  const u32 entry = p.entries + sizeof(EffectEntry) * p.next;
  if (at<EffectEntry>(entry).used != 0) return 0;
  p.next++;
  while (p.next < p.count && at<EffectEntry>(p.entries + sizeof(EffectEntry) * p.next).used != 0) {
    p.next++;
  }
  return entry;
}

void battle_release_part_effects(u32 pool, u32 block, u32 r, u32 mask) {
  log_call(kCallReleasePart, {pool, block, r, mask});
  if (r >= record_count(block)) return;
  ModelNode& n = record(block, r);
  for (u32 i = 0; i < 3; i++) {
    if ((mask & (1u << i)) == 0) continue;
    battle_free_effect_entry(pool, n.tweens[i]);
    n.tweens[i] = 0;
  }
}

void battle_turn_part_to(u32 pool, u32 r, s32 ticks, s32 x, s32 y, s32 z) {
  log_call(kCallTurn, {pool, r, w(ticks), w(x), w(y), w(z)});
  ModelNode& n = node(r);
  const s16 to[3] = {static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>(z)};
  if (ticks < 2) {
    for (u32 i = 0; i < 3; i++) n.angles[i] = to[i];
    n.angles_dirty = 1;
    return;
  }
  if (n.angles[0] == to[0] && n.angles[1] == to[1] && n.angles[2] == to[2]) return;
  const u32 entry = angles_tween(pool, n);
  if (entry == 0) return;
  EffectEntry& e = at<EffectEntry>(entry);
  e.used = 1;
  e.repeat = 0;
  e.kind = kTurnKind;
  e.tag = kTurnTag;
  for (u32 i = 0; i < 3; i++) {
    e.params[i] = static_cast<u16>(n.angles[i]);
    e.params[3 + i] = static_cast<u16>(wrapped_turn(to[i] - n.angles[i]));
  }
  e.time = 0;
  e.duration = static_cast<u16>(ticks);
}

void battle_start_homing_turn(u32 pool, u32 r, u32 mode, s32 p1, s32 p2, s32 duration, s32 x, s32 y,
                              s32 z) {
  log_call(kCallHomingTurn, {pool, r, mode, w(p1), w(p2), w(duration), w(x), w(y), w(z)});
  ModelNode& n = node(r);
  const u32 entry = angles_tween(pool, n);
  if (entry == 0) return;
  EffectEntry& e = at<EffectEntry>(entry);
  const s32 dx = x - n.translation[0], dy = y - n.translation[1], dz = z - n.translation[2];
  e.used = 1;
  e.repeat = 0;
  e.kind = static_cast<u8>(kHomingKind + mode);
  e.tag = kTurnTag;
  e.params[0] = static_cast<u16>(SquareRoot0(dx * dx + dy * dy + dz * dz) + 1);
  e.params[1] = static_cast<u16>(p1);
  e.params[2] = static_cast<u16>(p2);
  e.params[3] = static_cast<u16>(x);
  e.params[4] = static_cast<u16>(y);
  e.params[5] = static_cast<u16>(z);
  e.time = 0;
  e.duration = static_cast<u16>(duration);
}

void battle_start_object_animation(u32 object, u32 animation, u32 loop) {
  log_call(kCallStartAnimation, {object, animation, loop});
  GearModelActor& a = actor(object);
  const s16 events = folded<s16>(animation + 18);
  if (events == 0) {
    a.anim_frame = -1;
    return;
  }
  a.anim_frame = 0;
  a.anim_loop_frames = loop != 0 ? folded<s16>(animation + 2) : -1;
  a.anim_event_index = 0;
  a.anim_event_count = events;
  a.anim_event_cursor = a.anim_events = animation + folded<u32>(animation + 20);
}

void battle_stop_object_animation(u32 object) {
  log_call(kCallStopAnimation, {object});
  actor(object).anim_frame = -1;
}

void battle_apply_animation_frame(u32 block, u32 animation) {
  log_call(kCallApplyFrame, {block, animation});
}

void battle_start_animation_tracks(u32 pool, u32 block, u32 animation, u32 mode, u32 tag) {
  log_call(kCallStartTracks, {pool, block, animation, mode, tag});
}

void battle_tween_to_animation_frame(u32 pool, u32 block, u32 animation, u32 duration, u32 kind,
                                     u32 repeat, u32 tag) {
  log_call(kCallTweenToFrame, {pool, block, animation, duration, kind, repeat, tag});
}

void battle_pose_model_hierarchy(u32 block, s32 scale) { log_call(kCallPose, {block, w(scale)}); }

void battle_pose_model_hierarchy_scaled(u32 block, s32 scale) {
  log_call(kCallPoseScaled, {block, w(scale)});
}

// The vector's component along the unit normal of the two axes, in units of the divisor:
// n = a x b >> 12, then ((v . n) x 16 / (|n| + 1)) x 256 / divisor, in 32 bits.
s32 battle_dot_with_cross_normal(u32 vector, u32 axis_a, u32 axis_b, s32 scale) {
  const VECTOR& v = folded<VECTOR>(vector);
  const VECTOR& a = folded<VECTOR>(axis_a);
  const VECTOR& b = folded<VECTOR>(axis_b);
  log_call(kCallDotCrossNormal, {w(v.vx), w(v.vy), w(v.vz), w(a.vx), w(a.vy), w(a.vz), w(b.vx),
                                 w(b.vy), w(b.vz), w(scale)});
  VECTOR n;
  OuterProduct12(axis_a, axis_b, reinterpret_cast<u32>(&n));
  const s32 dot = n.vx * v.vx + n.vy * v.vy + n.vz * v.vz;
  const s32 length = SquareRoot0(n.vx * n.vx + n.vy * n.vy + n.vz * n.vz) + 1;
  return static_cast<s16>(qel_mips_div(qel_mips_div(dot * 16, length) * 256, scale));
}

void sound_slide_effect_volume(s32 effect, s32 target, s32 ticks) {
  log_call(kCallSlideVolume, {w(effect), w(target), w(ticks)});
}

}  // extern "C"
