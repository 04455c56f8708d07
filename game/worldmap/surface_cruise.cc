// The flying vehicle on the surface: steered by the d-pad relative to the camera, its body
// turning at most 128 a frame while it already travels the pressed way; on layer 3 just under
// the terrain with its wake, elsewhere riding the waves, where the random encounters count.
#include "system/gpu.h"
#include "worldmap/effects.h"
#include "worldmap/flying_vehicle.h"
#include "worldmap/party.h"

namespace worldmap::flying {
namespace {

constexpr u16 kTriangle = 0x0010, kCircle = 0x0020, kCross = 0x0040;
constexpr s32 kTurnLimit = 128;
constexpr s32 kDepth = 0x18000;
constexpr s32 kCylinderRadius = 64, kCylinderHeight = 32;
constexpr u8 kCylinderSolid = 2;
constexpr s32 kWaterLayer = 3;
constexpr s32 kWakeGroup = 1, kDiveSplash = 2, kLeaveGroup = 3, kWaveGroup = 4;
constexpr s16 kLeaveFrames = 40;
constexpr s16 kDive = 32;
constexpr s32 kDiveDepth = 0x30000;
constexpr s16 kDiveKind = 2;

enum class Steer { kNone = 0, kPlace = 1, kLand = 4 };

// The heading a d-pad word gives relative to the camera's; opposing bits keep the old one.
Steer steer(Vehicle& v) {
  const s32 k = at<u16>(worldmap_pad_port0_held) >> 12;
  const s32 y = at<SVECTOR>(worldmap_camera_angle).vy;
  switch (k) {
    case 1:
      v.heading = static_cast<s16>(y);
      break;
    case 3:
      v.heading = static_cast<s16>((y + 0x200) & 0xFFF);
      break;
    case 2:
      v.heading = static_cast<s16>((y + 0x400) & 0xFFF);
      break;
    case 6:
      v.heading = static_cast<s16>((y + 0x600) & 0xFFF);
      break;
    case 4:
      v.heading = static_cast<s16>((y & 0xFFF) ^ 0x800);
      break;
    case 12:
      v.heading = static_cast<s16>((y + 0xA00) & 0xFFF);
      break;
    case 8:
      v.heading = static_cast<s16>((y + 0xC00) & 0xFFF);
      break;
    case 9:
      v.heading = static_cast<s16>((y + 0xE00) & 0xFFF);
      break;
  }
  if (k > 0) {
    v.direction.vx = gpu_get_sin(v.heading);
    v.direction.vz = -gpu_get_cos(v.heading);
  }
  const u16 pressed = at<u16>(worldmap_pad_port0_pressed);
  if ((pressed & kCircle) != 0 && at<s16>(worldmap_path_name_id) != -1) return Steer::kPlace;
  if ((pressed & kCross) != 0) return Steer::kLand;
  if ((pressed & kTriangle) != 0 && at<s16>(worldmap_destination_name_id) == -1 &&
      at<s16>(worldmap_path_name_id) == -1)
    word(worldmap_menu_requested) = 1;
  return Steer::kNone;
}

// The body turns at most 128 a frame toward the steered heading, the short way round.
void limit_turn(Vehicle& v) {
  const s32 before = worldmap::party::saved_return().vehicle_heading;
  s32 d = v.heading - before;
  if (d > 2048) d -= 4096;
  if (d < -2048) d += 4096;
  if (d > kTurnLimit) v.heading = static_cast<s16>(before + kTurnLimit);
  if (d < -kTurnLimit) v.heading = static_cast<s16>(before - kTurnLimit);
  v.heading = static_cast<s16>(v.heading & 0xFFF);
}

// A place with a path region of kind 2 is dived into; any other ends the visit toward it.
void place_action(Vehicle& v) {
  const u32 region = cell(worldmap_current_path);
  if (region != 0 && region != 0xFFFFFFFF && folded<PathRegion>(region).kind == kDiveKind) {
    v.phase = kDive;
    v.goal_y = kDiveDepth;
    start_effect_here(kDiveSplash, v);
    return;
  }
  word(worldmap_loop_running) = 0;
  word(worldmap_loop_result) = 0;
}

// The walking move along `direction`, once more along the slide when blocked: 1 with the free
// place in `out`, 0 when blocked twice (the direction then cleared across the ground).
s32 walk(Vehicle& v, VECTOR& out) {
  const s32 distance = static_cast<s32>(v.speed) * 4096;
  const s32 mode = word(worldmap_movement_mode);
  s32 r = worldmap_move_walking(address_of(&v.position), address_of(&v.direction), address_of(&out),
                                distance, mode);
  if (r == 0) {
    v.direction = out;
    r = worldmap_move_walking(address_of(&v.position), address_of(&v.direction), address_of(&out),
                              distance, mode);
  }
  if (r == 0) {
    v.direction.vx = 0;
    v.direction.vz = 0;
  }
  return r;
}

bool cylinder_blocks(VECTOR& out) {
  worldmap_find_cylinder_hit(address_of(&out), kCylinderRadius, kCylinderHeight);
  return at<u8>(worldmap_cylinder_hit) == kCylinderSolid;
}

bool moving(const Vehicle& v) { return v.direction.vx != 0 || v.direction.vz != 0; }

s32 wave_depth(s32 x, s32 z) { return worldmap_terrain_get_wave_height(x, z) + kDepth; }

}  // namespace

void cruise_on_layer3(Vehicle& v) {
  const Steer s = steer(v);
  if (s == Steer::kPlace) {
    place_action(v);
    return;
  }
  if (s == Steer::kLand) {
    start_surface_landing(v);
    return;
  }
  limit_turn(v);
  VECTOR out{};
  if (walk(v, out) == 1) {
    out.vy = worldmap_terrain_get_height(out.vx, out.vz) + kDepth;
    if (cylinder_blocks(out)) {
      v.velocity = 0;
    } else {
      v.position = out;
    }
  }
  follow(v);
  worldmap_path_select_region(address_of(&v.position), 2);
  orient(v);
  if (moving(v)) {
    start_effect_here(kWakeGroup, v);
  } else {
    worldmap_effects_stop_emitters(kWakeGroup);
  }
  v.direction = VECTOR{};
  if (worldmap_terrain_get_layer(address_of(&v.position)) != kWaterLayer) {
    worldmap_effects_stop_emitters(kWakeGroup);
    start_effect_here(kLeaveGroup, v);
    v.phase = kSurfaceAway;
    v.counter = kLeaveFrames;
  }
}

void cruise_elsewhere(Vehicle& v) {
  if (steer(v) == Steer::kPlace) {
    place_action(v);
    return;
  }
  limit_turn(v);
  VECTOR out{};
  const s32 r = walk(v, out);
  if (r == 0) {
    v.position.vy = wave_depth(v.position.vx, v.position.vz);
  } else if (r == 1) {
    out.vy = wave_depth(out.vx, out.vz);
    if (cylinder_blocks(out)) {
      v.position.vy = wave_depth(v.position.vx, v.position.vz);
      v.velocity = 0;
    } else {
      v.position = out;
      if (moving(v)) worldmap_encounter_update_timers();
    }
  }
  follow(v);
  worldmap_path_select_region(address_of(&v.position), 2);
  worldmap_select_actor_path_region();
  orient(v);
  const s16 before = v.counter;
  v.counter = static_cast<s16>(v.counter - 1);
  if (before >= 2) {
    start_effect_here(kLeaveGroup, v);
  } else {
    v.counter = 0;
    worldmap_effects_stop_emitters(kLeaveGroup);
  }
  if (moving(v)) {
    start_effect_here(kWaveGroup, v);
  } else {
    worldmap_effects_stop_emitters(kWaveGroup);
    v.counter = 0;
  }
  v.direction = VECTOR{};
  const u32 probe = r == 1 ? address_of(&out) : address_of(&v.position);
  if (worldmap_terrain_get_layer(probe) == kWaterLayer) {
    worldmap_effects_stop_emitters(kLeaveGroup);
    worldmap_effects_stop_emitters(kWaveGroup);
    v.phase = kSurface;
  }
  at<s16>(worldmap_actor_cylinder_count) = 0;
}

}  // namespace worldmap::flying
