// The second and third members' gears (slots 5 and 6): while the party rides each stands on the
// trail point 15 or 31 behind the newest that the player's vehicle lays, so the three drive in
// a column; on request they board an actor, drive to the player's vehicle and report, are
// loaded into and unloaded from the flying vehicle, and hand their member back to the walkers.
#include "dispatch/routines.h"
#include "system/geometry.h"
#include "worldmap/ground_vehicles.h"

namespace {

using namespace worldmap;
using namespace worldmap::vehicles;

// Three runs, each taken in order: 8 to 10 board another actor, 16 to 18 join the player's
// vehicle, 32 to 34 give the member back to its walker.
enum Step : s16 {
  kTurnToActor = 8,
  kDriveToActor = 9,
  kBoardActor = 10,
  kTurnToPlayer = 16,
  kDriveToPlayer = 17,
  kReport = 18,
  kLeave = 32,
  kHandOver = 33,
  kLeft = 34,
};

constexpr s32 kBoarded = 4, kArrived = 7, kLeaveGear = 2;

// What tells the two apart.
struct Gear {
  s32 slot;
  // How many trail points behind the newest this gear keeps.
  s32 trail_delay;
};
constexpr Gear kSecond{5, 15};
constexpr Gear kThird{6, 31};

u32 start(u32 slot, const Gear& g) {
  const u32 record = actor_record(static_cast<s32>(slot));
  WorldmapActor& a = actor_at(record);
  const s32 m = member_of(g.slot);
  const u32 r = worldmap_place_vehicle(record, m);
  start_still(a, m);
  // Kept in the record because step hands it to follow_trail on every frame.
  a.own88 = g.trail_delay;
  const s32 mode = movement_mode();
  if (on_ground(mode)) {
    // A ridden gear starts at the player's place and heading, in place of its own saved spot. One
    // without a rider stays where worldmap_place_vehicle put it.
    if (manned(m)) {
      a.phase = kRidden;
      const VECTOR& p = at<VECTOR>(worldmap_player_position);
      place_on_ground(a.position, p.vx, p.vz);
      a.heading = static_cast<s16>(word(worldmap_player_heading));
    }
  } else if (mode >= 4 && mode <= kInFlight) {
    a.phase = kCarried;
    a.hidden = 1;
  }
  // Saved last, so the spot holds any move to the player made above.
  save_spot(a, m);
  return r;
}

// A known request replaces the phase whatever the gear was doing. An unknown one returns early,
// leaving both the request and the phase as they were. request_arg is not cleared, as the boarding
// steps still read it.
void take_request(WorldmapActor& a, s32 m) {
  s16 next;
  switch (a.request) {
    case 1:
      next = kTurnToActor;
      break;
    case 2:
      next = kLeave;
      break;
    case 3:
      next = kUnload;
      break;
    case 4:
      next = kWaiting;
      in_gear(m) = 1;
      break;
    case 5:
      next = kTurnToPlayer;
      break;
    case 8:
      next = kLoad;
      break;
    default:
      return;
  }
  a.request = 0;
  a.phase = next;
}

void step(WorldmapActor& a, u32 record, s32 slot) {
  const s32 m = member_of(slot), wake = wake_group(slot);
  switch (a.phase) {
    case kParked:
    case kRidden:
      // Asked each frame, so parked and ridden behave alike: the rider decides whether the gear
      // follows or stands.
      if (manned(m))
        follow_trail(a, record, a.own88, wake);
      else
        settle(a, kUnmanned, slot);
      return;
    case kCarried:
      ride_in_flying_vehicle(a);
      return;
    case kTurnToActor:
      aim_at(a, named_slot(a.request_arg));
      sprite_start_animation(a.sprite, kMoving);
      a.phase = kDriveToActor;
      [[fallthrough]];
    case kDriveToActor:
      if (worldmap_actor_step_to_target(record) == 3) a.phase = kBoardActor;
      worldmap_actor_emit_on_layer3(wake, record);
      return;
    case kBoardActor:
      // Tried again each frame until the other actor takes it. Hiding the gear before then would
      // make it vanish uncounted: the flying vehicle counts its party by this very request.
      if (worldmap_actor_request(named_slot(a.request_arg), kBoarded) != 0) {
        a.hidden = 1;
        a.phase = kCarried;
        worldmap_effects_stop_emitters(wake);
      }
      return;
    case kTurnToPlayer: {
      const WorldmapActor& v = slot_actor(kPlayerVehicleSlot);
      // The quarter turn added makes heading 0 point toward negative z. A vehicle straight along
      // positive x gives ratan2 0 and heading 1024, whose sine and negated cosine point along
      // positive x again.
      a.heading = static_cast<s16>(
          (ratan2(v.position.vz - a.position.vz, v.position.vx - a.position.vx) + 1024) & 0xFFF);
      a.direction.vx = gpu_get_sin(a.heading);
      a.direction.vz = -gpu_get_cos(a.heading);
      // The target is taken once, in whole units; the drive does not follow the vehicle if it
      // moves later.
      a.target_x = v.position.vx >> 12;
      a.target_z = v.position.vz >> 12;
      sprite_start_animation(a.sprite, kMoving);
      a.phase = kDriveToPlayer;
    }
      [[fallthrough]];
    case kDriveToPlayer:
      if (worldmap_actor_step_to_target(record) == 3) a.phase = kReport;
      return;
    case kReport:
      // The gear joins the column only when the player's vehicle has accepted the report.
      if (worldmap_actor_request(kPlayerVehicleSlot, kArrived) != 0) a.phase = kRidden;
      return;
    case kLoad:
    case kLoadEffect:
    case kLoadHide:
      load_step(a, slot);
      return;
    case kLeave:
      sprite_start_animation(a.sprite, kStanding);
      a.direction = VECTOR{};
      a.phase = kHandOver;
      return;
    case kHandOver:
      // Three slots down is the same member's walker: gear 5 names itself to slot 2, gear 6 to
      // slot 3. Repeated until accepted.
      if (request_naming(slot - 3, kLeaveGear, slot)) a.phase = kLeft;
      return;
    case kLeft:
      a.phase = kParked;
      return;
    case kUnload:
      unload(a);
      return;
    case kDriveOut:
      drive_out(a, record);
      return;
    case kUnloaded:
      a.phase = kRidden;
      return;
  }
}

}  // namespace

extern "C" {

u32 worldmap_second_vehicle_start(u32 slot) { return start(slot, kSecond); }
u32 worldmap_third_vehicle_start(u32 slot) { return start(slot, kThird); }
u32 worldmap_second_vehicle_resume(u32 slot) { return resume(slot, 1); }
u32 worldmap_third_vehicle_resume(u32 slot) { return resume(slot, 2); }

u32 worldmap_follower_vehicle_update(u32 slot) {
  // Only the two gear slots follow; any other slot number is taken as the second's.
  const s32 s = slot == 6 ? 6 : 5;
  const u32 record = actor_record(s);
  WorldmapActor& a = actor_at(record);
  // The request is taken first, so its new phase already runs in this frame.
  take_request(a, member_of(s));
  step(a, record, s);
  tail(a, member_of(s));
  return 1;
}

}  // extern "C"
