// Scene 18: a lift of two objects shows and rises slowly while emitter groups start round it in
// four stages; the camera cuts between six set-ups, drifting in two. The slot script orders it.
#include "dispatch/routines.h"
#include "worldmap/effects.h"
#include "worldmap/scenes/scenes.h"
#include "worldmap/scenes/scenes_15_17_18.h"

namespace {

using namespace worldmap;
using namespace worldmap::scenes;

constexpr s32 kUnset = 0x7FFFFFFF;  // an axis a set-up leaves alone

struct SetUp {
  s32 pitch, yaw, distance;
  s32 x, y, z;  // target axes, kUnset where untouched
};

constexpr s16 kSetUpCount = 6;
constexpr SetUp kSetUps[kSetUpCount] = {
    {-32, 1024, 0x960000, kUnset, kUnset, kUnset},
    {64, 416, 0x180000, kUnset, -0xA0000, kUnset},
    {-672, 1696, 0x120000, 0x1700000, kUnset, kUnset},
    {-16, 2640, 0x180000, 0x1800000, -0x80000, 0x1900000},
    {-256, 1648, 0x260000, kUnset, -0x110000, 0x1A80000},
    {-128, 2672, 0x620000, kUnset, -0x120000, 0x1980000},
};

void set_axis(s32 VECTOR::*axis, s32 value, WorldmapActor& a) {
  if (value == kUnset) return;
  camera_target().*axis = value;
  follow_target().*axis = value;
  a.position.*axis = value;
}

void move_origin(s32 code) {
  VECTOR& o = origin();
  switch (code) {
    case 3:
      // By the new target's distance from the fixed point, not by the target's change.
      o.vx = o.vx - at<VECTOR>(worldmap_player_position).vx + 0x1700000;
      return;
    case 4:
      o.vx += 256;
      o.vz -= 256;
      return;
    case 5:
      o.vz += 384;
      return;
    case 6:
      o.vz -= 256;
      return;
    default:
      return;
  }
}

// Set-up `code` taken: its phase, the cut, the axes it sets, the fixed point moved.
void cut_and_move_origin(u32 slot, s16 code) {
  WorldmapActor& a = slot_actor(slot);
  a.phase = code;
  const SetUp& s = kSetUps[code - 1];
  cut_camera(slot, s.distance, s.pitch, s.yaw);
  set_axis(&VECTOR::vx, s.x, a);
  set_axis(&VECTOR::vy, s.y, a);
  set_axis(&VECTOR::vz, s.z, a);
  move_origin(code);
}

// Set-ups 1 and 5 drift.
constexpr CameraDrift kDrifts[] = {
    {1, kWantedPitch, -0x400000, -0x8000},
    {1, kWantedYaw, 0, -0x8000},
    {1, kWantedDistance, 0x380000, -0xD000},
    {5, kWantedPitch, 0x200000, 0x2000},
};

// The lift: objects 8 and 7, rising a quarter unit a frame to -384 units.
constexpr s32 kLiftA = 8, kLiftB = 7;
constexpr s32 kTop = -0x180000, kRise = -1024;

void place_lift(const VECTOR& p) {
  place_object(kLiftA, p);
  place_object(kLiftB, p);
}

// Each stage's emitter groups.
constexpr s32 kStage1[] = {3, 5, 6, 7, 10}, kStage2[] = {7, 8, 9},
              kStage3[] = {5, 6, 7, 10, 11, 12};
constexpr s32 kStage4[] = {13}, kStage4Ground[] = {14};

template <u32 N>
void stop_groups(const s32 (&groups)[N]) {
  for (s32 g : groups) worldmap_effects_stop_emitters(g);
}

template <u32 N>
void start_groups(const s32 (&groups)[N], SVECTOR& at_lift) {
  for (s32 g : groups) worldmap_effects_start_emitters(g, address_of(&at_lift), 0);
}

void take_lift_request(WorldmapActor& a) {
  switch (a.request) {
    case 1:
      hide_object(kLiftA, 0);
      hide_object(kLiftB, 0);
      break;
    case 2:
      stop_groups(kStage1);
      break;
    case 3:
      stop_groups(kStage2);
      break;
    case 4:
      stop_groups(kStage3);
      break;
    default:
      return;
  }
  a.phase = a.request;
  a.request = 0;
}

void rise_and_emit(WorldmapActor& a) {
  if (a.phase < 1 || a.phase > 4) return;
  a.position.vy = worldmap_step_value_toward(a.position.vy, kTop, kRise);
  SVECTOR p = whole_units_short(a.position);
  switch (a.phase) {
    case 1:
      start_groups(kStage1, p);
      return;
    case 2:
      start_groups(kStage2, p);
      return;
    case 3:
      start_groups(kStage3, p);
      return;
    default: {
      start_groups(kStage4, p);
      SVECTOR ground{p.vx, 0, p.vz, 0};
      start_groups(kStage4Ground, ground);
      return;
    }
  }
}

}  // namespace

extern "C" {

u32 worldmap_scene18_script_start(u32 slot) {
  slot_actor(slot).script = worldmap_scene18_script;
  return kActorUpdating;
}

u32 worldmap_scene18_camera_start(u32 slot) {
  start_cutting_camera(slot, 0x960000, -32, 1024);
  return kActorUpdating;
}

u32 worldmap_scene18_camera_update(u32 slot) {
  if (const s16 code = take_set_up_request(slot, kSetUpCount)) cut_and_move_origin(slot, code);
  place_orbit_unless_fixed_view();
  drift_camera(slot, kDrifts);
  ease_camera(slot);
  shake_view(slot_word(slot, kShakeSize));
  return kActorUpdating;
}

u32 worldmap_scene18_lift_start(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  a.position = {0x1800000, 0x80000, 0x1A00000, a.position.pad};
  a.phase = 0;
  hide_object(kLiftA, 1);
  hide_object(kLiftB, 1);
  place_lift(a.position);
  return kActorUpdating;
}

u32 worldmap_scene18_lift_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  take_lift_request(a);
  rise_and_emit(a);
  place_lift(a.position);
  return kActorUpdating;
}

}  // extern "C"
