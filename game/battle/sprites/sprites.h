// Battle sprites: the sprite tasks' three callbacks, the battle interpreter of the sprite script
// machine with its opcodes, the shared motion routines and the approach and distance watches;
// the approach walks, the settling wait and following sprites, the slot sprites as a set and the
// object followers.
// Globals lie at their console addresses, written in battle/globals.table.
//
// The files:
// - The battle sprites (`sprites/`, its door `sprites/sprites.h`): the sprite tasks' update, draw
//   and destroy (`task.cc`), the battle interpreter of the sprite script machine with its opcodes
//   (`interpreter.cc`), the shared motion routines with the ground under a sprite (`motion.cc`),
//   the approach and distance watches and the finished-motion counter (`watches.cc`); the battle
//   sprite commands' interpreter with its entry that names the sprite as the source of its sounds
//   (`commands.cc`, its groups declared in `commands.h`), the motion and waiting commands
//   (`commands_motion.cc`), the display and one-step state commands (`commands_state.cc`), and the
//   camera framing, result, sound, video-memory and effect-object commands (`commands_media.cc`);
//   the approach route planned from the formation's table with its legs and the run beside the
//   target (`approach.cc`), the wait until every slot sprite rests and the sprites pinned to an
//   object's point (`settling.cc`), the slot sprites as a set: listing, facing, removal, the gear
//   swap and the party's end before a single action (`slot_sprites.cc`), and the object followers,
//   whose destroy is every two-node task's default (`followers.cc`).
#pragma once

#include "battle/global_addresses.h"
#include "runtime/not_yet_built.h"
#include "runtime/types.h"
#include "system/geometry.h"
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

// Where a following sprite is pinned: a point of a battle object or of one of its parts. It lies
// in the sprite task's block, `Sprite.size` bytes from the task.
struct SpriteFollow {
  u32 unread;
  u32 next_update;  // code address: the sprite task's own update, run after placing
  u32 object;       // BattleObject*
  s16 part;         // 0: the object itself
  s16 on_ground;    // non-zero: the height is the object's ground height
  SVECTOR offset;   // in the object's (or part's) own coordinates
};
static_assert(sizeof(SpriteFollow) == 24);
static_assert(__builtin_offsetof(SpriteFollow, offset) == 16);

namespace battle_sprites {
constexpr u32 kFinishedMotionCount = game_globals::battle_finished_motion_count;  // s32
constexpr u32 kEventTargetCount = game_globals::battle_area_event_target_count;   // s16
constexpr u32 kEventTargetLimit = 11;
constexpr u32 kApproachWatchUpdate = 0x800B5854;
constexpr u32 kWorkAreaBytes = 64;
// The animation a partner plays while it keeps its facing.
constexpr s32 kKeepFacingAnimation = 21;
constexpr u32 kEventTargetMask = game_globals::battle_area_event_target_mask;  // u16
// The route table of a formation: eight waypoints of 32 bytes from its start, then the route
// bytes of every pair of groups.
constexpr u32 kWaypointBytes = 32;
constexpr u32 kRouteBytes = 321;
constexpr u32 kRouteLength = 7;
constexpr u32 kRouteEntries = 9;  // the start, seven waypoints and the end
constexpr u16 kRouteEnd = 0xFFFF;
constexpr u32 kFollowerUpdate = 0x800BB13C;
constexpr u32 kFollowerDraw = 0x800BB248;
constexpr u32 kFollowerDestroy = 0x800BB314;
constexpr u32 kSpriteTaskBytes = 412;
constexpr u32 kSpriteInTask = 56;
// Projects the sprite's whole position through the battle camera's view; false (the depth left
// as projected) when the projection's flag word says it lies behind the view.
bool project_through_camera(u32 sprite, s32& depth);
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

// Approach routes: the plan (1 when the acting member needs no walk), the legs and the final
// approach beside the target; the battle menu drives them.
u32 battle_plan_approach_route(u8 slot, u8 target);
void battle_walk_next_path_point(u32 sprite);
void battle_walk_to_target(u32 sprite, s32 animation);
void battle_walk_beside_target(u32 sprite, u32 target);

// Settling runs battle frames until every slot sprite rests; a following sprite is placed on its
// object's point before its own update runs.
void battle_wait_sprites_settled();
void battle_update_following_sprite(u32 task);

// The slot sprites as a set.
u32 battle_list_slot_sprites(u16 mask, u32 out, u32 partner);  // the count listed, null after
void battle_face_first_target(u32 sprite);
void battle_slot_sprite_face_side(u8 slot);
void battle_slot_sprite_remove(u8 slot);
void battle_slot_swap_sprite_for_gear(u8 slot);
void battle_end_party_sprites(s32 keep);  // -1 keeps none

// The object follower: the sprite of a slot whose combatant is a battle object.
void battle_object_follower_create(s32 slot);
void battle_object_follower_update(u32 task);
void battle_object_follower_draw(u32 node);
void battle_object_follower_destroy(u32 task);

void battle_approach_watch_update(u32 watch);
void battle_distance_watch_update(u32 watch);
void battle_count_finished_motion();
}
