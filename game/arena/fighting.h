// A fighter in the bout: its command ring and action step, the pad that drives it, its status
// timers and heat, its shots, the hit tests against the opponent's shots and trails, and the
// frame events of its animations. Actor* arguments; points are VECTOR*.
//
// actions.cc: the command ring (32 waiting, counters wrapping at 256) and the action step (hit
// reactions, combos through the transition table with their lock-out, the special, jump, back dash,
// guard and the dash paid in heat). pad_input.cc: a player's pad (analog or direction pad) fed into
// the four drive accumulators, and the vibration with its refusals. status.cc: the timers, cooling,
// damage and heat cost, the HP gauge, the knock-out and the knock-down. shots.cc: the eight shot
// slots fired and moved. hit_tests.cc: the opponent's shots and trails tested against the body
// axis. frame_events.cc: an animation's frame events (attacks, shots and the special, sounds,
// effects, parts, the stand).
#pragma once

#include "arena/global_addresses.h"
#include "runtime/types.h"

namespace arena {

constexpr u32 kComboTransitions = game_globals::arena_actor_combo_transitions;  // u8[30]
constexpr u32 kDefaultMoveSlot = game_globals::arena_actor_default_move_slot;
constexpr u32 kShotKinds = game_globals::arena_actor_shot_kinds;  // ShotKind[7]
constexpr u32 kCrossingPointX = game_globals::arena_actor_crossing_point_x;
constexpr u32 kCrossingPointZ = game_globals::arena_actor_crossing_point_z;
constexpr u32 kEtherAttackName = game_globals::arena_actor_ether_attack_name;

// A kind of shot (disc data).
struct ShotKind {
  u16 homing;
  u8 look;
  u8 life;
  u8 speed;
  u8 steer;
  u8 sound;  // the fighter's command sound on firing; 0 none
  u8 unk7;
};
static_assert(sizeof(ShotKind) == 8);

// Commands of the ring.
enum Command : u8 {
  kCommandClear = 0,
  kCommandAttackA = 1,
  kCommandAttackB = 2,
  kCommandSpecial = 3,
  kCommandJump = 4,
  kCommandBackDash = 5,
};
constexpr u32 kRingSize = 32;
constexpr u32 kShotSlots = 8;
constexpr s32 kHeatCeiling = 4096;
constexpr s32 kNoShotDistance = 65536;

}  // namespace arena

extern "C" {
// arena/actions.cc
void arena_actor_queue_input(u32 actor, u8 command);
void arena_actor_clear_inputs(u32 actor);
void arena_actor_queue_back_dash(u32 actor);
void arena_actor_update_action(u32 actor);
void arena_actor_mark_skidding(u32 actor);
// arena/pad_input.cc
void arena_actor_read_pad(u32 actor);
void arena_actor_vibrate_pad(u32 actor, s32 frames);
// arena/status.cc
void arena_actor_update_status(u32 actor);
s32 arena_actor_add_charge(u32 actor, s32 amount, s32 kind);
void arena_actor_start_knockdown(u32 actor, s32 angle, s32 shift, s32 lift);
// arena/shots.cc
void arena_actor_fire_shot(u32 start, u32 aim, u32 actor, s32 kind, s32 damage, s32 tag);
void arena_actor_update_shots(u32 actor);
// arena/hit_tests.cc
void arena_actor_test_hits(u32 actor);
s32 arena_actor_find_segment_crossing(s32 ax, s32 az, s32 bx, s32 bz, s32 px, s32 pz, s32 r);
s32 arena_actor_is_point_near_segment(s32 ax, s32 az, s32 bx, s32 bz, s32 px, s32 pz, s32 r);
// arena/frame_events.cc
void arena_frame_event_run(u32 actor, s32 frame, s32 count);
}
