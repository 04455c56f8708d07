// The flying vehicle's free flight: turning with momentum and a banked view, the nose pitched
// by the d-pad, speed from the left face button (R2 reverses it), the move held between the
// terrain's clearance and the ceiling and tried against solid objects, the terrain and the
// actors' cylinders, and the ground effects near the terrain.
#include "runtime/adapters.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "worldmap/effects.h"
#include "worldmap/flying_vehicle.h"

namespace worldmap::flying {
namespace {

enum Button : u16 {
  kR2 = 0x0002,
  kL1 = 0x0004,
  kR1 = 0x0008,
  kTriangle = 0x0010,
  kCircle = 0x0020,
  kCross = 0x0040,
  kAccelerate = 0x0080,
  kUp = 0x1000,
  kRight = 0x2000,
  kDown = 0x4000,
  kLeft = 0x8000,
};
constexpr u16 kTurnButtons = kLeft | kRight | kL1 | kR1;

constexpr s32 kRollPerInput = 96;
constexpr s32 kTurnPerInput = 0x10000;
constexpr s32 kTurnEaseHeld = 4096, kTurnEaseReleased = 4608;
constexpr s32 kRollEaseReleased = 8;
constexpr s32 kPitchStep = 0x4000, kPitchReturn = 8192, kPitchLimit = 0x80000;
constexpr s32 kSpeedStep = 4096;
constexpr s32 kClearance = 0x20000, kLowestFloor = 0x20000, kCeiling = -0x280000;
constexpr s32 kEffectsRange = 0x5FFFF;
constexpr s32 kCylinderRadius = 64, kCylinderHeight = 32;
constexpr u8 kCylinderSolid = 2;
constexpr s32 kProbeEntries = 16;
constexpr s32 kGroundMode = 2;  // the party's ground vehicles: where a landing may set down
constexpr s32 kDustGroup = 60, kSprayGroup = 63;
constexpr s32 kSprayLayer = 2, kDustLayer = 3;

enum PitchState : s32 { kPitchReset = 0, kPitchLevel = 1, kPitchDown = 2, kPitchUp = 3 };

s32 held(u16 pad, u16 button) { return (pad & button) != 0 ? 1 : 0; }

// Moves `value` toward `target` by at most `step`, whichever side the target lies (unlike the
// scenes' step, whose sign the caller gives).
s32 approach(s32 value, s32 target, s32 step) {
  if (value < target) return target - value < step ? target : value + step;
  return value - target < step ? target : value - step;
}

void turn_and_roll(Vehicle& v, u16 pad) {
  if (v.flight_started == 0) {
    v.flight_started = 1;
    v.turn_rate = 0;
    v.heading_fine = static_cast<s32>(v.heading) << 12;
    return;
  }
  const bool turning = (pad & kTurnButtons) != 0;
  const s32 left = held(pad, kLeft), right = held(pad, kRight);
  const s32 l1 = held(pad, kL1), r1 = held(pad, kR1);
  s16& roll = at<SVECTOR>(worldmap_camera_angle).vz;
  const s32 target = kRollPerInput * (right - left) - kRollPerInput * l1 + kRollPerInput * r1;
  if (roll != target) {
    const s32 d = roll > target ? roll - target : target - roll;
    roll = static_cast<s16>(approach(roll, target, turning ? d >> 4 : kRollEaseReleased));
  }
  const s32 turn = (right + r1 - left - l1) * kTurnPerInput;
  if (v.turn_rate != turn)
    v.turn_rate = approach(v.turn_rate, turn, turning ? kTurnEaseHeld : kTurnEaseReleased);
}

void pitch(Vehicle& v, u16 pad) {
  switch (v.pitch_state) {
    case kPitchReset:
      v.pitch_state = kPitchLevel;
      v.pitch = 0;
      break;
    case kPitchLevel:
      if (v.pitch != 0) v.pitch = approach(v.pitch, 0, kPitchReturn);
      if ((pad & kDown) != 0) v.pitch_state = kPitchDown;
      if ((pad & kUp) != 0) v.pitch_state = kPitchUp;
      break;
    case kPitchDown:
      if ((pad & kDown) == 0) {
        v.pitch_state = kPitchLevel;
      } else {
        v.pitch = v.pitch - kPitchStep < -kPitchLimit ? -kPitchLimit : v.pitch - kPitchStep;
      }
      break;
    case kPitchUp:
      if ((pad & kUp) == 0) {
        v.pitch_state = kPitchLevel;
      } else {
        v.pitch = v.pitch + kPitchStep > kPitchLimit ? kPitchLimit : v.pitch + kPitchStep;
      }
      break;
  }
}

void accelerate(Vehicle& v, u16 pad) {
  const s32 top = static_cast<s32>(v.speed) * kSpeedStep;
  if ((pad & kAccelerate) != 0) {
    v.velocity += (pad & kR2) != 0 ? -kSpeedStep : kSpeedStep;
    if (v.velocity > top) v.velocity = top;
    if (v.velocity < -top) v.velocity = -top;
  } else if (v.velocity != 0) {
    v.velocity = approach(v.velocity, 0, kSpeedStep);
  }
}

void aim(Vehicle& v) {
  const s32 heading = at<SVECTOR>(worldmap_camera_angle).vy;
  VECTOR d{gpu_get_sin(heading), gpu_get_sin(v.pitch >> 12), -gpu_get_cos(heading), 0};
  VectorNormal(address_of(&d), address_of(&v.direction));
}

enum class Buttons { kGoOn, kFrameOver };

Buttons pressed_buttons(Vehicle& v) {
  const u16 pressed = at<u16>(worldmap_pad_port0_pressed);
  if ((pressed & kCircle) != 0 && at<s16>(worldmap_path_name_id) != -1) {
    word(worldmap_loop_running) = 0;
    word(worldmap_loop_result) = 0;
    return Buttons::kFrameOver;
  }
  if ((pressed & kCross) != 0 && v.velocity == 0 && at<SVECTOR>(worldmap_camera_angle).vz == 0) {
    const s32 layer = worldmap_terrain_get_layer(address_of(&v.position));
    if (worldmap_terrain_can_mode_enter_layer(kGroundMode, layer) != 0) start_flight_landing(v);
    return Buttons::kFrameOver;
  }
  if ((pressed & kTriangle) != 0 && at<s16>(worldmap_destination_name_id) == -1 &&
      at<s16>(worldmap_path_name_id) == -1)
    word(worldmap_menu_requested) = 1;
  return Buttons::kGoOn;
}

// The move of this frame: `velocity` along `direction`, wrapped into the world. Products are
// taken wide so that an outsized speed cannot overflow them.
VECTOR candidate(const Vehicle& v) {
  const auto along = [&](s32 p, s32 d) {
    return p + static_cast<s32>((static_cast<long long>(v.velocity) * d) >> 12);
  };
  VECTOR n{along(v.position.vx, v.direction.vx), along(v.position.vy, v.direction.vy),
           along(v.position.vz, v.direction.vz), v.position.pad};
  VECTOR& probe = at<VECTOR>(kMeshProbePoint);
  probe = n;
  worldmap_wrap_position(kMeshProbePoint);
  return probe;
}

// Between the terrain's clearance (never below the lowest floor) and the ceiling; over terrain
// higher than the ceiling allows, the clearance wins.
s32 held_altitude(s32 y, s32 terrain) {
  const s32 g = terrain - kClearance;
  const s32 floor = g < kLowestFloor ? g : kLowestFloor;
  if (g < kCeiling) return floor;
  if (y > floor) y = floor;
  if (g > kCeiling && y < kCeiling) y = kCeiling;
  return y;
}

s16& probe_hit(s32 n) { return at<s16>(worldmap_mesh_probe_hits + 2 * static_cast<u32>(n)); }

// Whether the candidate crossed a face plane of a solid object; faces it did not cross are
// struck from the probe's list.
bool crosses_solid() {
  s16 object = 0;
  s32 k =
      static_cast<s32>(qel_adapt_worldmap_objects_probe_solid_i32_i32i32(address_of(&object), 0));
  if (k <= 0) return false;
  if (k > kProbeEntries) k = kProbeEntries;
  bool left = false;
  for (s32 i = 0; i + 1 < k; i += 2) {
    qel_loop_poll();
    if (worldmap_mesh_is_face_plane_crossed(object, probe_hit(i)) == 0) {
      probe_hit(i) = -1;
    } else {
      left = true;
    }
  }
  return left;
}

void stop(Vehicle& v) {
  v.velocity = 0;
  v.direction.vx = 0;
  v.direction.vz = 0;
}

void move(Vehicle& v) {
  VECTOR n = candidate(v);
  n.vy = held_altitude(n.vy, worldmap_terrain_get_height(n.vx, n.vz));
  at<VECTOR>(kMeshProbePoint).vy = n.vy;
  if (crosses_solid()) {
    stop(v);
    return;
  }
  const s32 free = worldmap_terrain_probe_slide(address_of(&v.position), address_of(&v.direction),
                                                address_of(&n), v.velocity,
                                                static_cast<s16>(word(worldmap_movement_mode)));
  if (free == 0) {
    stop(v);
    return;
  }
  worldmap_find_cylinder_hit(address_of(&n), kCylinderRadius, kCylinderHeight);
  if (at<u8>(worldmap_cylinder_hit) == kCylinderSolid) {
    v.velocity = 0;
    return;
  }
  v.position = n;
}

void ground_effects(const Vehicle& v) {
  const s32 gap = ground_height(v.position) - v.position.vy;
  const s32 layer = worldmap_terrain_get_layer(address_of(&v.position));
  const bool near = (gap < 0 ? -gap : gap) <= kEffectsRange && v.velocity != 0;
  if (near && layer == kSprayLayer) {
    start_effect_here(kSprayGroup, v);
    worldmap_effects_stop_emitters(kDustGroup);
  } else if (near && layer == kDustLayer) {
    start_effect_here(kDustGroup, v);
    worldmap_effects_stop_emitters(kSprayGroup);
  } else {
    worldmap_effects_stop_emitters(kDustGroup);
    worldmap_effects_stop_emitters(kSprayGroup);
  }
}

}  // namespace

void fly(Vehicle& v) {
  const u16 pad = at<u16>(worldmap_pad_port0_held);
  turn_and_roll(v, pad);
  v.heading_fine += v.turn_rate;
  v.heading = static_cast<s16>((v.heading_fine >> 12) & 0xFFF);
  at<SVECTOR>(worldmap_camera_angle).vy = v.heading;
  pitch(v, pad);
  accelerate(v, pad);
  aim(v);
  if (pressed_buttons(v) == Buttons::kFrameOver) return;
  move(v);
  follow(v);
  worldmap_path_select_region(address_of(&v.position), 2);
  worldmap_select_actor_path_region();
  orient(v);
  ground_effects(v);
  v.direction = VECTOR{};
  at<s16>(worldmap_actor_cylinder_count) = 0;
}

}  // namespace worldmap::flying
