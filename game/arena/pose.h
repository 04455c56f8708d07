// Fighter poses: the frame's opening, the pose ring with the animation's advance, and playback.
#pragma once

#include "arena/global_addresses.h"
#include "runtime/types.h"

namespace arena {

constexpr u32 kAnimRules = game_globals::arena_actor_anim_rules;  // {u8 kind, s8 next}[35]
constexpr u32 kComboNames = game_globals::arena_actor_combo_names;
constexpr u32 kSideMoveInfo = game_globals::arena_actor_side_move_info;
constexpr u32 kMoveInfoBytes = 20;  // one side's move information
constexpr u32 kModeAnimSpeed = game_globals::arena_mode_anim_speed;
constexpr u32 kModeState = game_globals::arena_mode_state;

}  // namespace arena

extern "C" {
void arena_actor_start_frame(u32 actor);
void arena_actor_record_pose_and_animate(u32 actor);
void arena_actor_apply_recorded_pose(u32 actor);
}
