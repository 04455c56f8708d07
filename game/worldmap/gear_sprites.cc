// The ground vehicles' placement by the game data (absent, ridden, parked or stowed) and the
// gear sprite each vehicle that exists is drawn with.
#include "dispatch/routines.h"
#include "worldmap/ground_vehicles.h"

namespace {

using namespace worldmap;
using namespace worldmap::vehicles;

constexpr s16 kGearScale = 8192;  // twice the sprite's size
constexpr u32 kNoVehicle = 3;

s16 placement(u32 table, s32 n) { return at<s16>(table + 2 * static_cast<u32>(n)); }

void absent(WorldmapActor& v) {
  v.hidden = 1;
  v.position.vx = 0;
  v.position.vy = 0;
  v.position.vz = 0;
}

}  // namespace

extern "C" {

void worldmap_create_gear_sprite(u32 vehicle, s32 n) {
  const u32 sprite = qel_adapt_sprite_create_i32_i32i32i32i32i32i32(
      cell(worldmap_gear_models + 4 * static_cast<u32>(n)),
      static_cast<u32>(placement(worldmap_gear_sprite_x, n)),
      static_cast<u32>(placement(worldmap_gear_sprite_y, n)),
      static_cast<u32>(placement(worldmap_gear_sprite_width, n)),
      static_cast<u32>(placement(worldmap_gear_sprite_y2, n)), 0);
  actor_at(vehicle).sprite = sprite;
  sprite_start_animation(sprite, static_cast<s32>(in_gear(n) == 1 ? kStanding : kUnmanned));
  sprite_set_scale(sprite, kGearScale);
  folded<Sprite>(sprite).render &= ~sprite::kRenderShadow;
}

u32 worldmap_place_vehicle(u32 vehicle, s32 n) {
  WorldmapActor& v = actor_at(vehicle);
  if (member(n) == kNoMember) {
    absent(v);
    return kNoVehicle;
  }
  if (manned(n)) {
    worldmap_create_gear_sprite(vehicle, n);
    v.hidden = 0;
    const VECTOR& p = at<VECTOR>(worldmap_player_position);
    place_on_ground(v.position, p.vx, p.vz);
    vehicle_spot(n, 0) = kWithParty;
    return 1;
  }
  if ((vehicle_spot(n, 0) & kParkedBits) != 0) {
    worldmap_create_gear_sprite(vehicle, n);
    v.hidden = 0;
    place_on_ground(v.position, static_cast<s32>(vehicle_spot(n, 1)) << 12,
                    static_cast<s32>(vehicle_spot(n, 2)) << 12);
    return 1;
  }
  if (!owns_gear(n)) {
    qel_loop_poll();
    absent(v);
    return kNoVehicle;
  }
  // Stowed: it exists but is neither parked nor ridden.
  worldmap_create_gear_sprite(vehicle, n);
  absent(v);
  return 1;
}

}  // extern "C"
