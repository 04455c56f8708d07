// The computer opponent: the brain that drives a computer-controlled fighter through its four
// modes, the tests and actions it decides with, and the practice commands that steer the second
// fighter in a practice match. Actor* and Brain* arguments.
//
// brain.cc: the brain's four modes, their entries, the roll, the attack step and the steering.
// brain_decisions.cc: its tests and actions (health and charge, the far region, the attack and dash
// decisions, the guard, the attack choice, jump attack, burst, special, the story bout's retreat).
// practice.cc: the 14 practice commands that steer the second fighter in practice. Every draw of
// the one random sequence is made where the game's own order reaches it, also those whose value
// nothing reads.
#pragma once

#include "arena/arena.h"
#include "runtime/types.h"

namespace arena {

constexpr u32 kBrainForFirstActor = game_globals::arena_brain_for_first_actor;
constexpr u32 kBrainForSecondActor = game_globals::arena_brain_for_second_actor;
constexpr u32 kBrainSpecialInputs = game_globals::arena_brain_special_inputs;  // u8[14][3]
constexpr u32 kBrainLastCommand = game_globals::arena_brain_last_command;
constexpr u32 kSettingsCommand = kSettings + __builtin_offsetof(ArenaSettings, command);

// Brain.mode.
enum BrainMode : u8 {
  kBrainIdle = 0,
  kBrainAttack = 1,
  kBrainDistance = 2,
  kBrainApproach = 3,
};
// Bits of Brain.unk2C: the roll byte and the decisions drawn with it, the guard of the practice
// command, and the sidestep count in bits 16-23.
constexpr u32 kRollByte = 0xFF;
constexpr u32 kRollSpare = 1u << 8;
constexpr u32 kRollJumpAttack = 1u << 9;
constexpr u32 kRollLongLegs = 1u << 10;
constexpr u32 kRollNoJumpAttack = 1u << 11;
constexpr u32 kRollCoin = 1u << 12;
constexpr u32 kRollDefending = 1u << 13;
constexpr u32 kSidestepShift = 16;
constexpr u32 kSidestepMask = 0xFFu << kSidestepShift;
// The far region's corner: both coordinates above it.
constexpr s32 kFarCorner = 16256;

}  // namespace arena

extern "C" {
// arena/brain.cc
void arena_brain_update(u32 actor);
// The same with the level the brain holds (the practice battle commands set it).
void arena_brain_update_keeping_level(u32 actor);
void arena_brain_enter_idle_mode(u32 actor);
void arena_brain_enter_attack_mode(u32 actor);
void arena_brain_enter_distance_mode(u32 actor);
void arena_brain_enter_approach_mode(u32 actor);
void arena_brain_roll_choices(u32 brain);
void arena_brain_take_attack_step(u32 actor, u32 brain);
void arena_brain_steer(u32 actor, s32 heading, s32 speed);
// arena/brain_decisions.cc
s32 arena_brain_is_hp_above_fraction(u32 actor, s32 k);
s32 arena_brain_check_special_charge(u32 actor, s32 allow_overheat);
s32 arena_brain_compare_charge(u32 actor);
s32 arena_brain_is_in_far_quadrant(u32 position);
s32 arena_brain_decide_attack(u32 actor);
s32 arena_brain_decide_close_in(u32 actor, s32 cancel_when_close);
s32 arena_brain_apply_retreat_rule(u32 actor, u32 brain);
void arena_brain_react_with_guard(u32 actor, u32 brain);
s32 arena_brain_choose_attack(u32 actor, u32 brain);
void arena_brain_jump_attack(u32 actor);
void arena_brain_queue_random_attacks(u32 actor);
void arena_brain_use_special_move(u32 actor, u32 brain);
// arena/practice.cc
void arena_brain_command_random_attacks(u32 brain, s32 slow);
void arena_brain_command_battle(u32 brain, s32 level);
void arena_brain_run_practice_command();
}
