// The flying vehicle's own sequences: the arrival under water that surfaces into the cruise,
// the two waypoint routes and the flight into the sea that fade out and leave for a field map,
// and the dive from a place on the surface.
#include "sound/sound.h"
#include "system/gpu.h"
#include "worldmap/effects.h"
#include "worldmap/flying_vehicle.h"
#include "worldmap/party.h"

namespace worldmap::flying {
namespace {

// Heights and vertical steps are 20.12 and y grows downward, so 0x30000 is 48 units down and a
// step of 8192 is 2 units. The X and Z places are whole units, which `point_at` shifts up.
constexpr s32 kUnderWater = 0x30000;
constexpr s32 kArrivalX = 18743, kArrivalZ = 8674;
constexpr s32 kDiveX = 19264, kDiveZ = 7168;
constexpr s32 kSurfaceDepth = 0x18000;
constexpr s32 kRiseStep = 8192, kDiveStep = 8192;
constexpr s32 kArrived = 3;
constexpr s32 kRouteTurn = 16;
constexpr s16 kFadeFrames = 64;
constexpr s32 kFadeRate = 2, kFadeStep = 4;
constexpr s32 kFadeToBlack = 13;
constexpr s32 kFollowCameraSlot = 9, kOrbitCameraSlot = 10, kFadeSlot = 0;
constexpr s32 kOrbitRise = 17;
constexpr s32 kSplash = 2, kWake = 1, kWaves = 4, kSeaSpray = 43, kSplashDown = 63;
constexpr s32 kGlideHeight = static_cast<s32>(0xFFF00000);
// In units this is just above -17 to just below 16. The glide starts at -256 and sinks one whole
// unit a frame, so the window holds its heights from -16 to 15, 32 frames.
constexpr s32 kSplashLow = -0x10FFF, kSplashHigh = 0xFFFF;
constexpr s16 kSeaHeading = 512;
constexpr s32 kSeaEffect = 56;
constexpr s16 kDone = 64;

// A route's waypoint table and where it leaves to.
struct Route {
  u32 table;
  s32 entries;
  s32 last;  // the route_index at which the fade starts
  s32 slow_turn;
  u16 map, entry;
};
// `last` is compared after `load_waypoint` has moved `route_index` on: with 4, the fade starts as
// entry 3 is loaded, not entry 4.
const Route kRoute3{worldmap_flying_vehicle_route_mode3, 5, 4, 15, 80, 1};
const Route kRoute4{worldmap_flying_vehicle_route_mode4, 8, 7, 16, 288, 6};
constexpr u16 kSeaMap = 496, kSeaEntry = 0;

// Takes x and z in whole units but y in 20.12. It overwrites the vehicle's heading at once with
// the one toward the target, so a caller that wants a gradual turn has to set the heading again
// afterwards.
void point_at(Vehicle& v, s32 x, s32 y, s32 z) {
  VECTOR target{x << 12, y, z << 12, 0};
  worldmap_get_heading_to(address_of(&v.position), address_of(&target), address_of(&v.direction),
                          address_of(&v.heading));
  v.target_x = x;
  v.target_z = z;
}

// The next waypoint. An index past the table (a route that outruns its fade and goes on) holds
// at the table's last entry rather than reading what lies beyond it.
void load_waypoint(Vehicle& v, const Route& r) {
  const s32 i = v.route_index;
  const s32 entry = i < 0 ? 0 : i >= r.entries ? r.entries - 1 : i;
  const SVECTOR& p = at<SVECTOR>(r.table + sizeof(SVECTOR) * static_cast<u32>(entry));
  point_at(v, p.vx, 0, p.vz);
  // Kept apart because `turn_route` rewrites `heading` every frame while it still needs the
  // heading to end at.
  v.exit_heading = v.heading;
  v.route_index = i < r.entries ? i + 1 : r.entries;
  // Entry 1 is the second waypoint, so the camera request goes out when the first leg is done.
  if (i == 1) worldmap_actor_request(kFollowCameraSlot, r.slow_turn);
}

// The screen fade turned toward black.
void fade_out() {
  worldmap_actor_request(kFadeSlot, kFadeToBlack);
  word(worldmap_screen_fade_rate) = kFadeRate;
  word(worldmap_screen_fade_step) = kFadeStep;
}

// The phase step takes a route from flying to fading, 41 to 42 or 49 to 50, so the caller must
// already have left its loading phase.
void start_fade_out(Vehicle& v) {
  v.counter = kFadeFrames;
  v.phase = static_cast<s16>(v.phase + 1);
  fade_out();
}

GameData& game() { return at<GameData>(mode::kGameData); }

// Clearing the running word ends the map's loop. The result is 0 here, where a random battle sets
// 1. `entry[0]` carries the camera's heading along to the next scene.
void leave_for(u16 map, u16 entry) {
  game().map = map;
  game().entry[2] = entry;
  word(worldmap_loop_running) = 0;
  word(worldmap_loop_result) = 0;
  word(worldmap_next_scene_chosen) = 1;
  game().entry[0] = static_cast<u16>(at<SVECTOR>(worldmap_camera_angle).vy);
}

// The counter taken down a frame; true once it has dropped below 0.
bool run_out(Vehicle& v) {
  v.counter = static_cast<s16>(v.counter - 1);
  return v.counter < 0;
}

// Counts the fade down and leaves when it runs out.
void count_down(Vehicle& v, u16 map, u16 entry) {
  if (run_out(v)) leave_for(map, entry);
}

// On arrival the phase drops from flying back to loading (41 to 40, 49 to 48), which makes the
// next frame load the following waypoint.
void step_route(Vehicle& v) {
  if (worldmap_actor_step_to_target(address_of(&v)) == kArrived)
    v.phase = static_cast<s16>(v.phase - 1);
}

// The body turns 16 a frame toward the waypoint, the short way round.
void turn_route(Vehicle& v) {
  const s32 before = worldmap::party::saved_return().vehicle_heading;
  s32 d = v.exit_heading - before;
  if (d > 2048) d -= 4096;
  if (d < -2048) d += 4096;
  if (d > kRouteTurn) v.heading = static_cast<s16>(before + kRouteTurn);
  if (d < -kRouteTurn) v.heading = static_cast<s16>(before - kRouteTurn);
  v.heading = static_cast<s16>(v.heading & 0xFFF);
}

void pose(s32 group, Vehicle& v) {
  start_effect_here(group, v);
  orient(v);
  follow(v);
}

void hide_all() {
  set_upper_hidden(1);
  set_hidden(0, 1);
}

// Runs hidden at a fixed depth to the arrival point, then rises to 24 units below the ground
// height found there. If that height is 0, the climb from 48 units takes 12 frames.
void arrival(Vehicle& v) {
  switch (v.phase) {
    case 36:
      v.position.vy = kUnderWater;
      v.phase = 37;
      point_at(v, kArrivalX, kUnderWater, kArrivalZ);
      follow(v);
      hide_all();
      orient(v);
      return;
    case 37: {
      const s32 r = worldmap_actor_step_to_target(address_of(&v));
      // Set again after each step, so the depth holds whatever the step did to y.
      v.position.vy = kUnderWater;
      follow(v);
      if (r != kArrived) return;
      v.phase = 38;
      v.goal_y = ground_height(v.position) + kSurfaceDepth;
      start_effect(kSplash, whole_units(v.position.vx, v.goal_y, v.position.vz), true, v);
      // Undoes only the second half of `hide_all`; the upper part stays hidden through the rise.
      set_hidden(0, 0);
      return;
    }
    case 38:
      v.position.vy -= kRiseStep;
      if (v.position.vy <= v.goal_y) {
        v.position.vy = v.goal_y;
        worldmap_effects_stop_emitters(kSplash);
        v.phase = kSurface;
      }
      follow(v);
      return;
  }
}

void route3(Vehicle& v) {
  if (v.phase == 40) {
    v.phase = 41;
    load_waypoint(v, kRoute3);
    if (v.route_index == kRoute3.last) start_fade_out(v);
    step_route(v);
    turn_route(v);
    pose(kWake, v);
    return;
  }
  // Phase 42 skips the step, so during the fade the vehicle holds its place and only turns.
  if (v.phase == 41) step_route(v);
  turn_route(v);
  pose(kWake, v);
  if (v.phase == 42) count_down(v, kRoute3.map, kRoute3.entry);
}

void route4_leg(Vehicle& v) {
  step_route(v);
  turn_route(v);
  // Must follow the step, to sample the wave at the new x and z, and precede `pose`, which places
  // the effect and the model from this height.
  v.position.vy = worldmap_terrain_get_wave_height(v.position.vx, v.position.vz) + kSurfaceDepth;
  pose(kWaves, v);
}

void route4(Vehicle& v) {
  // Read before the phase can change, so the frame that starts the fade does not count toward it.
  const bool fading = v.phase == 50;
  if (v.phase == 48) {
    v.phase = 49;
    load_waypoint(v, kRoute4);
    if (v.route_index == kRoute4.last) start_fade_out(v);
  }
  route4_leg(v);
  if (fading) count_down(v, kRoute4.map, kRoute4.entry);
}

void wrap(Vehicle& v) { worldmap_wrap_position(address_of(&v.position)); }

void glide(Vehicle& v) {
  const s32 y = v.position.vy;
  v.position.vx += v.direction.vx * 12;
  v.position.vz += v.direction.vz * 12;
  wrap(v);
  v.position.vy += 4096;
  if (y >= kSplashLow && y <= kSplashHigh) {
    start_effect_here(kSplashDown, v);
  } else {
    worldmap_effects_stop_emitters(kSplashDown);
  }
  follow(v);
}

void cruise_on(Vehicle& v, bool wrapped) {
  v.position.vx += v.direction.vx * 8;
  v.position.vz += v.direction.vz * 8;
  if (wrapped) wrap(v);
}

// The counters set the length of each part: 91 frames of glide in phase 53 and 181 in phase 54
// bring y from -256 to 16 units. Phase 55 sinks on for 121 frames, 56 cruises level for 91, and 57
// fades for 129 before leaving.
void into_the_sea(Vehicle& v) {
  switch (v.phase) {
    case 52:
      v.phase = 53;
      worldmap_actor_request(kOrbitCameraSlot, kOrbitRise);
      v.position.vy = kGlideHeight;
      v.heading = kSeaHeading;
      // The direction is set by hand because no target is used here; 512 of 4096 is an eighth of a
      // turn.
      v.direction.vx = gpu_get_sin(kSeaHeading);
      v.direction.vz = -gpu_get_cos(kSeaHeading);
      v.counter = 90;
      v.exit_heading = 0;
      orient(v);
      [[fallthrough]];
    case 53:
      if (run_out(v)) {
        v.counter = 180;
        v.phase = 54;
        worldmap_actor_request(kFollowCameraSlot, kOrbitRise);
      }
      glide(v);
      return;
    case 54:
      if (run_out(v)) {
        v.counter = 120;
        v.phase = 55;
        const u32 bank = at<u32>(field_audio::kSoundEffectBank);
        // The bank's id fills the upper half of the effect number: id 3 gives 0x30038. With no
        // bank loaded the id is taken as 0.
        const u32 id = bank != 0 ? folded<SoundBank>(bank).id : 0;
        sound_play_effect(static_cast<s32>(id << 16) + kSeaEffect);
      }
      glide(v);
      return;
    case 55:
      if (run_out(v)) {
        v.counter = 90;
        v.phase = 56;
        worldmap_effects_stop_emitters(kSeaSpray);
      }
      cruise_on(v, true);
      v.position.vy += 4096;
      // Tested again because `run_out` may have moved the phase to 56 above; starting the spray
      // then would undo the stop.
      if (v.phase == 55) {
        start_effect(kSeaSpray, whole_units(v.position.vx, 0, v.position.vz), true, v);
      } else {
        worldmap_effects_stop_emitters(kSeaSpray);
      }
      follow(v);
      return;
    case 56:
      if (run_out(v)) {
        v.counter = 128;
        v.phase = 57;
        fade_out();
      }
      cruise_on(v, false);
      follow(v);
      return;
    case 57:
      count_down(v, kSeaMap, kSeaEntry);
      cruise_on(v, false);
      follow(v);
      return;
  }
}

// `goal_y` must be set before phase 32, as it is both the depth to sink to and the height kept on
// the way to the dive's end.
void dive(Vehicle& v) {
  switch (v.phase) {
    case 32:
      v.position.vy += kDiveStep;
      if (v.position.vy >= v.goal_y) {
        v.position.vy = v.goal_y;
        worldmap_effects_stop_emitters(kSplash);
        hide_all();
        v.phase = 33;
        point_at(v, kDiveX, v.goal_y, kDiveZ);
      }
      follow(v);
      return;
    case 33:
      if (worldmap_actor_step_to_target(address_of(&v)) == kArrived) v.phase = 34;
      v.position.vy = v.goal_y;
      follow(v);
      return;
    case 34:
      // Phase 64 matches no sequence, so the exit is written once. Unlike `leave_for`, it sets no
      // map or entry.
      v.phase = kDone;
      word(worldmap_loop_running) = 0;
      word(worldmap_loop_result) = 0;
      return;
  }
}

}  // namespace

void run_sequence(Vehicle& v) {
  // A sequence moves on by writing `phase`; this copy keeps the choice on the value the frame
  // began with.
  const s16 p = v.phase;
  if (p >= 32 && p <= 34) {
    dive(v);
  } else if (p >= 36 && p <= 38) {
    arrival(v);
  } else if (p >= 40 && p <= 42) {
    route3(v);
  } else if (p >= 48 && p <= 50) {
    route4(v);
  } else if (p >= 52 && p <= 57) {
    into_the_sea(v);
  }
  // Phase 64 and any other: the end-of-frame work only.
}

}  // namespace worldmap::flying
