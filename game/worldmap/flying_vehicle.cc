// The flying vehicle (slot 7): its saved place in the game data, its start and resume by
// movement mode and world-map mode, its objects' orientation, and its frame: boarding, parked,
// the climb that waits for the camera, the surface settle, both landings and their touch-downs,
// and the hand-over to flight, the surface cruise and the sequences in their own files. Its
// rotors (slot 8) spin up and down on the vehicle's requests.
#include "worldmap/flying_vehicle.h"

#include "sound/sound.h"
#include "system/geometry.h"
#include "worldmap/party.h"

namespace worldmap::flying {
namespace {

using namespace worldmap::party;

// The kind is the low 13 bits of the saved flags, 0 meaning no vehicle. Since 0x3FFF covers all of
// them, the touch-down clears only bits 14 and 15 and the kind survives a landing.
constexpr u16 kKindMask = 0x1FFF;
constexpr u16 kKeepBelowAboard = 0x3FFF;
// Heights are 20.12 and grow downward, so a lift is subtracted: 4096 is one whole unit above the
// ground.
constexpr s32 kParkedLift = 4096;
constexpr s32 kCylinderRadius = 64, kCylinderHeight = 1024;
// 0x8000 is 8 units a frame and the flight height is -480 units, so a climb from a height of 0
// takes 60 frames.
constexpr s32 kClimbStep = 0x8000, kFlightHeight = -0x1E0000;
constexpr s32 kDescentStep = 0x8000, kEffectHeight = -0x1FFFFF;
// Half a unit a frame, 24 units of depth, 64 units of lift.
constexpr s32 kSurfaceStep = 2048, kSurfaceDepth = 0x18000, kSurfaceLift = 0x40000;
constexpr s16 kTakeOffPause = 60;
constexpr s32 kMusicFadeTicks = 240;
constexpr s32 kFootprintKind = 2;
constexpr s32 kStartGoalY = static_cast<s32>(0xFFD80000);

// Requests.
constexpr s16 kBoarded = 4, kTurnDone = 11;
constexpr s32 kSpinUp = 9, kSpinDown = 10, kTakeOver = 3;

// Emitter groups.
constexpr s32 kSurfaceSplash = 2, kLandingDust = 61, kLandingWater = 62;
constexpr s32 kFlightGroups[] = {60, 63};
constexpr s32 kWaterLayer = 3;

WorldmapReturn& saved() { return at<WorldmapReturn>(kReturn); }
u16 kind() { return saved().flags & kKindMask; }

}  // namespace

namespace {

// The nearest place of the area's `blocks` blocks along one axis.
s32 within_area(s32 v, s32 blocks) {
  // The product is taken in 64 bits so that a large area cannot overflow it. With no blocks the
  // limit is 0, and any coordinate ends at 0.
  const s64 most = blocks > 0 ? static_cast<s64>(blocks) * kBlockSpan - 1 : 0;
  if (v < 0) return 0;
  return static_cast<s64>(v) > most ? static_cast<s32>(most) : v;
}

}  // namespace

// A place outside the area (a saved one the game data brings) would read the terrain through
// block-table entries that are not the area's: the ground is taken at the nearest place inside.
s32 ground_height(const VECTOR& p) {
  // Only x and z choose the ground; the point's own height plays no part.
  return worldmap_terrain_get_height(within_area(p.vx, blocks_x()), within_area(p.vz, blocks_z()));
}

// The shift rounds toward minus infinity, so -1 gives -1 and not 0. The cast then keeps 16 bits,
// which holds places from -32768 to 32767 units.
SVECTOR whole_units(s32 x, s32 y, s32 z) {
  return {static_cast<s16>(x >> 12), static_cast<s16>(y >> 12), static_cast<s16>(z >> 12), 0};
}

// The pitch is reduced to whole angle units before it is negated: 4095 gives 0, while -1 gives 1.
// The third angle is the camera's, not the vehicle's own.
SVECTOR angles(const Vehicle& v) {
  return {static_cast<s16>(-(v.pitch >> 12)), v.heading, at<SVECTOR>(worldmap_camera_angle).vz, 0};
}

// Turns the two bodies only, passing over one that is not there. Their places are set apart from
// this, in end_of_frame.
void orient(const Vehicle& v) {
  SVECTOR a = angles(v);
  for (s32 i = 0; i <= 1; i++) {
    SceneObject* o = object_or_null(i);
    if (o != nullptr) RotMatrixYXZ(address_of(&a), address_of(&o->matrix));
  }
}

void set_hidden(s32 i, s16 hidden) {
  SceneObject* o = object_or_null(i);
  if (o != nullptr) o->hidden = hidden;
}
// The second body and both rotors, hidden under the surface and shown above it.
void set_upper_hidden(s16 hidden) {
  // Object 0 is left out, so the main body stays as it was.
  for (s32 i = 3; i >= 1; i--) set_hidden(i, hidden);
}

void follow(const Vehicle& v) {
  at<VECTOR>(worldmap_camera_follow_target) = v.position;
  at<u16>(worldmap_camera_follow_heading) = static_cast<u16>(v.heading);
}
// For the landings: the camera's heading and its x and z stay as they were while the vehicle moves
// straight up or down.
void follow_height(const Vehicle& v) {
  at<VECTOR>(worldmap_camera_follow_target).vy = v.position.vy;
}

// Run when the last member boards and when either landing is accepted, so no path or destination
// name carries over from one way of travelling to the other.
void clear_path() {
  cell(worldmap_current_path) = 0xFFFFFFFF;
  at<s16>(worldmap_path_name_id) = -1;
  at<s16>(worldmap_destination_name_id) = -1;
}

void fade_music() {
  sound_set_seq_fade(static_cast<u32>(word(mode::kMusicSeq)), 0, kMusicFadeTicks);
}

// Without angles the second address is 0, as both landing effects ask for.
void start_effect(s32 group, const SVECTOR& place, bool with_angles, const Vehicle& v) {
  SVECTOR p = place;
  SVECTOR a = angles(v);
  worldmap_effects_start_emitters(group, address_of(&p), with_angles ? address_of(&a) : 0);
}
namespace {

// The layer lookup gets the same clamped x and z as ground_height, on a copy, so the vehicle
// itself is not moved.
s32 landing_group(const Vehicle& v) {
  VECTOR p = v.position;
  p.vx = within_area(p.vx, blocks_x());
  p.vz = within_area(p.vz, blocks_z());
  return worldmap_terrain_get_layer(address_of(&p)) == kWaterLayer ? kLandingWater : kLandingDust;
}

void gears_in(s32 k) { in_gear(k) = 1; }

// Request 3 to member k's walker and gear (in the order given), its gear flag set, for every
// present member.
void hand_back(bool gear_first) {
  // Walkers are slots 1 to 3 and gears start at slot 4, so member 2 owns slots 3 and 6. A missing
  // member 1 is skipped without shifting member 2. Member 0 is never tested, being taken as
  // present. Slots 5 and 6 answer request 3 by starting to unload.
  for (s32 k = 0; k < kMembers; k++) {
    if (k > 0 && member(k) == kNoMember) continue;
    const s32 walker = k + 1, gear = k + 4;
    worldmap_actor_request(gear_first ? gear : walker, kTakeOver);
    worldmap_actor_request(gear_first ? walker : gear, kTakeOver);
    gears_in(k);
  }
}

// Back on the ground after either landing: the party's actors take over.
void touched_down(Vehicle& v) {
  // The count has to return to 0 here: board compares it for equality with the party size, and a
  // leftover count would carry the next boarding past the match.
  v.direction = VECTOR{};
  v.boarded_count = 0;
  saved().flags &= kKeepBelowAboard;
}

// Each boarding request counts one member, and the last one starts the journey. The request is
// cleared first, or the same member would be counted again on the next frame.
void board(Vehicle& v, u32& result) {
  v.request = 0;
  v.boarded_count += 1;
  // With a party of three, the first two requests end here and the vehicle stays parked; the third
  // goes on.
  if (v.boarded_count != word(worldmap_party_count)) return;
  worldmap_actor_request(kRotorSlot, kSpinUp);
  follow(v);
  saved().flags |= kAboardFlying;
  const u16 k = kind();
  // Kinds 1 and 2 go into the surface, as movement modes 4 and 5. A later start in either mode
  // puts the vehicle straight into the surface phase.
  if (k == 1 || k == 2) {
    v.phase = kSettle;
    word(worldmap_movement_mode) = k == 1 ? 4 : 5;
    // Adding goes down: from the parked place, 1 unit above the ground, to 24 below it is 25
    // units, or 50 frames at half a unit each.
    v.goal_y = ground_height(v.position) + kSurfaceDepth;
    start_effect(kSurfaceSplash, whole_units(v.position.vx, v.position.vy, v.position.vz), true, v);
  } else if (k == 3) {
    fade_music();
    start_effect(landing_group(v), whole_units(v.position.vx, v.position.vy, v.position.vz), false,
                 v);
    // Only the flight wakes slots 9 to 11. The landing slows them in two parts: slot 11 when the
    // descent starts, slots 9 and 10 at the touch-down along with the rotors.
    for (s32 s = 9; s <= 11; s++) worldmap_actor_request(s, kSpinUp);
    v.phase = kClimb;
    v.wait = kTakeOffPause;
    word(worldmap_movement_mode) = kInFlight;
    result = 2;
  }
  // Drops the cylinders already queued, among them the one this vehicle queues while parked.
  if (k >= 1 && k <= 3) at<s16>(worldmap_actor_cylinder_count) = 0;
  gears_in(0);
  if (member(1) != kNoMember) gears_in(1);
  if (member(2) != kNoMember) gears_in(2);
  worldmap_encounter_reset_timers();
  clear_path();
}

// The height is taken from the terrain anew each frame, so the vehicle rests one unit above the
// ground whatever height it was given before.
void parked(Vehicle& v) {
  v.position.vy = ground_height(v.position) - kParkedLift;
  worldmap_queue_actor_cylinder(kSlot, address_of(&v.position), kCylinderRadius, kCylinderHeight);
}

void climb(Vehicle& v) {
  v.position.vy -= kClimbStep;
  // At the flight height the vehicle hovers, still in this phase, until the turn is reported done.
  // A report that comes early is not lost: nothing here clears it during the climb, so it waits in
  // the request field until the height is reached.
  if (v.position.vy <= kFlightHeight) {
    v.position.vy = kFlightHeight;
    if (v.request == kTurnDone) {
      v.flight_started = 0;
      v.phase = kFlying;
      v.request = 0;
      worldmap_replace_music(cell(worldmap_flight_music), word(worldmap_flight_music_file));
    }
  }
  follow(v);
}

void settle(Vehicle& v) {
  v.position.vy += kSurfaceStep;
  // The upper objects stay in view on the way down and are hidden only at full depth.
  if (v.position.vy >= v.goal_y) {
    v.position.vy = v.goal_y;
    v.phase = kSurface;
    set_upper_hidden(1);
  }
  follow(v);
}

void descend(Vehicle& v) {
  v.position.vy += kDescentStep;
  // Smaller is higher, so this branch is the time still spent above the ground.
  if (v.position.vy < v.goal_y) {
    // route_index makes this a single start: the landing sets it to 1 and the first pass clears
    // it. The threshold is just under 512 units up, so a descent from -480 meets it on its first
    // frame, at -472. The effect is placed at goal_y, on the ground and not at the vehicle.
    if (v.position.vy >= kEffectHeight && v.route_index != 0) {
      v.route_index = 0;
      start_effect(landing_group(v), whole_units(v.position.vx, v.goal_y, v.position.vz), false, v);
    }
    follow_height(v);
    return;
  }
  v.position.vy = v.goal_y;
  v.phase = kParked;
  worldmap_replace_music(cell(worldmap_music), word(worldmap_music_file));
  for (s32 s = 8; s <= 10; s++) worldmap_actor_request(s, kSpinDown);
  hand_back(true);
  touched_down(v);
  worldmap_effects_stop_emitters(0);
  worldmap_effects_stop_emitters(1);
  worldmap_encounter_reset_timers();
  follow_height(v);
}

// The mirror of settle, climbing until the height is no longer below the ground. The music is left
// alone, since boarding for the surface did not change it.
void rise(Vehicle& v) {
  v.position.vy -= kSurfaceStep;
  if (v.position.vy > v.goal_y) {
    follow_height(v);
    return;
  }
  v.position.vy = v.goal_y;
  v.phase = kParked;
  worldmap_actor_request(kRotorSlot, kSpinDown);
  hand_back(false);
  touched_down(v);
  set_upper_hidden(0);
  worldmap_encounter_reset_timers();
  follow_height(v);
}

// Objects 1 and 0 at the place in whole units, the place and heading saved, a footprint when
// in the air.
void end_of_frame(Vehicle& v) {
  // Objects 2 and 3 get no place here; the rotors' routines link them to object 0.
  for (s32 i = 1; i >= 0; i--) {
    SceneObject* o = object_or_null(i);
    if (o == nullptr) continue;
    o->x = v.position.vx >> 12;
    o->y = v.position.vy >> 12;
    o->z = v.position.vz >> 12;
  }
  // Runs in every phase, so the saved place follows the vehicle, less the fraction of a unit that
  // the 16-bit fields cannot hold.
  worldmap_save_flying_vehicle_position(address_of(&v.position));
  saved().vehicle_heading = static_cast<u16>(v.heading);
  if (v.phase == kFlying || v.phase == kClimb || v.phase == kDescent)
    worldmap_footprints_add(kFootprintKind, address_of(&v.position));
}

// The party aboard: the player's place and heading, the whole party counted, the camera on it.
void aboard_at_player(Vehicle& v) {
  // The height is left to the caller. The count is filled in because members already aboard send
  // no boarding request.
  const VECTOR& p = at<VECTOR>(worldmap_player_position);
  v.position.vx = p.vx;
  v.position.vz = p.vz;
  v.heading = static_cast<s16>(word(worldmap_player_heading));
  v.boarded_count = word(worldmap_party_count);
}

// The party on the ground: the vehicle stands on it, parked when the party rides its gears.
void stand_on_ground(Vehicle& v, s32 mode) {
  // In mode 1 the phase is left alone. The height set here is the bare ground; the parked phase
  // lifts it by one unit at the next update.
  if (mode != 1) v.phase = kParked;
  v.position.vy = ground_height(v.position);
}

// Overrides the place loaded from the game data where the mode says more about it. A mode not
// handled here keeps the loaded place and the old phase.
void place_by_mode(Vehicle& v) {
  const s32 mode = movement_mode();
  if (on_ground(mode)) {
    stand_on_ground(v, mode);
    return;
  }
  switch (mode) {
    case 4:
    case 5:
      v.phase = kSurface;
      aboard_at_player(v);
      // Has to follow aboard_at_player: the ground is looked up at the x and z it has just set.
      v.position.vy = ground_height(v.position) - kSurfaceLift;
      follow(v);
      set_upper_hidden(1);
      return;
    case kInFlight:
      v.phase = kFlying;
      aboard_at_player(v);
      v.position.vy = at<VECTOR>(worldmap_player_position).vy;
      follow(v);
      return;
  }
}

}  // namespace

bool start_flight_landing(Vehicle& v) {
  // Asked before anything is written, so a refusal leaves the flight exactly as it was.
  const s32 h = worldmap_find_clear_heading(address_of(&v.position));
  if (h == -1) return false;
  v.phase = kDescent;
  v.exit_heading = h;
  v.goal_y = ground_height(v.position);
  worldmap_actor_request(11, kSpinDown);
  fade_music();
  // Arms the touch-down effect that descend starts once.
  v.route_index = 1;
  for (const s32 g : kFlightGroups) worldmap_effects_stop_emitters(g);
  clear_path();
  at<u8>(worldmap_cylinder_hit_actor) = 0;
  at<u8>(worldmap_cylinder_hit) = 0;
  at<s16>(worldmap_actor_cylinder_count) = 0;
  return true;
}

bool start_surface_landing(Vehicle& v) {
  const s32 h = worldmap_find_clear_heading(address_of(&v.position));
  if (h == -1) return false;
  v.phase = kRise;
  v.exit_heading = h;
  v.goal_y = ground_height(v.position);
  start_effect(kSurfaceSplash, whole_units(v.position.vx, v.position.vy, v.position.vz), true, v);
  worldmap_effects_stop_emitters(1);
  clear_path();
  return true;
}

}  // namespace worldmap::flying

