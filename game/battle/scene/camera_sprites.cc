// The camera's channels (timed camera operations held in effect-pool entries, which the battle
// frame steps) and its camera sprites (sprite tasks whose positions drive the eye or the look-at
// point while the camera is sprite-driven).
#include "battle/battle.h"
#include "battle/objects/objects.h"
#include "battle/scene/scene.h"
#include "dispatch/dispatchers.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/system.h"
#include "system/task.h"

using namespace battle_camera;

namespace {

u32& channel(u32 n) { return at<u32>(battle_objects::kCameraChannels + 4 * n); }
SpriteTask& task_at(u32 task) { return folded<SpriteTask>(task); }
u8& sprite_count() { return at<u8>(kSpriteCount); }
bool held() { return at<u8>(kHeld) != 0; }
bool is_eye(const Sprite& s) {
  return sprite::field(s.flags, sprite::kFlagsKindMask, sprite::kKindShift) == kEyeKind;
}

// The holder, saved point and wanted point of a sprite's kind: the eye's for kind 10, else the
// look-at point's.
struct Side {
  u32& holder;
  SVECTOR& saved;
  SVECTOR& wanted;
};
Side side_of(const Sprite& s) {
  BattleCamera& c = battle::camera();
  if (is_eye(s)) return {at<u32>(kEyeTask), at<SVECTOR>(kSavedEye), c.eye};
  return {at<u32>(kTargetTask), at<SVECTOR>(kSavedTarget), c.target};
}

void copy_point(SVECTOR& to, const SVECTOR& from) {
  to.vx = from.vx;
  to.vy = from.vy;
  to.vz = from.vz;
}

void destroy_task(u32 task) { qel_icall_void_i32_6a4c9609(folded<Task>(task).destroy, task); }

// One script tick and one move, the sprite's position into its camera point; false once the
// script has ended, after the task has been destroyed.
bool step_camera_sprite(u32 task) {
  const u32 sprite = task + __builtin_offsetof(SpriteTask, sprite);
  sprite_vm_tick(sprite);
  sprite_move(sprite);
  const Sprite& s = task_at(task).sprite;
  VECTOR& point = at<VECTOR>(is_eye(s) ? sprite::kCameraEye : sprite::kCameraLookAt);
  point.vx = s.x;
  point.vy = s.y;
  point.vz = s.z;
  if (s.script != 0) return true;
  destroy_task(task);
  return false;
}

}  // namespace

extern "C" {

void battle_start_camera_channel(u32 pool, s32 n, u8 kind, u8 tag, u16 p0, u16 p1, u16 p2, u16 p3,
                                 u16 p4, u16 p5, u16 duration) {
  if (held()) return;
  // A channel number from a script outside the nine starts nothing.
  if (n < 0 || static_cast<u32>(n) >= kChannelCount) return;
  u32& entry = channel(static_cast<u32>(n));
  if (entry == 0) {
    entry = battle_alloc_effect_entry(pool);
    if (entry == 0) return;
  }
  EffectEntry& e = folded<EffectEntry>(entry);
  e.used = 1;
  e.repeat = 0;
  e.kind = kind;
  e.tag = tag;
  const u16 params[6] = {p0, p1, p2, p3, p4, p5};
  for (u32 k = 0; k < 6; ++k) e.params[k] = params[k];
  e.time = 0;
  e.duration = duration;
}

void battle_clear_camera_channels() {
  for (u32 n = kChannelCount; n-- > 0;) channel(n) = 0;
}

void battle_release_camera_channels(u32 pool) {
  for (u32 n = 0; n < kChannelCount; ++n) {
    if (channel(n) != 0) battle_free_effect_entry(pool, channel(n));
  }
  battle_clear_camera_channels();
}

void battle_camera_register_sprite(u32 task) {
  Sprite& s = task_at(task).sprite;
  Side side = side_of(s);
  if (side.holder == 0) {
    side.holder = task;
    copy_point(side.saved, side.wanted);
  } else if (task_at(side.holder).sprite.frame != 1 && s.frame == 1) {
    destroy_task(side.holder);
    side.holder = task;
  } else {
    s.countdown = 0;
    s.script = 0;
  }
  sprite_count() = static_cast<u8>(sprite_count() + 1);
  s.direction = (s.motion & sprite::kMirror) != 0 ? 2048 : 0;
  task_set_destroy_callback(task, kSpriteDestroy);
  task_set_draw_callback(task, kSpriteUpdate);
  battle_camera_set_mode(kSpriteDriven);
}

void battle_camera_sprite_update(u32 task) {
  if (!step_camera_sprite(task)) return;
  if ((task_at(task).sprite.motion & sprite::kDoubleStep) != 0) step_camera_sprite(task);
}

void battle_camera_sprite_destroy(u32 task) {
  const Sprite& s = task_at(task).sprite;
  Side side = side_of(s);
  if (side.holder == task) {
    side.holder = 0;
    if (!held()) copy_point(side.wanted, side.saved);
  }
  if ((s.motion & sprite::kOwnsChildren) != 0) task_destroy_owned_by(task);
  task_unlink_main_node(task);
  task_unlink_draw_node(task + task::kDrawNodeOffset);
  heap_free(task);
  const u8 before = sprite_count();
  sprite_count() = static_cast<u8>(before - 1);
  if (before == 1) battle_camera_set_mode(at<s32>(kResumeMode));
}

void battle_camera_set_resume_mode(s32 mode) { at<s32>(kResumeMode) = mode; }

}  // extern "C"
