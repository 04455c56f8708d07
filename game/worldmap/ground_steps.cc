// The ground steps the walking and riding actors share: a led step toward a target point that
// keeps the actor on the ground, and the ground effect that runs while it stands on layer 3.
#include "worldmap/effects.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr s32 kArrivedWithin = 4;  // whole units
constexpr s32 kEffectLayer = 3;

// Moves one axis by the direction times half the speed unless it is within reach of its
// target; true when it has arrived.
bool step_axis(s32& position, s32 target, s32 direction, s32 half_speed) {
  const s32 d = target - (position >> 12);
  if (d > kArrivedWithin || d < -kArrivedWithin) {
    position += direction * half_speed;
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

s32 worldmap_actor_step_to_target(u32 actor) {
  WorldmapActor& a = actor_at(actor);
  const s32 half_speed = a.speed / 2;
  const bool x_arrived = step_axis(a.position.vx, a.target_x, a.direction.vx, half_speed);
  const bool z_arrived = step_axis(a.position.vz, a.target_z, a.direction.vz, half_speed);
  worldmap_wrap_position(address_of(&a.position));
  a.position.vy = worldmap_terrain_get_height(a.position.vx, a.position.vz);
  return (x_arrived ? 1 : 0) + (z_arrived ? 2 : 0);
}

void worldmap_actor_emit_on_layer3(s32 group, u32 actor) {
  const WorldmapActor& a = actor_at(actor);
  if (worldmap_terrain_get_layer(address_of(&a.position)) != kEffectLayer) {
    worldmap_effects_stop_emitters(group);
    return;
  }
  SVECTOR& position = at<SVECTOR>(kEmitterPosition);
  position.vx = static_cast<s16>(a.position.vx >> 12);
  position.vy = static_cast<s16>(a.position.vy >> 12);
  position.vz = static_cast<s16>(a.position.vz >> 12);
  SVECTOR& angles = at<SVECTOR>(kEmitterAngles);
  angles.vx = 0;
  angles.vy = static_cast<s16>(a.facing);
  angles.vz = 0;
  worldmap_effects_start_emitters(group, kEmitterPosition, kEmitterAngles);
}

}  // extern "C"