using namespace worldmap;
using namespace worldmap::flying;

extern "C" {

// The inverse of the save below: a stored -480 comes back as -0x1E0000, with a zero fraction.
void worldmap_load_flying_vehicle_position(u32 position) {
  const WorldmapReturn& r = saved();
  VECTOR& v = folded<VECTOR>(position);
  v.vx = r.flying_x << 12;
  v.vy = r.flying_y << 12;
  v.vz = r.flying_z << 12;
}

void worldmap_save_flying_vehicle_position(u32 position) {
  const VECTOR& v = folded<VECTOR>(position);
  WorldmapReturn& r = saved();
  r.flying_x = static_cast<s16>(v.vx >> 12);
  r.flying_y = static_cast<s16>(v.vy >> 12);
  r.flying_z = static_cast<s16>(v.vz >> 12);
}

u32 worldmap_flying_vehicle_start(u32 slot) {
  Vehicle& v = folded<Vehicle>(actor_record(static_cast<s32>(slot)));
  v.hidden = 0;
  worldmap_load_flying_vehicle_position(address_of(&v.position));
  v.direction = VECTOR{};
  v.flight_started = 0;
  v.velocity = 0;
  v.boarded_count = 0;
  v.goal_y = kStartGoalY;
  v.pitch = 0;
  v.pitch_state = 0;
  v.heading = static_cast<s16>(saved().vehicle_heading);
  const u16 k = kind();
  // No vehicle: the slot idles, the saved place and the objects untouched.
  if (k == 0) return 3;
  if (k == 1 || k == 2) v.speed = 12;
  if (k == 3 || k == 4) v.speed = 32;
  // Comes after the place and heading are loaded, because it may replace them with the player's.
  // That is also why both are saved again below.
  place_by_mode(v);
  set_hidden(0, v.hidden);
  orient(v);
  worldmap_save_flying_vehicle_position(address_of(&v.position));
  saved().vehicle_heading = static_cast<u16>(v.heading);
  // These phases replace the one just chosen from the movement mode. None of them is in the Phase
  // list, so the update sends them to run_sequence; any other mode index keeps the phase.
  switch (word(worldmap_mode_index)) {
    case 2:
      v.phase = 36;
      break;
    case 3:
      v.phase = 40, v.route_index = 0;
      break;
    case 4:
      v.phase = 48, v.route_index = 0;
      break;
    case 5:
      v.phase = 52, v.route_index = 0;
      break;
  }
  return 1;
}

// Unlike the start, this keeps the record's phase, counts and place, and only restores what the
// objects show. On the ground the height is taken again from the terrain.
u32 worldmap_flying_vehicle_resume(u32 slot) {
  Vehicle& v = folded<Vehicle>(actor_record(static_cast<s32>(slot)));
  if (kind() == 0) return 3;
  set_hidden(0, v.hidden);
  const s32 mode = worldmap::party::movement_mode();
  if (mode == 6 || mode == 7) set_upper_hidden(0);
  if (mode == 4 || mode == 5) set_upper_hidden(1);
  if (worldmap::party::on_ground(mode)) stand_on_ground(v, mode);
  orient(v);
  return 1;
}

u32 worldmap_flying_vehicle_update(u32 slot) {
  Vehicle& v = folded<Vehicle>(actor_record(static_cast<s32>(slot)));
  u32 result = 1;
  // Boarding comes before the phases, so the last member's request and the first step of the climb
  // or settle fall in the same frame. Only a boarding that starts a flight changes the result, to
  // 2, for that one frame.
  if (v.request == kBoarded) board(v, result);
  switch (v.phase) {
    case 0:
    case kParked:
      parked(v);
      break;
    case kClimb:
      climb(v);
      break;
    case kSettle:
      settle(v);
      break;
    case kDescent:
      descend(v);
      break;
    case kRise:
      rise(v);
      break;
    case kFlying:
      fly(v);
      break;
    case kSurface:
      cruise_on_layer3(v);
      break;
    case kSurfaceAway:
      cruise_elsewhere(v);
      break;
    default:
      run_sequence(v);
      break;
  }
  end_of_frame(v);
  return result;
}

u32 worldmap_flying_vehicle_rotors_start(u32 slot) {
  Rotors& r = folded<Rotors>(actor_record(static_cast<s32>(slot)));
  worldmap_objects_link(0, 2);
  worldmap_objects_link(0, 3);
  r.phase = 0;
  r.angle[0] = 0;
  r.angle[1] = 64;
  const s32 mode = worldmap::party::movement_mode();
  // The party is already aboard in these modes, so the rotors begin at full speed with no spin-up.
  // Otherwise phase 0 clears both spins at the first update.
  if (mode >= 4 && mode <= 7) {
    r.phase = 3;
    r.spin[1] = 128;
    r.spin[0] = 128;
  }
  return 1;
}

u32 worldmap_flying_vehicle_rotors_resume() {
  worldmap_objects_link(0, 2);
  worldmap_objects_link(0, 3);
  return 1;
}

u32 worldmap_flying_vehicle_rotors_update(u32 slot) {
  Rotors& r = folded<Rotors>(actor_record(static_cast<s32>(slot)));
  // A request takes hold from the present spins, so a change of direction midway goes on smoothly.
  if (r.request == 9 || r.request == 10) {
    r.phase = r.request == 9 ? 1 : 2;
    r.request = 0;
  }
  switch (r.phase) {
    case 1:
      // The second rotor lags: the first passes 16 on the fifth frame, at 20, and only then does
      // the second gain its first 4. The first is full at frame 32, the second at frame 36, which
      // ends the spin-up. Phase 3 has no case below, so both spins hold at 128.
      r.spin[0] += 4;
      if (r.spin[0] > 16) {
        r.spin[1] += 4;
        if (r.spin[0] > 127) r.spin[0] = 128;
      }
      if (r.spin[1] > 127) {
        r.spin[1] = 128;
        if (r.spin[0] > 127) r.phase = 3;
      }
      break;
    case 2:
      // The same lag on the way down: the first falls 124, 120, 116, 112, 108, and at 108 the
      // second begins to slow. They stop at frames 32 and 36, and phase 0 waits for both.
      r.spin[0] -= 4;
      if (r.spin[0] <= 111) {
        r.spin[1] -= 4;
        if (r.spin[0] < 0) r.spin[0] = 0;
      }
      if (r.spin[1] < 0) r.spin[1] = 0;
      if (r.spin[0] == 0 && r.spin[1] == 0) r.phase = 0;
      break;
    case 0:
      r.spin[0] = r.spin[1] = 0;
      break;
  }
  // The two turn opposite ways. The cut to 16 bits below does no harm, as 65536 is a whole number
  // of 4096-unit turns.
  r.angle[0] += r.spin[0];
  r.angle[1] -= r.spin[1];
  for (s32 k = 0; k < 2; k++) {
    SceneObject* o = object_or_null(k + 2);
    if (o == nullptr) continue;
    SVECTOR a{0, static_cast<s16>(r.angle[k]), o->rotation.vz, 0};
    RotMatrix(address_of(&a), address_of(&o->matrix));
  }
  return 1;
}

}  // extern "C"
