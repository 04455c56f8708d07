// The party's leader (slot 1): the pad turned into a walking step relative to the camera, the
// trail and the encounter timers it advances, the place it enters and the menu it asks for,
// and the scripted sequences in which the party boards its vehicles or steps out of its gears.
#include "system/gpu.h"
#include "worldmap/effects.h"
#include "worldmap/party.h"

namespace {

using namespace worldmap;
using namespace worldmap::party;

constexpr s32 kEffectGroup = 47;
constexpr u16 kCircle = 0x20, kTriangle = 0x10;
constexpr s32 kPadSpeed = 8;
constexpr s32 kProbeRadius = 16, kProbeHeight = 32;
constexpr u32 kScratch = 0x1F800090;  // VECTOR: the walking step's answer, or a step-out goal
constexpr s16 kNoName = -1;
constexpr s16 kEnterOnArrival = 1;  // a path region's kind that is entered without a button

// Boarding the flying vehicle runs 8, 9, 10, 13, 14, 15 and boarding the gears 16, 17, 18, 13, 14,
// 15, both ending in kCarried. Stepping out runs 40 to 45 and ends in kIdle, but a party of one
// goes from 43 straight to kOnFoot. kIdle has no case in step(), so the leader does nothing there
// until take_request() gives him another phase.
enum Phase : s16 {
  kOnFoot = 1,
  kCarried = 2,
  kAboardSurface = 3,
  kSendFirstToFlying = 8,
  kSendSecondToFlying = 9,
  kLoadOwnGear = 10,
  kTurnToVehicle = 13,
  kWalkToVehicle = 14,
  kEnterVehicle = 15,
  kSendFirstToGears = 16,
  kSendSecondToGears = 17,
  kTrailAtVehicle = 18,
  kStepOut = 40,
  kWalkOut = 41,
  kOutOfGear = 42,
  kWaitForMembers = 43,
  kCallFirst = 44,
  kCallSecond = 45,
  kIdle = 64,
};

// Request codes posted to the other party actors.
constexpr s32 kBoard = 1, kVehicleBoarded = 4, kComeBack = 5, kLoadIntoFlying = 8;

void create(WorldmapActor& a) { a.sprite = create_sprite(0, 256, 480, 320, 256); }

void start_animation(const WorldmapActor& a, s32 n) { sprite_start_animation(a.sprite, n); }

// Result 0 is the one worldmap_main answers by leaving to the field; the idle phase keeps the pad
// from being read again meanwhile.
void enter_place(WorldmapActor& a) {
  a.phase = kIdle;
  word(worldmap_loop_running) = 0;
  word(worldmap_loop_result) = 0;
}

// The buttons of a pad-controlled frame; true when they start a sequence or enter a place.
bool take_buttons(WorldmapActor& a) {
  const u16 pressed = at<u16>(worldmap_pad_port0_pressed);
  const s16 name = at<s16>(worldmap_path_name_id);
  const bool circle = (pressed & kCircle) != 0;
  // A touched vehicle is tested before the places, so circle boards it even where a region's name
  // is showing.
  if (circle && at<u8>(worldmap_cylinder_hit) != 0) {
    if (at<u8>(worldmap_cylinder_hit_actor) == kFlyingVehicleSlot) {
      a.phase = kSendFirstToFlying;
    } else {
      // Whatever gear was touched, the party boards its own.
      at<u8>(worldmap_cylinder_hit_actor) = kPlayerVehicleSlot;
      a.phase = kSendFirstToGears;
    }
    return true;
  }
  if (name != kNoName) {
    const u32 region = cell(worldmap_current_path);
    // The region may be 0 here, so it is tested before its kind is read. Circle enters even then,
    // and the way out to the field leaves the game data's destination as it was.
    if (circle || (region != 0 && folded<PathRegion>(region).kind == kEnterOnArrival)) {
      enter_place(a);
      return true;
    }
  }
  // The menu opens only where neither a region nor a destination shows its name. This does not
  // count as a sequence: the function still returns false and the walking step of the frame goes
  // on.
  if ((pressed & kTriangle) != 0 && name == kNoName &&
      at<s16>(worldmap_destination_name_id) == kNoName) {
    word(worldmap_menu_requested) = 1;
  }
  return false;
}

void pad_frame(WorldmapActor& a, u32 record) {
  s16 heading = a.heading;
  // The heading goes in as a copy and is stored only when the pad gives a direction, so the leader
  // keeps facing the way he last walked. The angle 2 bytes into the camera's is its vy.
  if (pad_heading(at<u16>(worldmap_pad_port0_held), at<u16>(worldmap_camera_angle + 2), heading)) {
    a.heading = heading;
    a.direction.vx = gpu_get_sin(heading);
    a.direction.vz = -gpu_get_cos(heading);
  }
  if (!take_buttons(a)) {
    worldmap_latch_button_combo();
    // The direction is zero unless the pad set it this frame, because it is cleared below after
    // the step. The animation is started only when it differs from the running one, otherwise it
    // would start over every frame.
    if (a.direction.vx != 0 || a.direction.vy != 0 || a.direction.vz != 0) {
      if (animation(a.sprite) != kWalking) start_animation(a, kWalking);
      worldmap_actor_emit_on_layer3(kEffectGroup, record);
    } else if (animation(a.sprite) != kStanding) {
      start_animation(a, kStanding);
      worldmap_effects_stop_emitters(kEffectGroup);
    }
    walk_step(a, kScratch, kProbeRadius, kProbeHeight, false);
    worldmap_path_select_region(address_of(&a.position), 0);
    // Cleared after walk_step() has used it; left set, the leader would go on walking with the pad
    // released.
    a.direction = VECTOR{};
    camera_follow(a);
  }
  word(worldmap_actor_cylinder_count) = 0;
  a.hidden = 0;
}

// Sends member k to board: into its own gear when it rides one, which the flying vehicle then
// takes; on foot toward `vehicle`, its gear loaded into the flying vehicle.
void send_to_flying(s32 k, s32 vehicle) {
  if (member(k) == kNoMember) return;
  // A riding member needs one request, to the gear in slot k + 4. One on foot needs two: slot k +
  // 1 walks to the vehicle while the empty gear is loaded separately. For member 1 these are slots
  // 2 and 5.
  if (in_gear(k) != 0) {
    worldmap_actor_request(k + 4, kBoard);
    slot_actor(k + 4).request_arg = static_cast<s16>(vehicle);
    return;
  }
  worldmap_actor_request(k + 1, kBoard);
  slot_actor(k + 1).request_arg = static_cast<s16>(vehicle);
  worldmap_actor_request(k + 4, kLoadIntoFlying);
}

// Member k sent to its own gear (slot k + 4); true once the request was taken or there is no
// member.
bool send_to_gear(s32 k) {
  if (member(k) == kNoMember) return true;
  // A refused request returns false, so step() stays in its phase and asks again on the next
  // update. The argument is written only once the request is taken.
  if (worldmap_actor_request(k + 1, kBoard) == 0) return false;
  slot_actor(k + 1).request_arg = static_cast<s16>(k + 4);
  return true;
}

// An absent member counts as called, which lets a party of two pass through the phase of its third
// member.
bool call_back(s32 k) {
  return member(k) == kNoMember || worldmap_actor_request(k + 1, kComeBack) != 0;
}

// The vehicle being boarded: the slot the cylinder test named.
s32 boarded_vehicle() {
  const s32 slot = at<u8>(worldmap_cylinder_hit_actor);
  // The slot is a byte from the cylinder test; one past the actor table falls back to the player's
  // own vehicle, so the index stays within the table.
  return slot < kActorSlots ? slot : kPlayerVehicleSlot;
}

// Runs before step(), so a phase set here acts in the same update. A code without a case stays
// pending in the request field.
void take_request(WorldmapActor& a) {
  switch (a.request) {
    case 2:
      a.request = 0;
      a.phase = kStepOut;
      break;
    case 3:
      a.request = 0;
      a.phase = kOnFoot;
      break;
    case 6:
      a.request = 0;
      // Counts the members who are back on foot. kOutOfGear starts it at 1 for the leader himself,
      // so in a party of three two requests take it from 1 to 3, and the pad is his again with the
      // movement mode on foot.
      a.own88 += 1;
      if (a.own88 == word(worldmap_party_count)) {
        a.phase = 0;
        word(worldmap_movement_mode) = 1;
        at<s16>(worldmap_actor_cylinder_count) = 0;
      }
      break;
  }
}

void step(WorldmapActor& a, u32 record) {
  switch (a.phase) {
    case 0:
    case kOnFoot:
      // While riding, the leader is hidden but keeps copying his gear's place and heading, because
      // worldmap_leader_update() saves his position as the place to return to.
      if (in_gear(0) != 0) {
        a.hidden = 1;
        const WorldmapActor& v = slot_actor(kPlayerVehicleSlot);
        copy_place(a, v);
        a.heading = v.heading;
        worldmap_effects_stop_emitters(kEffectGroup);
      } else {
        pad_frame(a, record);
      }
      return;
    case kCarried:
    case kAboardSurface: {
      const WorldmapActor& v = slot_actor(kFlyingVehicleSlot);
      copy_place(a, v);
      a.heading = v.heading;
      return;
    }
    case kSendFirstToFlying:
      send_to_flying(1, boarded_vehicle());
      a.phase = kSendSecondToFlying;
      return;
    case kSendSecondToFlying:
      send_to_flying(2, boarded_vehicle());
      a.phase = kLoadOwnGear;
      return;
    case kLoadOwnGear:
      // With no character in the first place there is no gear to load; otherwise the phase repeats
      // until the gear takes the request.
      if (member(0) == kNoMember ||
          worldmap_actor_request(kPlayerVehicleSlot, kLoadIntoFlying) != 0)
        a.phase = kTurnToVehicle;
      return;
    case kSendFirstToGears:
      if (send_to_gear(1)) a.phase = kSendSecondToGears;
      return;
    case kSendSecondToGears:
      if (send_to_gear(2)) a.phase = kTrailAtVehicle;
      return;
    case kTrailAtVehicle: {
      // The parked spot is kept in whole units, hence the shift to 12 fraction bits. The trail is
      // refilled at the gear before the leader sets off toward it.
      VECTOR spot{};
      place_on_ground(spot, vehicle_spot(0, 1) << 12, vehicle_spot(0, 2) << 12);
      trail_refill(spot, parked_heading(0));
      a.phase = kTurnToVehicle;
      return;
    }
    case kTurnToVehicle:
      // The aim and the animation are set once, then the first step is taken in the same update.
      aim_at(a, boarded_vehicle());
      start_animation(a, kWalking);
      a.phase = kWalkToVehicle;
      [[fallthrough]];
    case kWalkToVehicle:
      // A step result of 3 is taken as arrival; until then the walk goes on, one step an update.
      if (worldmap_actor_step_to_target(record) == 3) a.phase = kEnterVehicle;
      camera_follow(a);
      worldmap_actor_emit_on_layer3(kEffectGroup, record);
      return;
    case kEnterVehicle:
      // The leader disappears only after the vehicle has taken the request. If it refuses, he
      // stays visible and asks again.
      if (worldmap_actor_request(boarded_vehicle(), kVehicleBoarded) != 0) {
        a.hidden = 1;
        a.phase = kCarried;
        worldmap_effects_stop_emitters(kEffectGroup);
      }
      return;
    case kStepOut:
      // He reappears at his gear's parked spot, facing as it does, before the goal of the walk is
      // worked out from there.
      place_on_ground(a.position, vehicle_spot(0, 1) << 12, vehicle_spot(0, 2) << 12);
      a.heading = parked_heading(0);
      a.facing = a.heading;
      aim_step_out(a, kScratch);
      a.hidden = 0;
      start_animation(a, kWalking);
      a.phase = kWalkOut;
      return;
    case kWalkOut:
      if (worldmap_actor_step_to_target(record) == 3) {
        start_animation(a, kStanding);
        a.direction = VECTOR{};
        a.phase = kOutOfGear;
      }
      camera_follow(a);
      return;
    case kOutOfGear:
      // The riding flag falls only now, after the walk out is finished. The trail is refilled at
      // his new place, since the old one does not lead there.
      in_gear(0) = 0;
      a.own88 = 1;
      trail_refill(a.position, a.heading);
      a.phase = kWaitForMembers;
      [[fallthrough]];
    case kWaitForMembers:
      // The others must have left their gears before they are called; a party of one has nobody to
      // wait for and walks at once.
      switch (word(worldmap_party_count)) {
        case 1:
          a.phase = kOnFoot;
          break;
        case 2:
          if (in_gear(1) == 0) a.phase = kCallFirst;
          break;
        case 3:
          if (in_gear(1) == 0 && in_gear(2) == 0) a.phase = kCallFirst;
          break;
      }
      return;
    case kCallFirst:
      if (call_back(1)) a.phase = kCallSecond;
      return;
    case kCallSecond:
      if (call_back(2)) a.phase = kIdle;
      return;
  }
}

}  // namespace

