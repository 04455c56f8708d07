// The slot sprites as a set: the sprites of a slot mask, the actor and its first target turned
// toward each other, a slot sprite turned toward its side, a slot sprite removed with what it
// owns, a character's sprite swapped for its gear, and the party's gear sprites and objects
// ended before a single action. The waits run whole battle frames.
#include "battle/battle.h"
#include "battle/objects/object_life.h"
#include "battle/objects/objects.h"
#include "battle/scene/scene.h"
#include "battle/sprites/sprites.h"
#include "battle/turn/turn.h"
#include "dispatch/dispatchers.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/system.h"
#include "system/task.h"

namespace {

using namespace battle_sprites;

constexpr s32 kBoardingAnimation = 22;
constexpr s16 kEnemySide = 2048;
constexpr u32 kPartyObjectScript = 5;
constexpr u32 kEventCount = 32;

s32 animation_of(u32 sprite) {
  return static_cast<u8>(sprite::sprite_at(sprite).motion >> sprite::kAnimationShift);
}
u32 object_of(u32 slot) { return at<u32>(battle::kObjects + 4 * slot); }

// Lists into `out`, which has room for `room` entries; the null goes after the last sprite only
// while there is room for it.
u32 list_sprites(u16 mask, u32 out, u32 partner, u32 room) {
  BattleArea& area = battle::area();
  u32 n = 0;
  for (u32 s = 0; s < battle::kSlotCount; ++s) {
    const u32 sprite = area.sprites[s];
    if ((mask >> s & 1) != 0 && sprite != 0) {
      sprite::sprite_at(sprite).partner = partner;
      at<u32>(out + 4 * n) = sprite;
      n += 1;
    }
    qel_loop_poll();
  }
  if (n < room) at<u32>(out + 4 * n) = 0;
  return n;
}

void run_frame() {
  battle_run_frame();
  qel_loop_poll();
}

bool party_objects_busy(s32 keep) {
  bool busy = false;
  for (u32 i = 0; i < battle::kPartySlotCount; ++i) {
    if (static_cast<s32>(i) == keep) continue;
    const u32 object = object_of(i);
    if (object != 0) {
      const BattleObject& o = folded<BattleObject>(object);
      if (o.visible != 0 || o.busy != 0) busy = true;
    }
    qel_loop_poll();
  }
  return busy;
}

}  // namespace

static_assert(__builtin_offsetof(BattleObject, visible) == 52);
static_assert(__builtin_offsetof(BattleObject, busy) == 56);

extern "C" {

u32 battle_list_slot_sprites(u16 mask, u32 out, u32 partner) {
  return list_sprites(mask, out, partner, battle::kSlotCount + 1);
}

void battle_face_first_target(u32 actor) {
  const s32 index = at<s32>(game_globals::battle_area_event_index);
  const u16 mask = index >= 0 && index < static_cast<s32>(kEventCount)
                       ? battle::area().events[index].targetMask
                       : 0;
  at<u16>(kEventTargetMask) = mask;
  // Eleven entries: a full list keeps no null (readers stop at the count).
  const u32 n = list_sprites(mask, battle::kAreaEventTargetSprites, actor, kEventTargetLimit);
  at<s16>(kEventTargetCount) = static_cast<s16>(n);
  if (n == 0) at<u32>(battle::kAreaEventTargetSprites) = actor;
  const u32 first = at<u32>(battle::kAreaEventTargetSprites);
  sprite::sprite_at(actor).partner = first;
  sprite::sprite_at(first).partner = actor;
  BattleMenu& menu = folded<BattleMenu>(at<u32>(battle::kCurrentMenu));
  menu.target = first;
  menu.targetSlot = static_cast<s32>(battle::sprite_slot(first));
  sprite_set_facing(actor, static_cast<s16>(battle_get_sprite_direction(actor, first)));
  if (animation_of(first) == kKeepFacingAnimation) return;
  sprite_set_facing(first, static_cast<s16>(battle_get_sprite_direction(first, actor)));
}

void battle_slot_sprite_face_side(u8 slot) {
  if (slot >= battle::kSlotCount) return;
  const u32 sprite = battle::area().sprites[slot];
  if (sprite == 0 || animation_of(sprite) == kKeepFacingAnimation) return;
  const s16 d = battle::area().slots[slot].targetCode != 0 ? kEnemySide : 0;
  sprite_set_facing(sprite, d);
  sprite_set_direction(sprite, d);
}

void battle_slot_sprite_remove(u8 slot) {
  if (slot >= battle::kSlotCount) return;
  BattleArea& area = battle::area();
  const u32 task = area.tasks[slot];
  if (task == 0) return;
  battle_find_or_destroy_effect_sprites(area.sprites[slot], 0, 2);
  if (slot < battle::kPartySlotCount && area.sources[slot].data != 0) {
    heap_free(area.sources[slot].data);
    area.sources[slot].data = 0;
  }
  // The destroy frees the block: its owned tasks are found by the serial it had.
  const u32 serial = folded<Task>(task).id & task::kSerialMask;
  qel_icall_void_i32_6a4c9609(folded<Task>(task).destroy, task);
  task_destroy_owned_by_serial(task, serial);
  area.sprites[slot] = 0;
  area.tasks[slot] = 0;
}

void battle_slot_swap_sprite_for_gear(u8 slot) {
  if (slot >= battle::kSlotCount) return;
  battle_camera_start_move(1 << slot);
  battle_camera_start_move(0);
  const u32 sprite = battle::area().sprites[slot];
  const s32 tasks_before = at<s32>(task::kMainCount);
  battle_stop_reads_finish_loads();
  if (sprite != 0) {
    sprite_start_animation(sprite, kBoardingAnimation);
    while (sprite::sprite_at(sprite).countdown != 0 && animation_of(sprite) == kBoardingAnimation)
      run_frame();
  }
  while (at<s32>(task::kMainCount) != tasks_before) run_frame();
  battle_slot_sprite_remove(slot);
  battle_run_frame();
  battle_run_frame();
  battle_gear_load_start(slot);
  while (at<s32>(battle::kGearObjectLoadCount) != 0) run_frame();
}

void battle_end_party_sprites(s32 keep) {
  BattleArea& area = battle::area();
  for (u32 i = 0; i < battle::kPartySlotCount; ++i) {
    const u32 sprite = area.sprites[i];
    if (static_cast<s32>(i) != keep && sprite != 0 && sprite::sprite_at(sprite).animations == 0) {
      const u32 task = sprite::sprite_at(sprite).block;
      qel_icall_void_i32_6a4c9609(folded<Task>(task).destroy, task);
      area.sprites[i] = 0;
      area.tasks[i] = 0;
    }
    qel_loop_poll();
  }
  for (u32 i = 0; i < battle::kPartySlotCount; ++i) {
    if (static_cast<s32>(i) == keep) continue;
    const u32 object = object_of(i);
    battle_start_effect_script(object, object, battle_objects::kEffectPool, kPartyObjectScript);
    qel_loop_poll();
  }
  bool busy = true;
  while (busy) {
    busy = party_objects_busy(keep);
    run_frame();
  }
  battle_run_frame();
  for (u32 i = 0; i < battle::kPartySlotCount; ++i) {
    if (static_cast<s32>(i) == keep) continue;
    battle_free_object(i);
    qel_loop_poll();
  }
}

}  // extern "C"
