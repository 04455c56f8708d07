// The arena camera: the focus and the position it looks from, moved once a frame by the phase
// of the fight (the bout framing, the scene scripts' view modes, the replay orbit, the victory
// turn round the winner).
//
// camera.cc: the easing, the scene scripts' view modes 0 to 5, the bout framing of both fighters,
// the replay orbit and the victory view.
#pragma once

#include "arena/arena.h"
#include "system/geometry.h"

namespace arena {

constexpr u32 kCameraRadius = game_globals::arena_camera_radius;
constexpr u32 kCameraPairLift = game_globals::arena_camera_pair_lift;
constexpr u32 kCameraViewLift = game_globals::arena_camera_view_lift;
constexpr u32 kCameraEaseDivisor = game_globals::arena_camera_ease_divisor;
constexpr u32 kCameraSideOffset = game_globals::arena_camera_side_offset;
constexpr u32 kCameraMirrored = game_globals::arena_camera_mirrored;
constexpr u32 kCameraOrbitAngle = game_globals::arena_camera_orbit_angle;
constexpr u32 kCameraOrbitSpeed = game_globals::arena_camera_orbit_speed;
constexpr u32 kVictoryAngle = game_globals::arena_camera_victory_angle;
constexpr u32 kVictoryFocusHeight = game_globals::arena_camera_victory_focus_height;
constexpr u32 kVictoryHeight = game_globals::arena_camera_victory_height;
constexpr u32 kVictoryDistance = game_globals::arena_camera_victory_distance;
constexpr u32 kBoutSceneRunning = game_globals::arena_bout_scene_running;
constexpr u32 kBoutWinnerSide = game_globals::arena_bout_winner_side;
constexpr u32 kBoutReplayTimer = game_globals::arena_bout_replay_timer;
constexpr u32 kDebugEnabled = game_globals::arena_debug_enabled;
constexpr u32 kBoutPairHeading = game_globals::arena_bout_pair_heading;
constexpr u32 kBoutPairFlatDistance = game_globals::arena_bout_pair_flat_distance;

}  // namespace arena

extern "C" {
// arena/camera.cc: VECTOR* targets.
s32 arena_camera_ease_step(s32 target, s32 current, s32 divisor);
void arena_camera_ease_focus(u32 target, s32 divisor);
void arena_camera_ease_position(u32 target, s32 divisor);
void arena_camera_apply_view_mode(s32 mode);
void arena_camera_frame_actors_for_bout();
void arena_camera_update_orbit(s32 slow);
void arena_camera_update_victory_view(u32 actor);
}
