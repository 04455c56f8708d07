// What the three ground vehicles (slots 4 to 6, member m = slot - 4) share: their resume, the
// steps that carry, load and unload them with the flying vehicle, and the tail of every frame
// that leaves a footprint and saves the spot and heading in the game data.
//
// The files:
// - The ground vehicles (`ground_vehicles.h` holds what the three gears share: their resume, the
//   steps that carry, load and unload them with the flying vehicle, the footprint and the saved
//   spot of every frame): their placement by the game data (absent, ridden, parked at an unsigned
//   spot, or stowed; a character number past the records owns no gear) with the gear sprite at
//   twice the size (`gear_sprites.cc`); the player's gear (`player_vehicle.cc`), ridden under the
//   pad as the leader walks (any d-pad bit drives, a contradictory pair along the old heading), a
//   24-unit body against the cylinders, path table 1, and the sequences that gather the party,
//   board the touched cylinder's owner (a slot past the table names the flying vehicle), load,
//   unload and leave; the two that follow it (`follower_vehicles.cc`), 15 and 31 trail points
//   behind the newest, with their parts in those sequences.
#pragma once

#include "system/gpu.h"
#include "worldmap/effects.h"
#include "worldmap/party.h"

namespace worldmap::vehicles {

using namespace worldmap::party;

constexpr s16 kSpeed = 12;
constexpr s32 kMemberCharacter7 = 7;  // rides without a boarding effect and leaves no footprint
constexpr u16 kParkedBits = 0x3C00;
constexpr u16 kWithParty = 0x0400;
constexpr s32 kFootprintShape = 1;
constexpr s32 kUnloadUnits = 96;
constexpr u32 kFlyingExitHeading = 120;  // slot 7's word: the heading the party leaves it by
constexpr u32 kScratch = 0x1F800090;     // VECTOR: the walking step's answer, or a goal

// Sprite animations.
constexpr u32 kMoving = kWalking, kUnmanned = 3;  // and kStanding

enum Phase : s16 {
  kParked = 0,
  kRidden = 1,
  kCarried = 2,
  kLoad = 24,
  kLoadEffect = 25,
  kLoadHide = 26,
  kUnload = 48,
  kDriveOut = 49,
  kUnloaded = 50,
  kWaiting = 64,
};

inline s32 member_of(s32 slot) { return slot - kPlayerVehicleSlot; }
inline s32 wake_group(s32 slot) { return 40 + slot; }
inline s32 boarding_group(s32 slot) { return slot + 1; }
inline bool manned(s32 m) { return in_gear(m) == 1; }

inline void animate(const WorldmapActor& a, u32 n) {
  if (animation(a.sprite) != n) sprite_start_animation(a.sprite, static_cast<s32>(n));
}
// The animation started afresh only when another one plays; the wake stopped with it.
inline void settle(const WorldmapActor& a, u32 n, s32 slot) {
  if (animation(a.sprite) == n) return;
  sprite_start_animation(a.sprite, static_cast<s32>(n));
  worldmap_effects_stop_emitters(wake_group(slot));
}

// A slot number another actor named; one past the table names the flying vehicle, the only
// actor a gear boards.
inline s32 named_slot(s32 slot) {
  return slot >= 0 && slot < kActorSlots ? slot : kFlyingVehicleSlot;
}

// Posts `code` to `slot`; once it is taken, the receiver's `request_arg` names `arg`.
inline bool request_naming(s32 slot, s32 code, s32 arg) {
  if (worldmap_actor_request(slot, code) == 0) return false;
  slot_actor(slot).request_arg = static_cast<s16>(arg);
  return true;
}

inline u32 resume(u32 slot, s32 m) {
  const u32 r = worldmap_place_vehicle(actor_record(static_cast<s32>(slot)), m);
  const s32 mode = movement_mode();
  if (mode >= 4 && mode <= kInFlight) slot_actor(static_cast<s32>(slot)).hidden = 1;
  return r;
}

// The start's common first steps, at the parked heading.
inline void start_still(WorldmapActor& a, s32 m) {
  a.direction = VECTOR{};
  a.heading = parked_heading(m);
  a.speed = kSpeed;
  a.facing = a.heading;
}

inline void save_spot(const WorldmapActor& a, s32 m) {
  vehicle_spot(m, 1) = static_cast<u16>(a.position.vx >> 12);
  vehicle_spot(m, 2) = static_cast<u16>(a.position.vz >> 12);
  at<u16>(kParkedHeadings + 2 * static_cast<u32>(m)) = static_cast<u16>(a.heading);
}

// After every step: a footprint under a vehicle not carried (none for character 7's outside
// riding), then the saved spot and heading, so that a menu, battle or save finds it there.
inline void tail(const WorldmapActor& a, s32 m) {
  if (a.phase != kCarried && !(movement_mode() != 2 && member(m) == kMemberCharacter7))
    worldmap_footprints_add(kFootprintShape, address_of(&a.position));
  save_spot(a, m);
}

inline void ride_in_flying_vehicle(WorldmapActor& a) {
  const WorldmapActor& v = slot_actor(kFlyingVehicleSlot);
  a.position.vx = v.position.vx;
  a.position.vz = v.position.vz;
  a.heading = v.heading;
}

// Loaded into the flying vehicle: the boarding effect for 8 frames, hidden for 16, then carried;
// character 7's gear goes without the effect.
inline void load_step(WorldmapActor& a, s32 slot) {
  switch (a.phase) {
    case kLoad:
      if (member(member_of(slot)) == kMemberCharacter7) {
        a.counter = 1;
        a.phase = kLoadHide;
        return;
      }
      at<SVECTOR>(kEmitterPosition) = {static_cast<s16>(a.position.vx >> 12),
                                       static_cast<s16>(a.position.vy >> 12),
                                       static_cast<s16>(a.position.vz >> 12), 0};
      worldmap_effects_start_emitters(boarding_group(slot), kEmitterPosition, 0);
      a.counter = 8;
      a.phase = kLoadEffect;
      return;
    case kLoadEffect:
      if (--a.counter > 0) return;
      a.hidden = 1;
      a.counter = 16;
      a.phase = kLoadHide;
      return;
    case kLoadHide:
      if (--a.counter > 0) return;
      sprite_start_animation(a.sprite, kUnmanned);
      a.hidden = 1;
      a.phase = kCarried;
      return;
  }
}

// Unloaded: shown at the flying vehicle's saved place, aimed 96 units out along its exit
// heading.
inline void unload(WorldmapActor& a) {
  worldmap_load_flying_vehicle_position(address_of(&a.position));
  a.hidden = 0;
  a.heading = static_cast<s16>(at<s32>(actor_record(kFlyingVehicleSlot) + kFlyingExitHeading));
  aim_step_out(a, kScratch, kUnloadUnits);
  sprite_start_animation(a.sprite, kMoving);
  a.phase = kDriveOut;
}

// True once the drive out has arrived: standing, its direction cleared.
inline bool drive_out(WorldmapActor& a, u32 record) {
  if (worldmap_actor_step_to_target(record) != 3) return false;
  sprite_start_animation(a.sprite, kStanding);
  a.direction = VECTOR{};
  a.phase = kUnloaded;
  return true;
}

}  // namespace worldmap::vehicles
