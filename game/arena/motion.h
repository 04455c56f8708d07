// Fighter motion: the turning helper, the frame's velocity, its step against floor and edge, and
// the push of hits and knock-downs.
#pragma once

#include "arena/camera.h"
#include "runtime/types.h"

namespace arena {

constexpr u32 kBoutPairDistance = game_globals::arena_bout_pair_distance;
constexpr u32 kBoutRubberBand = game_globals::arena_bout_rubber_band;

}  // namespace arena

extern "C" {
s16 arena_angle_turn_toward(s32 angle, s32 target, s32 step);
void arena_actor_update_motion(u32 actor);
void arena_actor_apply_velocity(u32 actor);
void arena_actor_push(u32 actor, s32 angle, s32 shift, s32 lift);
}
