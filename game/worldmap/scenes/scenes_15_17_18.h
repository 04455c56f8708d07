// Scenes 15, 17 and 18: their actors, and what their cameras share (a slot's own words by
// offset, the view's vertical shake).
#pragma once

#include "runtime/runtime.h"
#include "system/clib.h"
#include "worldmap/scenes/scenes.h"
#include "worldmap/worldmap.h"

extern "C" {

// Scene 15: director, camera, flying vehicle, five flames and the growing objects 9 and 10.
u32 worldmap_scene15_director_start(u32 slot);
u32 worldmap_scene15_director_update(u32 slot);
u32 worldmap_scene15_camera_start(u32 slot);
u32 worldmap_scene15_camera_update(u32 slot);
u32 worldmap_scene15_flying_vehicle_start(u32 slot);
u32 worldmap_scene15_flying_vehicle_update(u32 slot);
u32 worldmap_scene15_flame_start(u32 slot);
u32 worldmap_scene15_flame_update(u32 slot);
u32 worldmap_scene15_grow_objects_9_10_start(u32 slot);
u32 worldmap_scene15_grow_objects_9_10_update(u32 slot);

// Scene 17: the script's start, the camera, the five pulse actors and the terrain reload.
u32 worldmap_scene17_script_start(u32 slot);
u32 worldmap_scene17_camera_start(u32 slot);
u32 worldmap_scene17_camera_update(u32 slot);
u32 worldmap_scene17_pulse_start(u32 slot);
u32 worldmap_scene17_pulse_update(u32 slot);
u32 worldmap_scene17_terrain_reload_update(u32 slot);

// Scene 18: the script's start, the camera and the lift.
u32 worldmap_scene18_script_start(u32 slot);
u32 worldmap_scene18_camera_start(u32 slot);
u32 worldmap_scene18_camera_update(u32 slot);
u32 worldmap_scene18_lift_start(u32 slot);
u32 worldmap_scene18_lift_update(u32 slot);

}  // extern "C"

