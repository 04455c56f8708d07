// The placements: actors that stand at one of the area's objects and queue a collision cylinder
// for it every frame, so the controlled actor bumps into it; and object 69, whose actor links its
// child objects to it and holds the group at a fixed spot while the first game variable says
// so, or hides it.
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr s32 kObject69 = 69;
constexpr s32 kObject75 = 75;
constexpr u32 kChildEntries = 10;
constexpr s16 kListEnd = -1;
constexpr s16 kObject69Shown = 153;
constexpr s32 kSpotX = 0x2000000, kSpotY = 0, kSpotZ = 0x4120000;
constexpr s32 kRaisedDrop = 0x40000;  // 64 units lower

struct Kind {
  s32 radius, height;
};
constexpr Kind kGround{201, 914}, kRaised{104, 96}, kObject75Kind{268, 422};

WorldmapActor& slot_actor(u32 slot) { return actor_at(actor_record(static_cast<s32>(slot))); }

// Copies the object's place into the slot; an object the array does not hold leaves the
// placement idle.
u32 start_at(u32 slot, s32 index, s32 y_drop) {
  const SceneObject* o = object_or_null(index);
  if (o == nullptr) return kActorIdle;
  VECTOR& p = slot_actor(slot).position;
  p.vx = o->x << 12;
  p.vy = o->y * 4096 + y_drop;
  p.vz = o->z << 12;
  return kActorUpdating;
}

u32 queue_cylinder(u32 slot, const Kind& k) {
  worldmap_queue_actor_cylinder(static_cast<s32>(slot), address_of(&slot_actor(slot).position),
                                k.radius, k.height);
  return kActorUpdating;
}

bool group_shown() {
  return static_cast<s16>(at<u16>(mode::game_data_field(__builtin_offsetof(GameData, vars)))) ==
         kObject69Shown;
}

void place_object69(const VECTOR& p) {
  SceneObject* o = object_or_null(kObject69);
  if (o == nullptr) return;
  o->x = p.vx >> 12;
  o->y = p.vy >> 12;
  o->z = p.vz >> 12;
}

// Runs `step` on each child index before the list's end, at most the list's ten entries.
template <typename Step>
void each_child(Step step) {
  for (u32 k = 0; k < kChildEntries; k++) {
    const s16 c = at<s16>(worldmap_object69_children + 2 * k);
    if (c == kListEnd) return;
    qel_loop_poll();
    step(static_cast<s32>(c));
  }
}

void hide_group() {
  if (SceneObject* o = object_or_null(kObject69)) o->hidden = 1;
  each_child([](s32 c) {
    if (SceneObject* o = object_or_null(c)) o->hidden = 1;
  });
}

}  // namespace

extern "C" {

u32 worldmap_ground_placement_start(u32 slot) {
  return start_at(slot, area_entry(worldmap_area_ground_placement_objects), 0);
}
u32 worldmap_ground_placement_update(u32 slot) { return queue_cylinder(slot, kGround); }

u32 worldmap_raised_placement_start(u32 slot) {
  return start_at(slot, area_entry(worldmap_area_raised_placement_objects), kRaisedDrop);
}
u32 worldmap_raised_placement_update(u32 slot) { return queue_cylinder(slot, kRaised); }

u32 worldmap_object75_placement_start(u32 slot) { return start_at(slot, kObject75, 0); }
u32 worldmap_object75_placement_update(u32 slot) { return queue_cylinder(slot, kObject75Kind); }

u32 worldmap_object69_start(u32 slot) {
  const bool have_parent = object_or_null(kObject69) != nullptr;
  each_child([have_parent](s32 c) {
    if (have_parent && object_or_null(c) != nullptr) worldmap_objects_link(kObject69, c);
  });
  WorldmapActor& a = slot_actor(slot);
  a.phase = 0;
  u32 result = kActorUpdating;
  if (group_shown()) {
    a.position = {kSpotX, kSpotY, kSpotZ, a.position.pad};
  } else {
    hide_group();
    result = kActorIdle;
  }
  place_object69(a.position);
  return result;
}

u32 worldmap_object69_update(u32 slot) {
  if (group_shown()) place_object69(slot_actor(slot).position);
  return kActorUpdating;
}

u32 worldmap_object69_resume() {
  hide_group();
  return kActorIdle;
}

}  // extern "C"
