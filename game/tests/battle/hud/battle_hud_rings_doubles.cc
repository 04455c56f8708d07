// The battle HUD suite's doubles for the slot highlights: a task list of at most 64 live tasks
// (owner, update, block) kept in test memory, the ring model's object and packets, the heap's
// plain allocation and the sprite services, each logged.
#include "battle/battle.h"
#include "battle_hud_ids.h"
#include "runtime/memory.h"
#include "system/task.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_hud_test;

namespace {

// Unused arguments are logged as zero, so every entry has the same eight words.
void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0) {
  append_call(kLog, kLogCapacity, {tag, a, b, c, 0, 0, 0, 0});
}

// The word at kLiveTasks is the count; the task addresses follow it.
u32 live_slot(u32 i) { return kLiveTasks + 4 + 4 * i; }

// With the list full, the task is left out of it and lookups cannot find it.
void add_live(u32 task) {
  u32& count = at<u32>(kLiveTasks);
  if (count < kLiveTaskCapacity) at<u32>(live_slot(count++)) = task;
}

// The last entry fills the gap, so the list does not keep creation order. An unknown task changes
// nothing.
void remove_live(u32 task) {
  u32& count = at<u32>(kLiveTasks);
  for (u32 i = 0; i < count && i < kLiveTaskCapacity; ++i) {
    if (at<u32>(live_slot(i)) == task) {
      at<u32>(live_slot(i)) = at<u32>(live_slot(count - 1));
      --count;
      return;
    }
  }
}

}  // namespace

extern "C" {

u32 heap_alloc(u32 size, s32 policy) { return battle_heap_alloc(size, policy); }

// Here size excludes the Task header. The update routine is not set, so
// task_find_owned_with_update can match this task only after the caller stores one.
u32 task_alloc_main_task(u32 owner, u32 size) {
  const u32 t = battle_heap_alloc(sizeof(Task) + size, 0);
  at<Task>(t).owner = owner;
  at<Task>(t).link = 0xFFFFFFFF;
  add_live(t);
  log(kTagTaskMade, t, owner, size);
  return t;
}

// Here size is the whole block and must cover both Task nodes. The second node directly follows
// the first and holds draw as its update; both data fields point to the block's start.
u32 task_alloc_two_node_task(u32 size, u32 owner, u32 update, u32 draw, u32 destroy) {
  const u32 t = battle_heap_alloc(size, 0);
  Task& main = at<Task>(t);
  main.owner = owner;
  main.data = t;
  main.update = update;
  main.destroy = destroy;
  main.link = 0xFFFFFFFF;
  at<Task>(t + sizeof(Task)).update = draw;
  at<Task>(t + sizeof(Task)).data = t;
  add_live(t);
  log(kTagTaskMade, t, owner, size);
  return t;
}

// Gives the first match in list order, or 0 if there is none.
u32 task_find_owned_with_update(u32 owner, u32 routine) {
  const u32 count = at<u32>(kLiveTasks);
  for (u32 i = 0; i < count && i < kLiveTaskCapacity; ++i) {
    const Task& t = at<Task>(at<u32>(live_slot(i)));
    if (t.owner == owner && t.update == routine) return at<u32>(live_slot(i));
  }
  return 0;
}

// Only logged: the owner's tasks stay in the live list and can still be found.
void task_destroy_owned_by(u32 owner) { log(kTagTaskOwnedDestroyed, owner); }

void task_unlink_main_node(u32 task) {
  remove_live(task);
  log(kTagTaskUnlinked, task);
}

// Packs the four bytes at offset 40 as they are at the call, lowest first: 16, 48, 120, 0 is
// logged as 0x00783010.
void sprite_recolor_parts(u32 sprite) {
  const u8* c = &at<u8>(sprite + 40);
  log(kTagRecolor, sprite, c[0] | c[1] << 8 | c[2] << 16 | static_cast<u32>(c[3]) << 24);
}

void sprite_queue_free_later(u32 block) { log(kTagFreeLater, block); }

}  // extern "C"