namespace worldmap::scenes {

// The scene cameras' own words: shown angles at +56, wanted angles at +80, wanted distance at
// +92 and the shake size at +124 (20.12).
constexpr u32 kShownPitch = 56, kShownYaw = 60, kShownRoll = 64;
constexpr u32 kWantedPitch = 80, kWantedYaw = 84, kWantedRoll = 88, kWantedDistance = 92;
constexpr u32 kShakeSize = 124;
constexpr s32 kNoShake = 4096;

inline u32 slot_record(u32 slot) { return worldmap::actor_record(static_cast<s32>(slot)); }
inline WorldmapActor& slot_actor(u32 slot) { return worldmap::actor_at(slot_record(slot)); }
inline s32& slot_word(u32 slot, u32 offset) { return folded<s32>(slot_record(slot) + offset); }

inline VECTOR& camera_target() { return at<Camera>(worldmap_camera).target; }
inline VECTOR& follow_target() { return at<Camera>(worldmap_camera_follow_target).target; }
inline SVECTOR& camera_angle() { return at<SVECTOR>(worldmap_camera_angle); }

// A random whole offset of the shake's width, centred on 0, on the view's eye and look-at y.
// A size of 4096 gives a width of one, so the offset is 0 (the random draw still happens).
inline void shake_view(s32 size) {
  const s32 width = size >> 12;
  const s32 offset =
      qel_mips_rem(libc_rand(), width) - static_cast<s32>(static_cast<u32>(size) / 8192u);
  ViewSetup& v = at<ViewSetup>(worldmap_view_setup);
  v.eye.vy = static_cast<s16>(v.eye.vy + offset);
  v.at.vy = static_cast<s16>(v.at.vy + offset);
}

// A cut: angles and distance set at once, wanted and shown alike, so nothing eases.
inline void cut_camera(u32 slot, s32 distance, s32 pitch, s32 yaw) {
  slot_word(slot, kWantedDistance) = distance;
  word(worldmap_camera_distance) = distance;
  SVECTOR& angle = camera_angle();
  angle.vx = static_cast<s16>(pitch);
  angle.vy = static_cast<s16>(yaw);
  angle.vz = 0;
  slot_word(slot, kWantedPitch) = slot_word(slot, kShownPitch) = pitch * 4096;
  slot_word(slot, kWantedYaw) = slot_word(slot, kShownYaw) = yaw * 4096;
  slot_word(slot, kWantedRoll) = slot_word(slot, kShownRoll) = 0;
}

// The camera's target and its follow target on the player.
inline void target_player() {
  const VECTOR& p = at<VECTOR>(worldmap_player_position);
  camera_target() = {p.vx, p.vy, p.vz, camera_target().pad};
  follow_target() = {p.vx, p.vy, p.vz, follow_target().pad};
}

// The start of a camera that cuts between set-ups (scenes 17 and 18): no shake, the camera, its
// follow target and the camera actor on the player, no set-up or request yet, the first cut, and
// the view centred at 120 round the orbit.
inline void start_cutting_camera(u32 slot, s32 distance, s32 pitch, s32 yaw) {
  WorldmapActor& a = slot_actor(slot);
  slot_word(slot, kShakeSize) = kNoShake;
  target_player();
  const VECTOR& p = at<VECTOR>(worldmap_player_position);
  a.position = {p.vx, p.vy, p.vz, a.position.pad};
  a.phase = 0;
  a.request = 0;
  cut_camera(slot, distance, pitch, yaw);
  word(worldmap_view_center_y) = 120;
  word(worldmap_view_kind) = 0;
}

// The camera actor's request for one of its first `count` set-ups, taken (cleared) when it names
// one; 0 when there is none to take (a code past the set-ups stays in the request).
inline s16 take_set_up_request(u32 slot, s16 count) {
  WorldmapActor& a = slot_actor(slot);
  const s16 code = a.request;
  if (code < 1 || code > count) return 0;
  a.request = 0;
  return code;
}

// A set-up's drift: while the camera actor's phase is `set_up`, the camera word at `offset` steps
// toward `target` by `step` a frame.
struct CameraDrift {
  s16 set_up;
  u32 offset;
  s32 target, step;
};
template <u32 N>
void drift_camera(u32 slot, const CameraDrift (&drifts)[N]) {
  const s16 set_up = slot_actor(slot).phase;
  for (const CameraDrift& d : drifts) {
    if (d.set_up != set_up) continue;
    s32& value = slot_word(slot, d.offset);
    value = worldmap_step_value_toward(value, d.target, d.step);
  }
}

inline void ease_camera(u32 slot) {
  const u32 record = slot_record(slot);
  worldmap_camera_ease_angle(record);
  worldmap_camera_ease_distance(record);
  worldmap_camera_ease_position(record);
}

inline void place_orbit_unless_fixed_view() {
  if (word(worldmap_view_kind) == 0) {
    worldmap_camera_place_orbit(word(worldmap_camera_distance), worldmap_camera_angle);
  }
}

inline VECTOR whole_units(const VECTOR& p) { return {p.vx >> 12, p.vy >> 12, p.vz >> 12, 0}; }
inline SVECTOR whole_units_short(const VECTOR& p) {
  return {static_cast<s16>(p.vx >> 12), static_cast<s16>(p.vy >> 12), static_cast<s16>(p.vz >> 12),
          0};
}

inline void place_object(s32 object, const VECTOR& p) {
  if (SceneObject* o = worldmap::object_or_null(object)) {
    o->x = p.vx >> 12;
    o->y = p.vy >> 12;
    o->z = p.vz >> 12;
  }
}

inline void hide_object(s32 object, s16 hidden) {
  if (SceneObject* o = worldmap::object_or_null(object)) o->hidden = hidden;
}

// An object outside the area's tables has no model and no packets: nothing to restyle.
inline s32 quad_count(const SceneObject& o) { return o.model == 0 ? 0 : at<u16>(o.model + 4); }

}  // namespace worldmap::scenes
