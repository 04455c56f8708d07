// What the party's actors share: the game data's party, gears and saved world-map place, the
// fixed slots, the trail's append and refill, and the members' sprites.
#pragma once

#include "mode/mode.h"
#include "runtime/adapters.h"
#include "sprite/sprite.h"
#include "worldmap/worldmap.h"

namespace worldmap::party {

// The fixed slots: member k (0 to 2) walks in slot k + 1 and rides the gear in slot k + 4.
constexpr s32 kLeaderSlot = 1;
constexpr s32 kPlayerVehicleSlot = 4;
constexpr s32 kFlyingVehicleSlot = 7;
constexpr s32 kMembers = 3;
constexpr u8 kNoMember = 0xFF;
constexpr u8 kNoGear = 255;
constexpr u32 kCharacters = 11;

// The movement modes' ranges.
inline s32 movement_mode() { return word(worldmap_movement_mode); }
inline bool on_ground(s32 mode) { return mode >= 1 && mode <= 3; }
inline bool aboard_surface(s32 mode) { return mode >= 4 && mode <= 6; }
constexpr s32 kInFlight = 7;

// The game data: the party, who rides, story progress and the saved world-map record (its
// place, the parked gears' headings, its flags and the riding state before the last change).
constexpr u32 kReturn = mode::kGameData + __builtin_offsetof(GameData, worldmap);
constexpr u32 kReturnX = kReturn, kReturnZ = kReturn + 2, kReturnHeading = kReturn + 4;
constexpr u32 kParkedHeadings = kReturn + 6;  // u16[3]
constexpr u32 kReturnFlags = kReturn + 20;
constexpr u32 kRidingBefore = kReturn + 28;  // u16[3]
constexpr u16 kAboardFlying = 0x4000;
constexpr u32 kVehicleSpots = 0x8006EF8E;  // per member: map, x, z (u16, whole units)
constexpr u32 kVehicleSpotBytes = 6;

inline u8& member(s32 k) {
  return at<u8>(mode::game_data_field(__builtin_offsetof(GameData, party)) + static_cast<u32>(k));
}
inline u8& in_gear(s32 k) {
  return at<u8>(mode::game_data_field(__builtin_offsetof(GameData, inGear)) + static_cast<u32>(k));
}
inline u16 story_progress() {
  return at<u16>(mode::game_data_field(__builtin_offsetof(GameData, vars)));
}
inline u16 var(u32 n) {
  return at<u16>(mode::game_data_field(__builtin_offsetof(GameData, vars)) + 2 * n);
}
inline WorldmapReturn& saved_return() { return at<WorldmapReturn>(kReturn); }
inline bool aboard_flying() { return (at<u16>(kReturnFlags) & kAboardFlying) != 0; }
inline u16& vehicle_spot(s32 k, u32 field) {
  return at<u16>(kVehicleSpots + kVehicleSpotBytes * static_cast<u32>(k) + 2 * field);
}
inline s16 parked_heading(s32 k) { return at<s16>(kParkedHeadings + 2 * static_cast<u32>(k)); }
// Whether the character in place k owns a gear; a character number past the records owns none.
inline bool owns_gear(s32 k) {
  const u8 c = member(k);
  return c < kCharacters && mode::character_record(c).gearId != kNoGear;
}

inline WorldmapActor& slot_actor(s32 slot) { return actor_at(actor_record(slot)); }
inline void copy_place(WorldmapActor& to, const WorldmapActor& from) {
  to.position.vx = from.position.vx;
  to.position.vy = from.position.vy;
  to.position.vz = from.position.vz;
}

// A point on the ground at whole units (x, z), the terrain's height under it.
inline void place_on_ground(VECTOR& p, s32 x, s32 z) {
  p.vx = x;
  p.vz = z;
  p.vy = worldmap_terrain_get_height(x, z);
}

// The trail: 32 points, the index naming the last one written.
constexpr u32 kTrailPoints = 32;
constexpr s32 kTrailMask = 31;
inline TrailPoint& trail_point(s32 index) {
  return at<TrailPoint>(worldmap_trail_points +
                        sizeof(TrailPoint) * static_cast<u32>(index & kTrailMask));
}
inline s16& trail_index() { return at<s16>(worldmap_trail_index); }
inline void trail_refill(const VECTOR& p, s16 heading) {
  trail_index() = 0;
  for (u32 i = 0; i < kTrailPoints; i++) {
    TrailPoint& t = trail_point(static_cast<s32>(i));
    t.position = p;
    t.heading = static_cast<u16>(heading);
  }
}
inline void trail_append(const VECTOR& p, s16 heading) {
  trail_index() = static_cast<s16>((trail_index() + 1) & kTrailMask);
  TrailPoint& t = trail_point(trail_index());
  t.position = p;
  t.heading = static_cast<u16>(heading);
}

// A member's sprite from its model, its frames at the two video-memory places, standing, at
// one and a half times its size, without the shadow.
constexpr s16 kSpriteScale = 6144;
inline u32 create_sprite(s32 k, s16 palette_x, s16 palette_y, s16 texture_x, s16 texture_y) {
  const u32 resource = cell(worldmap_character_models + 4 * static_cast<u32>(k));
  const u32 sprite = qel_adapt_sprite_create_i32_i32i32i32i32i32i32(
      resource, static_cast<u32>(palette_x), static_cast<u32>(palette_y),
      static_cast<u32>(texture_x), static_cast<u32>(texture_y), 0);
  sprite_start_animation(sprite, 0);
  sprite_set_scale(sprite, kSpriteScale);
  folded<Sprite>(sprite).render &= ~sprite::kRenderShadow;
  return sprite;
}
// The sprite's playing animation: 0 standing, 1 walking.
constexpr u32 kStanding = 0, kWalking = 1;
inline u32 animation(u32 sprite) {
  return folded<Sprite>(sprite).motion >> sprite::kAnimationShift;
}

// The camera follows this point and heading.
inline void camera_follow(const WorldmapActor& a) {
  at<VECTOR>(worldmap_camera_follow_target) = a.position;
  at<u16>(worldmap_camera_follow_heading) = static_cast<u16>(a.heading);
}

// The goal 48 units ahead along the actor's heading, and the actor turned toward it (the goal
// in the scratch VECTOR at `goal`).
constexpr s32 kStepOutUnits = 48;
inline void aim_step_out(WorldmapActor& a, u32 goal) {
  VECTOR& g = at<VECTOR>(goal);
  g = a.position;
  g.vx = a.position.vx + gpu_get_sin(a.heading) * kStepOutUnits;
  g.vz = a.position.vz - gpu_get_cos(a.heading) * kStepOutUnits;
  worldmap_get_heading_to(address_of(&a.position), goal, address_of(&a.direction),
                          address_of(&a.heading));
  a.target_x = g.vx >> 12;
  a.target_z = g.vz >> 12;
}
// The actor turned toward another slot's actor, its target that actor's place.
inline void aim_at(WorldmapActor& a, s32 slot) {
  const WorldmapActor& to = slot_actor(slot);
  worldmap_get_heading_to(address_of(&a.position), address_of(&to.position),
                          address_of(&a.direction), address_of(&a.heading));
  a.target_x = to.position.vx >> 12;
  a.target_z = to.position.vz >> 12;
}

}  // namespace worldmap::party
