// The slot sprites test module's doubles of what other subsystems build. Each logs its call. The
// battle frame double runs the task lists, a battle menu that watches the acting sprite's legs
// (states 6 and 2, the leg's distance in `field44`), the gear loads (which make the slot's
// follower when done) and the objects' two activity bytes, each counted down a frame. The script
// tick counts a sprite's countdown down and ends its script at 0, starting the animation its `b0`
// names.
#include "battle/battle.h"
#include "battle/objects/objects.h"
#include "battle/sprites/sprites.h"
#include "battle/turn/turn.h"
#include "battle_slot_sprites_ids.h"
#include "runtime/adapters.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/system.h"
#include "system/task.h"

using namespace battle_slot_sprites_test;

namespace {
void log(u32 routine, u32 a = 0, u32 b = 0, u32 c = 0) {
  const u32 n = at<u32>(kLogCount);
  if (n >= kLogLimit) return;
  const u32 r = kLog + 16 * n;
  at<u32>(r) = routine;
  at<u32>(r + 4) = a;
  at<u32>(r + 8) = b;
  at<u32>(r + 12) = c;
  at<u32>(kLogCount) = n + 1;
}
constexpr s32 kWalkSpeed = 4 << 16, kRunSpeed = 8 << 16;
constexpr u32 kScriptRunning = 0x80030000;
constexpr u8 kNoNextAnimation = 0x80;

u32 object_of(u32 i) { return at<u32>(battle::kObjects + 4 * i); }
BattleMenu& menu() { return folded<BattleMenu>(at<u32>(battle::kCurrentMenu)); }

s32 ground_distance_to_target(const Sprite& s) {
  const s32 dx = (s.x >> 16) - s.target_x, dz = (s.z >> 16) - s.target_z;
  return SquareRoot0(dx * dx + dz * dz);
}

// What the battle menu does with the walking routines: a leg is covered once its distance stops
// shrinking.
void watch_walk() {
  BattleMenu& m = menu();
  if (at<u32>(battle::kCurrentMenu) == 0 || m.spriteDone != 0) return;
  if (m.state != 6 && m.state != 2) return;
  const s32 d = ground_distance_to_target(sprite::sprite_at(m.sprite));
  if (d != 0 && d <= m.walkDistance) {
    m.walkDistance = d;
    return;
  }
  if (m.state == 6) {
    battle_walk_next_path_point(m.sprite);
  } else {
    battle_walk_beside_target(m.sprite, m.target);
  }
}

void step_gear_load() {
  s32& count = at<s32>(battle::kGearObjectLoadCount);
  if (count == 0) return;
  u32& left = at<u32>(kGearLoadLeft);
  if (left > 0) left -= 1;
  if (left != 0) return;
  battle_object_follower_create(static_cast<s32>(at<u32>(kGearLoadSlot)));
  count = 0;
}

void step_objects() {
  for (u32 i = 0; i < battle::kSlotCount; ++i) {
    const u32 o = object_of(i);
    if (o == 0) continue;
    BattleObject& object = folded<BattleObject>(o);
    if (object.busy != 0) object.busy -= 1;
    if (object.visible != 0) object.visible -= 1;
    if ((at<u32>(kFrameWork) & kFrameMovesObjects) != 0)
      battle_objects::part(object.hierarchy).translation[0] += at<s32>(kObjectDrift);
  }
}
}  // namespace

