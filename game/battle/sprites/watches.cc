// The watches that follow a sprite toward its target point and fire once it arrives within a
// threshold or starts to move away, and the counter of finished motions.
#include "battle/sprites/sprites.h"
#include "dispatch/dispatchers.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/task.h"

namespace {

using namespace sprite;

// The new distance, and whether the sprite still closes in above the threshold.
bool closing_in(u32 sprite, s32& last_distance, s32 threshold) {
  const s32 previous = last_distance;
  const s32 distance = battle_sprite_get_target_distance(sprite);
  last_distance = distance;
  return previous >= distance && distance >= threshold;
}

void end_watch(u32 watch) { qel_icall_void_i32_6a4c9609(folded<Task>(watch).destroy, watch); }

}  // namespace

extern "C" {

void battle_approach_watch_update(u32 watch) {
  ApproachWatch& w = folded<ApproachWatch>(watch);
  const u32 sprite = w.sprite;
  const bool approaching = closing_in(sprite, w.last_distance, w.threshold);
  Sprite& s = sprite_at(sprite);
  if (!approaching) {
    s.countdown = 1;
    s.script = w.branch;
  }
  const s32 animation = static_cast<s8>(s.motion >> kAnimationShift);
  if (approaching && animation == w.animation && s.countdown != 0) return;
  end_watch(watch);
}

void battle_distance_watch_update(u32 watch) {
  DistanceWatch& w = folded<DistanceWatch>(watch);
  const u32 sprite = w.sprite;
  if (closing_in(sprite, w.last_distance, w.threshold)) return;
  qel_icall_void_i32_6a4c9609(w.routine, sprite);
  end_watch(watch);
}

void battle_count_finished_motion() { at<s32>(battle_sprites::kFinishedMotionCount) += 1; }

}  // extern "C"
