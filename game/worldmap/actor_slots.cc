// The actor slots: the table of 64 actors, spawning and restarting them, the requests they post
// to each other, and the frame's pass that runs each slot's start or update routine by its state.
#include "dispatch/dispatchers.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/system.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

// A start or update routine, reached through the dispatch by its code address; its result is
// the slot's next state.
s16 run_routine(u32 routine, s32 slot) {
  return static_cast<s16>(qel_icall_i32_i32_cffbfe1d(routine, static_cast<u32>(slot)));
}

void run_slot(u32 record, s32 slot) {
  WorldmapActor& a = actor_at(record);
  switch (a.state) {
    case kActorStarting:
      a.state = run_routine(a.start, slot);
      break;
    case kActorUpdating:
      a.state = run_routine(a.update, slot);
      break;
    case kActorSleeping:
      a.wait = static_cast<s16>(a.wait - 1);
      if (a.wait <= 0) a.state = kActorUpdating;
      break;
    case kActorReleasing:
      if (a.sprite != 0) {
        sprite_destroy(a.sprite);
        a.sprite = 0;
      }
      break;
    default:  // idle, and every state no routine gives
      break;
  }
}

}  // namespace

extern "C" {

void worldmap_actor_alloc_slots() {
  const u32 table = heap_alloc(kActorTableBytes, heap::kFirstFit);
  cell(worldmap_actor_slots) = table;
  for (s32 n = 0; n < kActorSlots; n++) {
    qel_loop_poll();
    WorldmapActor& a = actor_at(table + kActorBytes * static_cast<u32>(n));
    a.sprite = 0;
    a.start = 0;
    a.update = 0;
  }
}

void worldmap_actor_free_slots() { heap_free(cell(worldmap_actor_slots)); }

void worldmap_actor_spawn(u32 start, u32 update) {
  const u32 table = cell(worldmap_actor_slots);
  for (s32 n = 0; n < kActorSlots; n++) {
    WorldmapActor& a = actor_at(table + kActorBytes * static_cast<u32>(n));
    if (a.update == 0) {
      a.state = kActorStarting;
      a.wait = 0;
      a.request = 0;
      a.phase = 0;
      a.counter = 0;
      a.start = start;
      a.update = update;
      return;
    }
    qel_loop_poll();
  }
}

void worldmap_actor_set_kind(u32 start, s32 slot) {
  WorldmapActor& a = actor_at(actor_record(slot));
  a.state = kActorStarting;
  a.start = start;
}

s32 worldmap_actor_request(s32 slot, s32 code) {
  WorldmapActor& a = actor_at(actor_record(slot));
  if (a.request != 0) return 0;
  a.state = kActorUpdating;
  a.request = static_cast<s16>(code);
  return 1;
}

void worldmap_actor_run_all() {
  const u32 table = cell(worldmap_actor_slots);
  for (s32 n = 0; n < kActorSlots; n++) {
    const u32 record = table + kActorBytes * static_cast<u32>(n);
    if (actor_at(record).update != 0) run_slot(record, n);
    qel_loop_poll();
  }
}

}  // extern "C"
