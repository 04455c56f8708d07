// The enemy's side of a turn that skips the command menu: the battle action list its producer
// writes, the list's play and execution with the events they queue, and the commit of one
// action to the resolution.
//
// The files:
// - The enemy's side of a turn (`ai/`, its door `ai/ai.h`): the battle action list, its play and
//   execution into the turn's events through the bounded event writer, and the commit of one action
//   with the reward scale (`action_list.cc`); the enemy AI script machine with its registers, AI
//   variables, list writes, queries and effects (`machine.cc`), the target pickers (`pickers.cc`),
//   the conditions, rule skips, reaction inputs, the rule loop (one instruction budget per run,
//   shared with its conditions and skips; the struck enemy's reaction runs it too), the enemy's own
//   turn with its name and the reaction pass (`rules.cc`), sharing `script.h`.
#pragma once

#include "battle/battle.h"
#include "runtime/memory.h"
#include "runtime/types.h"

// One entry of the battle action list.
struct BattleAction {
  u8 type;       // 0 to 16
  u8 operand;    // the command index (type 1) or the attribute number (types 8 to 11)
  u8 animation;  // type 1: the attack's animation, its event type and shown command
  u8 named;      // the enemy name table's entry to show; 0: none
  u8 param;      // with paramHigh the 16-bit parameter of the entry's events
  u8 paramHigh;
  u16 targets;  // slot bits
};
static_assert(sizeof(BattleAction) == 8);
static_assert(__builtin_offsetof(BattleAction, named) == 3);
static_assert(__builtin_offsetof(BattleAction, param) == 4);
static_assert(__builtin_offsetof(BattleAction, targets) == 6);

namespace battle::ai {

constexpr u32 kActionList = game_globals::battle_action_list;  // BattleAction[32]
constexpr u32 kActionCount = 32;
constexpr u32 kPendingMessage = game_globals::battle_pending_message;  // u8
constexpr u32 kMessageCount = 8;

inline BattleAction& action(u32 index) {
  return at<BattleAction>(kActionList + sizeof(BattleAction) * index);
}
inline u16 param16(const BattleAction& a) { return static_cast<u16>(a.param | a.paramHigh << 8); }

// Runs the rules from the position to the end byte within one run's instruction budget, shared
// by the rule loop, the conditions and the skips; the index reached. `ends_attack` is set when
// an action of opcode 98 is met.
u8 run_rules(u32 pc_cell, u8 enemy, u8 index, bool& ends_attack);

}  // namespace battle::ai

extern "C" {
// Plays slot's list: opens the turn's menu, executes the entries, closes the event list and
// waits until the menu has played it.
void battle_action_list_play(u8 slot);
void battle_action_list_execute(u8 slot);
// Records one action in the work area and resolves it; with the host's reward scale 2 the
// party's use counts of the command gain twice.
void battle_commit_action(u8 slot, u16 targets, u16 animation);
// The queueing routines; each writes the event at the turn's cursor through the bounded writer.
void battle_action_list_queue_name(u8 index, u8 slot);
void battle_action_list_name(u8 index, u8 slot);
void battle_action_list_queue_event(u8 slot, u8 index);
void battle_action_list_event_f7(u16 frames, u8 slot);
void battle_action_list_message_f8(u8 slot);
}

// The enemy AI script machine. The position cell is the console address of a word holding the
// console address of the current 4-byte instruction; every routine advances it in place.
extern "C" {
// Runs the action instruction (opcode below 0x80) at the position and returns the next index.
u8 battle_ai_run_action(u32 pc_cell, u8 enemy, u8 index);
void battle_ai_step_instruction(u32 pc_cell);
// 1 when the condition, or the OR group that 0x99 opens, holds; the position ends after it.
u8 battle_ai_evaluate_condition(u32 pc_cell, u8 enemy);
// Moves the position to the next rule's first condition.
void battle_ai_skip_rule(u32 pc_cell);
// Writes the actor's bit, the command's attributes and whether its aim is down into the
// targeted enemy's registers; party targets are told nothing.
void battle_ai_tell_target_about_actor(u8 actor, u8 target);
// Runs the rules from the position to the end byte and returns the index reached.
u8 battle_ai_run_rules(u32 pc_cell, u8 enemy, u8 index);
// The enemy in `slot` fills the list from its main script and shows its name.
void battle_enemy_ai_turn(u8 slot);
// Each enemy the party's action targeted and that reacts plays its turn script's list at once.
void battle_enemy_reaction_pass();
}
