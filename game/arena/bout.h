// The bout: one processed frame of the two fighters (frame skip, countdown and banners, pads
// and pause, the computer side, knock-out and round end, the story bout's scripted ending), the
// outcome code handed back to the field, and a fighter's reset at each round start.
//
// bout.cc: one processed frame in its fixed order (frame skip, pose slot, computer control from the
// settings, shots and hits, pads and pause, the computer side, the story ending's trigger, round
// end and countdown with their banners, the fighters' steps, the story ending's effects, poses and
// frame events) and the outcome code of a round with a winner. round_reset.cc: a fighter's reset at
// each round start (and for the winner screen), its Brain started in a mode of one draw.
#pragma once

#include "arena/global_addresses.h"
#include "runtime/types.h"

namespace arena {

constexpr u32 kFrameSkipTimer = game_globals::arena_bout_frame_skip_timer;
constexpr u32 kPoseRingIndex = game_globals::arena_actor_pose_ring_index;
constexpr u32 kBoutRunning = game_globals::arena_bout_running;
constexpr u32 kRoundOver = game_globals::arena_bout_round_over;
constexpr u32 kRoundOverFrames = game_globals::arena_bout_round_over_frame_count;
constexpr u32 kCountdown = game_globals::arena_bout_countdown_timer;
constexpr u32 kDrawCount = game_globals::arena_bout_draw_count;
constexpr u32 kBoutFrameCount = game_globals::arena_bout_frame_count;
constexpr u32 kMatchTime = game_globals::arena_mode_match_time;
constexpr u32 kSceneEffectPhase = game_globals::arena_scene_effect_phase;
constexpr u32 kCameraViewMode = game_globals::arena_camera_view_mode;
constexpr u32 kKnockdownFlashLevel = game_globals::arena_scene_knockdown_flash_level;
constexpr u32 kBoutEndEmbers = game_globals::arena_scene_bout_end_embers;  // VECTOR[3]
constexpr u32 kSceneMessageNumber = game_globals::arena_scene_message_number;
constexpr u32 kSceneShownMessageNumber = game_globals::arena_scene_shown_message_number;
constexpr u32 kSceneMessageWindow = game_globals::arena_scene_message_window;
constexpr u32 kStoryEndingScript = game_globals::arena_scene_story_ending_script;  // (disc data)

constexpr s32 kMatchTimeLimit = 179999;
constexpr s32 kCountdownStart = 90;
// arena_bout_winner_side: a draw.
constexpr s32 kRoundDrawn = 2;
// The mode states beside the menus' (paused, running, leave and winner).
constexpr s32 kStateDecision = 2, kStateReplay = 4, kStateDemonstration = 5, kStateTutorial = 7,
              kStateVictory = 8;
// The match kinds.
constexpr s32 kMatchPlayerComputer = 1, kMatchPlayers = 2, kMatchComputers = 3, kMatchPractice = 4,
              kMatchTutorial = 5, kMatchDemonstration = 6;
// The story ending's last outcome.
constexpr u8 kOutcomeFadedOut = 127;

}  // namespace arena

extern "C" {
// arena/bout.cc
void arena_bout_update();
void arena_bout_record_outcome(s32 first_won);
// arena/round_reset.cc
void arena_actor_reset_for_round(u32 actor);
}
