// The player's ground vehicle (slot 4): parked, stowed or ridden under the pad the way the
// leader walks, laying the trail the other gears drive; and the sequences in which the party
// gathers in its gears, boards the actor whose cylinder it touches, is loaded into the flying
// vehicle and unloaded from it, and leaves its gears.
#include "dispatch/routines.h"
#include "worldmap/ground_vehicles.h"

namespace {

using namespace worldmap;
using namespace worldmap::vehicles;

constexpr s32 kSlot = kPlayerVehicleSlot;
constexpr s32 kWake = 40 + kSlot;
constexpr u16 kCircle = 0x20, kTriangle = 0x10;
constexpr s32 kRadius = 24, kHeight = 48;
constexpr s32 kPathTable = 1;
constexpr s16 kNoName = -1;

enum Step : s16 {
  kSendSecond = 8,
  kSendThird = 9,
  kTurnToHit = 10,
  kDriveToHit = 11,
  kBoardHit = 12,
  kGather = 16,
  kCallSecond = 17,
  kCallThird = 18,
  kLeave = 32,
  kLetLeaderOut = 33,
  kLeft = 34,
};

// Request codes.
constexpr s32 kBoard = 1, kLeaveGear = 2, kBoarded = 4, kComeToPlayer = 5, kLoadIntoFlying = 8;

s32 hit_actor() { return named_slot(at<u8>(worldmap_cylinder_hit_actor)); }

void take_request(WorldmapActor& a) {
  switch (a.request) {
    case 3:
      a.request = 0;
      a.phase = kUnload;
      break;
    case 4:
      a.phase = kGather;
      a.request = 0;
      a.own88 = 1;
      in_gear(0) = 1;
      break;
    case 7:
      a.request = 0;
      a.own88 += 1;
      if (a.own88 == word(worldmap_party_count)) {
        a.phase = kRidden;
        word(worldmap_movement_mode) = 2;
        at<s16>(worldmap_actor_cylinder_count) = 0;
      }
      break;
    case 8:
      a.request = 0;
      a.phase = kLoad;
      break;
  }
}

// True when the buttons end the frame's driving: Circle boards the touched cylinder's owner or
// enters the place whose name is shown; Triangle asks for the menu where no name is shown.
bool take_buttons(WorldmapActor& a) {
  const u16 pressed = at<u16>(worldmap_pad_port0_pressed);
  const s16 name = at<s16>(worldmap_path_name_id);
  if ((pressed & kCircle) != 0) {
    if (at<u8>(worldmap_cylinder_hit) != 0) {
      a.phase = kSendSecond;
      return true;
    }
    if (name != kNoName) {
      word(worldmap_loop_running) = 0;
      word(worldmap_loop_result) = 0;
      return true;
    }
  }
  if ((pressed & kTriangle) != 0 && at<s16>(worldmap_destination_name_id) == kNoName &&
      name == kNoName)
    word(worldmap_menu_requested) = 1;
  return false;
}

void ridden_frame(WorldmapActor& a, u32 record) {
  const u16 held = at<u16>(worldmap_pad_port0_held);
  s16 heading = a.heading;
  if (pad_heading(held, at<u16>(worldmap_camera_angle + 2), heading)) a.heading = heading;
  // Any d-pad bit drives along the heading, a contradictory pair along the old one.
  if (held > 0x0FFF) {
    a.direction.vx = gpu_get_sin(a.heading);
    a.direction.vz = -gpu_get_cos(a.heading);
  }
  if (!take_buttons(a)) {
    worldmap_latch_button_combo();
    if (a.direction.vx != 0 || a.direction.vy != 0 || a.direction.vz != 0) {
      animate(a, kMoving);
      worldmap_actor_emit_on_layer3(kWake, record);
    } else {
      settle(a, kStanding, kSlot);
    }
    walk_step(a, kScratch, kRadius, kHeight, true);
    worldmap_path_select_region(address_of(&a.position), kPathTable);
    a.direction = VECTOR{};
    camera_follow(a);
  }
  at<s16>(worldmap_actor_cylinder_count) = 0;
}

// Member k's part in boarding the touched actor: in its gear it drives there (retried until
// its gear takes the request); on foot it walks there and its gear is loaded.
bool send_to_hit(s32 k) {
  if (member(k) == kNoMember) return true;
  const s32 hit = at<u8>(worldmap_cylinder_hit_actor);
  if (manned(k)) return request_naming(k + kSlot, kBoard, hit);
  worldmap_actor_request(k + 1, kBoard);
  slot_actor(k + 1).request_arg = static_cast<s16>(hit);
  worldmap_actor_request(k + kSlot, kLoadIntoFlying);
  return true;
}

bool call_to_player(s32 k) {
  return member(k) == kNoMember || worldmap_actor_request(k + kSlot, kComeToPlayer) != 0;
}

void step(WorldmapActor& a, u32 record) {
  switch (a.phase) {
    case kParked:
    case kRidden:
      if (manned(0))
        ridden_frame(a, record);
      else
        settle(a, kUnmanned, kSlot);
      return;
    case kCarried:
      ride_in_flying_vehicle(a);
      return;
    case kSendSecond:
      if (send_to_hit(1)) a.phase = kSendThird;
      return;
    case kSendThird:
      if (send_to_hit(2)) a.phase = kTurnToHit;
      return;
    case kTurnToHit:
      aim_at(a, hit_actor());
      sprite_start_animation(a.sprite, kMoving);
      a.phase = kDriveToHit;
      [[fallthrough]];
    case kDriveToHit:
      if (worldmap_actor_step_to_target(record) == 3) a.phase = kBoardHit;
      camera_follow(a);
      worldmap_actor_emit_on_layer3(kWake, record);
      return;
    case kBoardHit:
      if (worldmap_actor_request(hit_actor(), kBoarded) != 0) {
        a.hidden = 1;
        a.phase = kCarried;
        worldmap_effects_stop_emitters(kWake);
      }
      return;
    case kGather:
      switch (word(worldmap_party_count)) {
        case 1:
          a.phase = kRidden;
          break;
        case 2:
          if (in_gear(1) != 0) a.phase = kCallSecond;
          break;
        case 3:
          if ((in_gear(1) & in_gear(2)) != 0) a.phase = kCallSecond;
          break;
      }
      return;
    case kCallSecond:
      if (call_to_player(1)) a.phase = kCallThird;
      return;
    case kCallThird:
      if (call_to_player(2)) a.phase = kWaiting;
      return;
    case kLoad:
    case kLoadEffect:
    case kLoadHide:
      load_step(a, kSlot);
      return;
    case kLeave:
      sprite_start_animation(a.sprite, kStanding);
      if (member(1) != kNoMember) worldmap_actor_request(5, kLeaveGear);
      if (member(2) != kNoMember) worldmap_actor_request(6, kLeaveGear);
      a.direction = VECTOR{};
      a.phase = kLetLeaderOut;
      [[fallthrough]];
    case kLetLeaderOut:
      if (request_naming(kLeaderSlot, kLeaveGear, kSlot)) a.phase = kLeft;
      return;
    case kLeft:
      a.phase = kParked;
      return;
    case kUnload:
      unload(a);
      [[fallthrough]];
    case kDriveOut:
      drive_out(a, record);
      camera_follow(a);
      return;
    case kUnloaded:
      trail_refill(a.position, a.heading);
      a.phase = kRidden;
      word(worldmap_movement_mode) = 2;
      return;
  }
}

}  // namespace

extern "C" {

u32 worldmap_player_vehicle_resume(u32 slot) { return resume(slot, 0); }

u32 worldmap_player_vehicle_start(u32 slot) {
  const u32 record = actor_record(static_cast<s32>(slot));
  WorldmapActor& a = actor_at(record);
  const u32 r = worldmap_place_vehicle(record, 0);
  start_still(a, 0);
  const s32 mode = movement_mode();
  if (on_ground(mode)) {
    if (manned(0)) {
      a.phase = kRidden;
      const VECTOR& p = at<VECTOR>(worldmap_player_position);
      place_on_ground(a.position, p.vx, p.vz);
      a.heading = static_cast<s16>(word(worldmap_player_heading));
      camera_follow(a);
      trail_refill(a.position, a.heading);
    }
  } else if (mode >= 4 && mode <= kInFlight) {
    a.phase = kCarried;
    a.hidden = 1;
  }
  save_spot(a, 0);
  return r;
}

u32 worldmap_player_vehicle_update(u32 slot) {
  const u32 record = actor_record(static_cast<s32>(slot));
  WorldmapActor& a = actor_at(record);
  take_request(a);
  step(a, record);
  tail(a, 0);
  return 1;
}

}  // extern "C"