extern "C" {

// Only the sprite is made anew; position, phase and the rest of the actor stay as they were.
u32 worldmap_leader_resume(u32 slot) {
  create(slot_actor(static_cast<s32>(slot)));
  return 1;
}

u32 worldmap_leader_start(u32 slot) {
  WorldmapActor& a = slot_actor(static_cast<s32>(slot));
  create(a);
  a.hidden = 0;
  // A first place from two game variables in whole units. On foot it is replaced below by the
  // player's position, which already has its 12 fraction bits and is not shifted.
  place_on_ground(a.position, static_cast<s32>(var(0)) << 12, static_cast<s32>(var(1)) << 12);
  a.direction = VECTOR{};
  a.heading = static_cast<s16>(word(worldmap_player_heading));
  a.speed = kPadSpeed;
  a.facing = a.heading;
  const s32 mode = movement_mode();
  if (on_ground(mode)) {
    if (in_gear(0) != 0) {
      a.phase = kOnFoot;
      a.hidden = 1;
    } else {
      const VECTOR& p = at<VECTOR>(worldmap_player_position);
      place_on_ground(a.position, p.vx, p.vz);
      a.heading = static_cast<s16>(word(worldmap_player_heading));
      camera_follow(a);
    }
  } else if (aboard_surface(mode) || mode == kInFlight) {
    a.phase = mode == kInFlight ? kCarried : kAboardSurface;
    a.hidden = 1;
    // Aboard a vehicle the leader counts as riding; kOutOfGear clears the flag when he steps out.
    if (member(0) != kNoMember) in_gear(0) = 1;
  }
  // Comes after the branches above, so that the trail and the return place are taken from the
  // final position.
  trail_refill(a.position, a.heading);
  at<u16>(kReturnX) = static_cast<u16>(a.position.vx >> 12);
  at<u16>(kReturnZ) = static_cast<u16>(a.position.vz >> 12);
  at<u16>(kReturnHeading) = static_cast<u16>(a.heading);
  return 1;
}

u32 worldmap_leader_update(u32 slot) {
  const u32 record = actor_record(static_cast<s32>(slot));
  WorldmapActor& a = actor_at(record);
  take_request(a);
  step(a, record);
  at<u16>(kReturnX) = static_cast<u16>(a.position.vx >> 12);
  at<u16>(kReturnZ) = static_cast<u16>(a.position.vz >> 12);
  at<u16>(kReturnHeading) = static_cast<u16>(a.heading);
  // A hidden leader is riding or being carried and leaves no footprints.
  if (a.hidden == 0) worldmap_footprints_add(0, address_of(&a.position));
  return 1;
}

}  // extern "C"
