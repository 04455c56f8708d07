// Battle sprites: the sprite tasks' three callbacks, the battle interpreter of the sprite script
// machine with its opcodes, the shared motion routines and the approach and distance watches.
// Globals lie at their console addresses, written in battle/globals.table.
#pragma once

#include "battle/global_addresses.h"
#include "runtime/not_yet_built.h"
#include "runtime/types.h"
#include "system/task.h"

// A watch that redirects its sprite's script once the sprite stops closing in on its target.
struct ApproachWatch {
  Task task;
  u32 sprite;
  s32 unused;
  s32 animation;  // the sprite's animation number when the watch started
  s32 last_distance;
  s32 threshold;
  u32 branch;  // script address the sprite continues at
};
static_assert(sizeof(ApproachWatch) == 52);
static_assert(__builtin_offsetof(ApproachWatch, branch) == 48);

// A watch that calls a routine with its sprite once the sprite stops closing in.
struct DistanceWatch {
  Task task;
  u32 sprite;
  s32 animation;  // kept, never tested
  s32 last_distance;
  s32 threshold;
  u32 routine;  // code address, called with the sprite
};
static_assert(sizeof(DistanceWatch) == 48);
static_assert(__builtin_offsetof(DistanceWatch, routine) == 44);

namespace battle_sprites {
constexpr u32 kFinishedMotionCount = game_globals::battle_finished_motion_count;  // s32
constexpr u32 kEventTargetCount = game_globals::battle_area_event_target_count;   // s16
constexpr u32 kEventTargetLimit = 11;
constexpr u32 kApproachWatchUpdate = 0x800B5854;
constexpr u32 kWorkAreaBytes = 64;
// The animation a partner plays while it keeps its facing.
constexpr s32 kKeepFacingAnimation = 21;
}  // namespace battle_sprites

extern "C" {
void battle_sprite_task_update(u32 node);
void battle_sprite_task_draw(u32 node);
void battle_sprite_task_destroy(u32 task);

void battle_sprite_vm_run(u32 sprite);

// One battle sprite command for the sprite, with the address of its operand bytes (or of the
// variable an operand names); the entry names the sprite to the host around its sounds.
void battle_sprite_command_run(u32 sprite, u32 command, u32 argument);
void qel_original_battle_sprite_command_run(u32 sprite, u32 command, u32 argument);

void battle_sprite_set_heading(u32 sprite, s16 angle);
void battle_sprite_aim_jump_keep_rise(u32 sprite);
s32 battle_sprite_get_target_distance(u32 sprite);
void battle_sprite_next_target(u32 sprite);
void battle_sprite_arrive_at_target(u32 sprite, u32 target);
void battle_sprites_face_each_other(u32 sprite, u32 other);
void battle_sprite_update_ground(u32 sprite);
void battle_sprite_get_anchor_point(u32 out, u32 sprite, s32 anchor);
void battle_sprite_set_script_vector(u32 out, u32 vector);
void battle_sprite_add_script_vector(u32 io, u32 vector);

void battle_approach_watch_update(u32 watch);
void battle_distance_watch_update(u32 watch);
void battle_count_finished_motion();
}
