// The second and third party members (slots 2 and 3): each stands on the trail point its delay
// behind the newest, so it walks the leader's path step for step; and their parts of the
// leader's sequences: walking to a vehicle and boarding it, stepping out of the parked gear and
// walking back to the leader.
#include "system/gpu.h"
#include "worldmap/effects.h"
#include "worldmap/party.h"

namespace {

using namespace worldmap;
using namespace worldmap::party;

constexpr u32 kScratch = 0x1F800090;  // VECTOR: a step-out goal
constexpr s32 kSpeed = 8;
constexpr u32 kEmptyPlace = 3;  // the start's result: the slot goes idle

// What tells the two members apart.
struct Member {
  s32 place;
  s16 palette_x, palette_y, texture_x, texture_y;
  s32 trail_delay;
};
constexpr Member kSecond{1, 272, 480, 336, 256, 15};
constexpr Member kThird{2, 288, 480, 352, 256, 30};

enum Phase : s16 {
  kOnFoot = 1,
  kCarried = 2,
  kAboardSurface = 3,
  kTurnToVehicle = 8,
  kWalkToVehicle = 9,
  kEnterVehicle = 10,
  kStepOut = 40,
  kWalkOut = 41,
  kOutOfGear = 42,
  kTurnToLeader = 48,
  kWalkToLeader = 49,
  kReport = 50,
  kIdle = 64,
};

constexpr s32 kVehicleBoarded = 4, kBack = 6;

void create(WorldmapActor& a, const Member& m) {
  a.sprite = create_sprite(m.place, m.palette_x, m.palette_y, m.texture_x, m.texture_y);
}

u32 resume(u32 slot, const Member& m) {
  if (member(m.place) == kNoMember) return kEmptyPlace;
  create(slot_actor(static_cast<s32>(slot)), m);
  return 1;
}

u32 start(u32 slot, const Member& m) {
  WorldmapActor& a = slot_actor(static_cast<s32>(slot));
  const s32 k = m.place;
  const bool present = member(k) != kNoMember;
  if (present) {
    create(a, m);
    a.hidden = 0;
  } else {
    a.hidden = 1;
  }
  place_on_ground(a.position, static_cast<s32>(at<u16>(kReturnX)) << 12,
                  static_cast<s32>(at<u16>(kReturnZ)) << 12);
  a.direction = VECTOR{};
  a.heading = static_cast<s16>(at<u16>(kReturnHeading));
  a.speed = kSpeed;
  a.own88 = m.trail_delay;
  a.facing = a.heading;
  const s32 mode = movement_mode();
  if (on_ground(mode)) {
    if (in_gear(k) != 0) {
      a.phase = kOnFoot;
      a.hidden = 1;
    } else {
      const VECTOR& p = at<VECTOR>(worldmap_player_position);
      place_on_ground(a.position, p.vx, p.vz);
      a.heading = static_cast<s16>(word(worldmap_player_heading));
    }
  } else if (aboard_surface(mode) || mode == kInFlight) {
    a.phase = mode == kInFlight ? kCarried : kAboardSurface;
    a.hidden = 1;
    if (present) in_gear(k) = 1;
  }
  return present ? 1 : kEmptyPlace;
}

// The slot a member boards: the leader names it; a slot past the table names the member's own
// gear.
s32 vehicle_of(const WorldmapActor& a, s32 slot) {
  return a.request_arg >= 0 && a.request_arg < kActorSlots ? a.request_arg : slot + 3;
}

void take_request(WorldmapActor& a) {
  s16 next;
  switch (a.request) {
    case 1:
      next = kTurnToVehicle;
      break;
    case 2:
      next = kStepOut;
      break;
    case 3:
      next = kOnFoot;
      break;
    case 5:
      next = kTurnToLeader;
      break;
    default:
      return;
  }
  a.request = 0;
  a.phase = next;
}

void step(WorldmapActor& a, u32 record, s32 slot) {
  const s32 k = slot - 1, group = 46 + slot;
  switch (a.phase) {
    case 0:
    case kOnFoot:
      if (in_gear(k) != 0) {
        a.hidden = 1;
        const WorldmapActor& v = slot_actor(slot + 3);
        copy_place(a, v);
        a.heading = v.heading;
        worldmap_effects_stop_emitters(group);
      } else {
        follow_trail(a, record, a.own88, group);
        a.hidden = 0;
      }
      return;
    case kCarried: {
      const WorldmapActor& v = slot_actor(kFlyingVehicleSlot);
      copy_place(a, v);
      a.heading = v.heading;
      return;
    }
    case kTurnToVehicle:
      aim_at(a, vehicle_of(a, slot));
      sprite_start_animation(a.sprite, kWalking);
      a.phase = kWalkToVehicle;
      [[fallthrough]];
    case kWalkToVehicle:
      if (worldmap_actor_step_to_target(record) == 3) a.phase = kEnterVehicle;
      worldmap_actor_emit_on_layer3(group, record);
      return;
    case kEnterVehicle:
      if (worldmap_actor_request(vehicle_of(a, slot), kVehicleBoarded) != 0) {
        a.hidden = 1;
        a.phase = kCarried;
        worldmap_effects_stop_emitters(group);
      }
      return;
    case kStepOut:
      place_on_ground(a.position, vehicle_spot(k, 1) << 12, vehicle_spot(k, 2) << 12);
      a.heading = parked_heading(k);
      a.facing = a.heading;
      aim_step_out(a, kScratch);
      a.hidden = 0;
      sprite_start_animation(a.sprite, kWalking);
      a.phase = kWalkOut;
      [[fallthrough]];
    case kWalkOut:
    case kWalkToLeader:
      if (worldmap_actor_step_to_target(record) == 3) a.phase = static_cast<s16>(a.phase + 1);
      return;
    case kOutOfGear:
      in_gear(k) = 0;
      a.phase = kIdle;
      return;
    case kTurnToLeader:
      aim_at(a, kLeaderSlot);
      sprite_start_animation(a.sprite, kWalking);
      a.phase = kWalkToLeader;
      if (worldmap_actor_step_to_target(record) == 3) a.phase = kReport;
      return;
    case kReport:
      if (worldmap_actor_request(kLeaderSlot, kBack) != 0) a.phase = 0;
      return;
  }
}

}  // namespace

extern "C" {

u32 worldmap_second_member_start(u32 slot) { return start(slot, kSecond); }
u32 worldmap_third_member_start(u32 slot) { return start(slot, kThird); }
u32 worldmap_second_member_resume(u32 slot) { return resume(slot, kSecond); }
u32 worldmap_third_member_resume(u32 slot) { return resume(slot, kThird); }

u32 worldmap_follower_update(u32 slot) {
  const u32 record = actor_record(static_cast<s32>(slot));
  WorldmapActor& a = actor_at(record);
  // Only the member slots follow; any other slot number is taken as the second member's.
  const s32 s = slot == 3 ? 3 : 2;
  take_request(a);
  step(a, record, s);
  if (a.hidden == 0) worldmap_footprints_add(0, address_of(&a.position));
  return 1;
}

}  // extern "C"
