// What the party's actors share: the game data's party, gears and saved world-map place, the
// fixed slots, the trail's append and refill, and the members' sprites.
//
// The files:
// - The party on foot (`party.h` holds what its actors share: the game data's party and gears, the
//   fixed slots, the trail's append and refill, the members' sprites): the leader (`leader.cc`),
//   the pad turned into a step relative to the camera's yaw and tried once along its slide, a step
//   into a cylinder the standable table refuses not taken, a trail point and the encounter timers
//   only for a step taken with a direction, the place entered, the menu asked for, and the
//   sequences that board the gears or the flying vehicle and step out of the gears; the two members
//   (`followers.cc`), each on the trail point 15 or 30 behind the newest, with their parts in those
//   sequences; the encounter timers and the frame loop's encounter step (`encounters.cc`: zone from
//   the cell, layer 4 remapped, a zone outside the set table none, the weight row of the story's
//   bracket, the set copied); the L2 + R2 latch, the frame loop's riding toggle and the riding
//   changes' moves (`riding.cc`; a character number past the records owns no gear).
#pragma once

#include "mode/mode.h"
#include "runtime/adapters.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "worldmap/effects.h"
#include "worldmap/global_addresses.h"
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
constexpr u32 kVehicleSpots =
    game_globals::worldmap_vehicle_spots;  // per member: map, x, z (u16, whole units)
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
    qel_loop_poll();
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

// One step of following the trail `delay` points behind the newest (the fourth word kept): an
// actor already on its point stands (the ground effect of `group` stopped once), another moves.
inline void follow_trail(WorldmapActor& a, u32 record, s32 delay, s32 group) {
  const TrailPoint& t = trail_point(trail_index() - delay);
  if (a.position.vx == t.position.vx && a.position.vy == t.position.vy &&
      a.position.vz == t.position.vz) {
    if (animation(a.sprite) != kStanding) {
      sprite_start_animation(a.sprite, kStanding);
      worldmap_effects_stop_emitters(group);
    }
  } else {
    if (animation(a.sprite) != kWalking) sprite_start_animation(a.sprite, kWalking);
    worldmap_actor_emit_on_layer3(group, record);
  }
  a.position.vx = t.position.vx;
  a.position.vy = t.position.vy;
  a.position.vz = t.position.vz;
  a.heading = static_cast<s16>(t.heading);
}

// The camera follows this point and heading.
inline void camera_follow(const WorldmapActor& a) {
  at<VECTOR>(worldmap_camera_follow_target) = a.position;
  at<u16>(worldmap_camera_follow_heading) = static_cast<u16>(a.heading);
}

// The goal `units` ahead along the actor's heading (48 for a member stepping out of its gear),
// and the actor turned toward it (the goal in the scratch VECTOR at `goal`).
constexpr s32 kStepOutUnits = 48;
inline void aim_step_out(WorldmapActor& a, u32 goal, s32 units = kStepOutUnits) {
  VECTOR& g = at<VECTOR>(goal);
  g = a.position;
  g.vx = a.position.vx + gpu_get_sin(a.heading) * units;
  g.vz = a.position.vz - gpu_get_cos(a.heading) * units;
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

// The heading the d-pad holds relative to the camera's yaw, or false for none or a
// contradictory pair; straight up keeps the yaw's full 16 bits.
inline bool pad_heading(u32 pad, u16 yaw, s16& heading) {
  u32 turn;
  switch (pad >> 12) {
    case 1:
      heading = static_cast<s16>(yaw);
      return true;
    case 4:
      heading = static_cast<s16>((yaw & 0xFFF) ^ 0x800);
      return true;
    case 2:
      turn = 0x400;
      break;
    case 3:
      turn = 0x200;
      break;
    case 6:
      turn = 0x600;
      break;
    case 8:
      turn = 0xC00;
      break;
    case 9:
      turn = 0xE00;
      break;
    case 12:
      turn = 0xA00;
      break;
    default:
      return false;
  }
  heading = static_cast<s16>((yaw + turn) & 0xFFF);
  return true;
}

// Whether the cylinder test's hit may be stood in.
inline bool standable() {
  const u32 hit = at<u8>(worldmap_cylinder_hit);
  if (hit > 2) return false;
  const u32 flying = at<u8>(worldmap_cylinder_hit_actor) == kFlyingVehicleSlot ? 1 : 0;
  return at<s16>(worldmap_cylinder_hit_standable + 2 * (3 * flying + hit)) != 0;
}

// The pad-controlled actor's step at its speed (the answer in the scratch VECTOR at `out`): a
// blocked step is tried once along its slide; a step into a cylinder the standable table
// refuses is not taken; a step taken with a direction lays a trail point and advances the
// encounter timers. The cylinder its body (`radius`, `height`) touches is left for the buttons;
// an answer other than a step or a slide tests it in place only when `test_other` is set.
inline void walk_step(WorldmapActor& a, u32 out, s32 radius, s32 height, bool test_other) {
  const u32 position = address_of(&a.position), direction = address_of(&a.direction);
  const s32 distance = a.speed << 12, mode = movement_mode();
  s32 r = worldmap_move_walking(position, direction, out, distance, mode);
  if (r == 0) {
    a.direction = at<VECTOR>(out);
    r = worldmap_move_walking(position, direction, out, distance, mode);
    if (r == 0) {
      a.direction.vx = 0;
      a.direction.vz = 0;
      worldmap_find_cylinder_hit(position, radius, height);
      return;
    }
  }
  if (r != 1) {
    if (test_other) worldmap_find_cylinder_hit(position, radius, height);
    return;
  }
  worldmap_find_cylinder_hit(out, radius, height);
  if (!standable()) return;
  a.position = at<VECTOR>(out);
  if (a.direction.vx != 0 || a.direction.vz != 0) {
    trail_append(a.position, a.heading);
    worldmap_encounter_update_timers();
  }
}

}  // namespace worldmap::party
