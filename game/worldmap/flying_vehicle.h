// The flying vehicle's slot (7) and its rotors' slot (8) as their routines read them, and the
// two landing starts that the flight and the surface cruise call.
//
// The files:
// - The flying vehicle (`flying_vehicle.cc`, its slot's words and the landing starts in
//   `flying_vehicle.h`): its saved place in the game data (16 bits a coordinate), its start and
//   resume by vehicle kind, movement mode and world-map mode (no vehicle: the slot idles and
//   neither its place nor its objects are touched), its bodies turned with the camera's roll, and
//   its frame: the boarding that counts the party in, parked with its cylinder, the climb that
//   waits for the camera's turn, the settle into the surface, the two landings (refused without a
//   heading the party can leave by) with their touch-downs, the place saved every frame and a
//   footprint in the air; its rotors' actor, spun up and down on its requests. Its free flight
//   (`flight.cc`): turning with momentum under a banked view, the nose pitched by the d-pad, speed
//   from the left face button (R2 reverses it), Circle, Cross and Triangle in that order, the move
//   held between the terrain's clearance and the ceiling and refused by a solid object's face, the
//   terrain probe or a solid cylinder, the ground effects near the terrain; the move's products
//   taken wide. Its surface cruise (`surface_cruise.cc`): steered relative to the camera (opposing
//   d-pad bits keep the heading), the body turning 128 a frame, the walking move tried once more
//   along its slide, on layer 3 under the terrain with its wake and elsewhere on the waves, where
//   encounters count only in frames that moved. Its own sequences (`flight_routes.cc`): the arrival
//   under water, the two waypoint routes, the flight into the sea and the dive, ending in a fade
//   and a field map, in the cruise or at the place.
#pragma once

#include "worldmap/worldmap.h"

namespace worldmap::flying {

constexpr s32 kSlot = 7;
constexpr s32 kRotorSlot = 8;

// Slot 7 past the common header (offsets checked below).
struct Vehicle {
  s16 state, wait, request, request_arg;
  u8 own8[16];
  u32 start, update;
  s16 phase, counter;
  s16 hidden, own38;
  VECTOR position;     // 20.12
  VECTOR direction;    // 4096 = 1.0
  s16 heading, speed;  // speed: whole units a frame
  u32 own76;
  s32 target_x, target_z;
  s32 heading_fine, turn_rate;  // 20.12 angle units
  s32 velocity;                 // 20.12 world units a frame
  s32 flight_started;
  s32 goal_y;  // 20.12
  s32 pitch_state, pitch;
  s32 boarded_count;
  s32 exit_heading;
  s32 route_index;  // on a flight landing: 1 while the touch-down effect waits
};
static_assert(sizeof(Vehicle) == sizeof(WorldmapActor));
static_assert(__builtin_offsetof(Vehicle, heading) == 72);
static_assert(__builtin_offsetof(Vehicle, target_x) == 80);
static_assert(__builtin_offsetof(Vehicle, heading_fine) == 88);
static_assert(__builtin_offsetof(Vehicle, velocity) == 96);
static_assert(__builtin_offsetof(Vehicle, goal_y) == 104);
static_assert(__builtin_offsetof(Vehicle, boarded_count) == 116);
static_assert(__builtin_offsetof(Vehicle, exit_heading) == 120);
static_assert(__builtin_offsetof(Vehicle, route_index) == 124);

// Slot 8: the two rotors' angles and spins.
struct Rotors {
  s16 state, wait, request, request_arg;
  u8 own8[16];
  u32 start, update;
  s16 phase, counter;
  u8 own36[44];
  s32 angle[2];
  s32 spin[2];  // 0 to 128 a frame
  u8 own96[32];
};
static_assert(sizeof(Rotors) == sizeof(WorldmapActor));
static_assert(__builtin_offsetof(Rotors, angle) == 80);
static_assert(__builtin_offsetof(Rotors, spin) == 88);

// The phases.
enum Phase : s16 {
  kParked = 1,
  kFlying = 2,
  kSurface = 3,
  kSurfaceAway = 4,
  kClimb = 8,
  kSettle = 12,
  kDescent = 16,
  kRise = 20,
};

inline Vehicle& vehicle() { return folded<Vehicle>(actor_record(kSlot)); }

// A landing from flight or from the surface: refused (false, nothing changed) when no heading
// lets the party step out.
bool start_flight_landing(Vehicle& v);
bool start_surface_landing(Vehicle& v);

// What the phases share (flying_vehicle.cc): the terrain height under a point, a place in whole
// units, the bodies' angles and their orientation, the camera's follow, the path state cleared,
// the bodies shown or hidden, and an emitter group started at a place (with the angles or none).
s32 ground_height(const VECTOR& p);
SVECTOR whole_units(s32 x, s32 y, s32 z);
SVECTOR angles(const Vehicle& v);
void orient(const Vehicle& v);
void set_hidden(s32 i, s16 hidden);
void set_upper_hidden(s16 hidden);
void follow(const Vehicle& v);
void follow_height(const Vehicle& v);
void clear_path();
void start_effect(s32 group, const SVECTOR& place, bool with_angles, const Vehicle& v);
// Started at the vehicle's place with its angles.
inline void start_effect_here(s32 group, const Vehicle& v) {
  start_effect(group, whole_units(v.position.vx, v.position.vy, v.position.vz), true, v);
}

// One frame of free flight (flight.cc) and of the surface cruise on layer 3 and elsewhere
// (surface_cruise.cc); each returns before the end-of-frame work its caller does.
void fly(Vehicle& v);
void cruise_on_layer3(Vehicle& v);
void cruise_elsewhere(Vehicle& v);
// One frame of the scripted sequences (flight_routes.cc): the dive, the arrival under water,
// the two waypoint routes and the flight into the sea.
void run_sequence(Vehicle& v);

}  // namespace worldmap::flying