extern "C" {
void __real_heap_free(u32 block);
// With the poison set, a freed task block's serial word reads as another's, as once the block is
// taken again (the heap keeps its own words in front of a block, never inside).
void __wrap_heap_free(u32 block) {
  log(kHeapFree, block);
  const bool poison = at<u32>(kPoisonFreedSerials) != 0 && heap_get_block_size(block) >= 20;
  __real_heap_free(block);
  if (poison) folded<u32>(block + 16) = 0x1EEEEEEE;
}

void battle_run_frame() {
  log(kFrame);
  at<u32>(kFramesRun) += 1;
  const u32 work = at<u32>(kFrameWork);
  if ((work & kFrameRunsTasks) != 0) {
    task_run_draw_list();
    task_run_main_list();
  }
  if ((work & kFrameRunsMenu) != 0) watch_walk();
  step_gear_load();
  step_objects();
}

u32 qel_adapt_battle_status_get_shown_condition_i32_i32(u32 slot) {
  return slot < battle::kSlotCount ? at<u8>(kConditions + slot) : 0;
}

void sprite_vm_tick(u32 sprite) {
  log(kTick, sprite);
  Sprite& s = sprite::sprite_at(sprite);
  if (s.script == 0 || s.countdown == 0) return;
  s.countdown -= 1;
  if (s.countdown != 0) return;
  s.script = 0;
  const u8 next = static_cast<u8>(s.b0);
  if ((next & kNoNextAnimation) == 0)
    s.motion = (s.motion & 0x00FFFFFFu) | static_cast<u32>(next) << sprite::kAnimationShift;
}

u32 sprite_start_animation(u32 sprite, s32 animation) {
  log(kStartAnimation, sprite, static_cast<u32>(animation));
  Sprite& s = sprite::sprite_at(sprite);
  s.motion = (s.motion & 0x00FFFFFFu) | static_cast<u32>(animation) << sprite::kAnimationShift;
  const u32 ticks = at<u32>(kAnimationTicks);
  s.countdown = static_cast<u16>(ticks);
  s.script = ticks != 0 ? kScriptRunning : 0;
  if (animation == 2 || animation == 3) {
    s.speed = animation == 2 ? kWalkSpeed : kRunSpeed;
    sprite_update_velocity(sprite);
  }
  return 1;
}

void sprite_set_facing(u32 sprite, s16 facing) {
  sprite::sprite_at(sprite).facing = facing;
  log(kSetFacing, sprite, static_cast<u16>(facing));
}

void battle_menu_set_state(s32 state) {
  log(kMenuState, static_cast<u32>(state));
  menu().state = state;
}

void battle_sprite_arrive_at_target(u32 sprite, u32 target) {
  log(kArrive, sprite, target);
  if (at<u32>(battle::kCurrentMenu) != 0) menu().spriteDone = 1;
}

void battle_sprite_update_ground(u32) {}

u32 battle_find_or_destroy_effect_sprites(u32 sprite, u32 tag, u32 mode) {
  log(kEffectSprites, sprite, tag, mode);
  return 0;
}

void battle_camera_start_move(s32 mask) { log(kCameraMove, static_cast<u32>(mask)); }
void battle_stop_reads_finish_loads() { log(kStopReads); }

void battle_gear_load_start(s32 slot) {
  log(kGearLoad, static_cast<u32>(slot));
  at<s32>(battle::kGearObjectLoadCount) = 1;
  at<u32>(kGearLoadSlot) = static_cast<u32>(slot);
  at<u32>(kGearLoadLeft) = at<u32>(kGearLoadFrames);
}

void battle_start_effect_script(u32 object, u32 source, u32, u32 script) {
  log(kEffectScript, object, source, script);
  if (object != 0) folded<BattleObject>(object).busy = static_cast<u8>(at<u32>(kObjectBusyFrames));
}

void battle_free_object(u32 index) {
  log(kFreeObject, index);
  at<u32>(battle::kObjects + 4 * index) = 0;
}

s32 battle_get_object_height(u32 index) {
  if (index >= battle::kSlotCount || object_of(index) == 0) return 0;
  return at<s16>(kHeights + 2 * index);
}

void sprite_draw(u32 sprite, u32) { log(kDraw, sprite); }
void sprite_remove_pending(u32 sprite) { log(kRemovePending, sprite); }

void console_output_char(s32) {}
void console_set_external_block(u32) {}
}  // extern "C"
