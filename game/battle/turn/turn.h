// The turn layer's bookkeeping of where combatants stand and whom they may reach: the formation
// groups, the standing commands (boarding a gear, defending, escaping, the out-of-action rule,
// the party's gear restart) and the target choice with its slot tests.
//
// The files:
// - The turn layer (`turn/`, its door `turn/turn.h`): the formation groups with their joins, leaves
//   and own groups (`formation_groups.cc`); boarding a gear, defending, escaping, the out-of-action
//   rule and the party's gear restart (`standing_commands.cc`); the slot tests, the first selected
//   slot, the default attack order, the direction search and the interactive target choice
//   (`target_choice.cc`); the turn's battle menu task, which walks the actor, plays the action's
//   area events, waits for its tasks and ends the turn (`battle_menu.cc`); the actor's status
//   countdown at turn start and its drain at turn end with the popups (`status_timers.cc`); the
//   end-of-turn sprite upkeep, with the status marks' effect sprites (`sprite_upkeep.cc`); the
//   automatic action of a member out of control (`automatic_action.cc`); the party's command
//   executors: one strike of an attack with the struck enemy's reaction rules, an art, and an item
//   with its effects on each target (`command_execution.cc`); the attack pages, one pass a frame:
//   the party's with its action points, finishing moves, chain rows and turn timer, the gear's with
//   its fuel, attack levels and follow-ups (`attack_pages.cc`); the combo page with its pool, steps
//   and refunds, and the combo's commit of every step against one target (`combo_commit.cc`); a
//   party member's turn up to its command menu, with the lost and automatic turns, the seals and
//   the first state, and the command loop's leave (`turn_preparation.cc`); the member's command
//   loop, one pass a frame, with the ring of both pages, its commands, the panel's draw and dimming
//   and the gauge (`command_loop.cc`); the gear command menu with its fuel arts, costs,
//   descriptions and target choice (`gear_menu.cc`); the whole turn of one combatant, from its
//   reset to its next timer (`actor_turn.cc`).
#pragma once

#include "battle/battle.h"
#include "battle/scene/scene.h"
#include "battle/sprites/sprites.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "sprite/sprite.h"

// One formation group of a bank: how many members stand in it and which member places are
// taken (bit n for member index n).
struct GroupEntry {
  u8 count;
  u8 members;
  u8 unused[2];
};
static_assert(sizeof(GroupEntry) == 4);

// The direction arrows' record, reached only through its pointer.
struct DirectionArrows;

// The per-turn battle menu, laid out like a task's first words so that its update sits at +8.
// Other parts of the battle name some of its fields apart: `field2C` (+44), `field44` (+68),
// `field48` (+72).
struct BattleMenu {
  u8 unused0[4];
  u32 sprite;  // Sprite* the menu drives now
  u32 update;  // console code address of battle_menu_update
  u8 unusedC[16];
  s32 state;
  s32 turnSlot;
  s32 slot;  // the slot `sprite` belongs to
  s32 targetSlot;
  s32 pathIndex;  // field2C: the path entry walked next
  s32 field30;
  s32 gearSteps;  // gear area-event steps still to run, one an update
  u8 unused38[8];
  s32 nextTurnSlot;
  s32 walkDistance;  // field44: the ground distance to the walk target seen last frame
  u8 spriteDone;     // field48
  u8 doneState;      // the state's low byte when the completion callback fired; 0: none
  u8 field4A;
  u8 unused4B;
  u32 target;  // Sprite* of the first target
};
static_assert(sizeof(BattleMenu) == 80);
static_assert(__builtin_offsetof(BattleMenu, update) == 8);
static_assert(__builtin_offsetof(BattleMenu, state) == 28);
static_assert(__builtin_offsetof(BattleMenu, targetSlot) == 40);
static_assert(__builtin_offsetof(BattleMenu, pathIndex) == 44);
static_assert(__builtin_offsetof(BattleMenu, gearSteps) == 52);
static_assert(__builtin_offsetof(BattleMenu, nextTurnSlot) == 64);
static_assert(__builtin_offsetof(BattleMenu, walkDistance) == 68);
static_assert(__builtin_offsetof(BattleMenu, spriteDone) == 72);
static_assert(__builtin_offsetof(BattleMenu, field4A) == 74);
static_assert(__builtin_offsetof(BattleMenu, target) == 76);

namespace battle {

constexpr u32 kFormation = game_globals::battle_formation;               // Formation*
constexpr u32 kFormationGroups = game_globals::battle_formation_groups;  // GroupEntry[32]
constexpr u32 kTargetCandidateCount = game_globals::battle_target_candidate_count;
constexpr u32 kSelectedSlotMask = game_globals::battle_selected_slot_mask;
constexpr u32 kDirectionArrows = game_globals::battle_direction_arrows;  // DirectionArrows*
constexpr u32 kPartyMemberCount = game_globals::battle_party_member_count;
constexpr u32 kGearRestartMode = game_globals::battle_gear_restart_mode;
constexpr u32 kActingSprite = game_globals::battle_acting_sprite;  // Sprite*

// The formation file's standing points (x, z halfword pairs) and the group reach table.
constexpr u32 kFormationGroupBytes = 32;
constexpr u32 kFormationPartyPoints = 4;
constexpr u32 kFormationEnemyPoints = 16;
constexpr u32 kFormationLonePoints = 256;  // 8 bytes a group: party point, enemy point
constexpr u32 kFormationReach = 320;       // [attacker group][target group], 8 bytes an entry
constexpr u32 kGroups = 8;
constexpr u32 kGroupMembers = 4;
// The four banks of eight groups.
constexpr u32 kPartyFootBank = 0;
constexpr u32 kEnemyFootBank = 8;
constexpr u32 kPartyGearBank = 16;
constexpr u32 kEnemyGearBank = 24;

constexpr u32 kTargetCandidateEntries = 12;
constexpr u8 kNoSlot = 255;
// The arrows' record: the four candidate-in-direction flags.
constexpr u32 kArrowFlags = 230;
constexpr u32 kDirections = 4;

// Target flags.
constexpr u16 kTargetHighlightMode = 0x000F;
constexpr u16 kTargetEnemySide = 0x1000;
constexpr u16 kTargetBothSides = 0x2000;
constexpr u16 kTargetActorOnly = 0x4000;
constexpr u16 kTargetKnockedOut = 0x8000;

// The pilot's status group 1: knocked out, kept with it, put out of action, incapacitated.
constexpr u16 kStatusKnockedOut = 0x8000;
constexpr u16 kStatusDown = 0x4000;
constexpr u16 kStatusOutOfAction = 0x0002;
constexpr u16 kStatusIncapacitated = 0x0001;
constexpr u8 kInGearFlag = 0x80;  // Combatant.battleFlags
constexpr u8 kDefendingFlag = 0x01;

// The battle menu task: its globals, its states and its code addresses.
constexpr u32 kMenuUpdateRunning = game_globals::battle_menu_update_running;       // s32
constexpr u32 kAreaEventDelayTimer = game_globals::battle_area_event_delay_timer;  // s16
constexpr u32 kSingleActionStartRequest = game_globals::battle_single_action_start_request;
constexpr u32 kSingleActionKeepsPose13 = game_globals::battle_single_action_keeps_pose_13;
constexpr u32 kSpriteScriptFinished = game_globals::battle_sprite_script_finished;
constexpr u32 kGearSoundPlayedSlots = game_globals::battle_gear_sound_played_slots;    // u16
constexpr u32 kSingleActionBaseTable = game_globals::battle_single_action_base_table;  // s16[11]
constexpr u32 kSingleActionSplitTable = game_globals::battle_single_action_split_table;
constexpr u32 kMusicFadeBackPending = game_globals::battle_music_fade_back_pending;
constexpr u32 kAutoActionRunning = game_globals::battle_auto_action_running;
constexpr u32 kActingSpriteCommandMotion = game_globals::battle_acting_sprite_command_motion;
constexpr u32 kAreaEventTargetSprites = game_globals::battle_area_event_target_sprites;
constexpr u32 kMusicSeq = game_globals::battle_music_seq;  // s32
constexpr u32 kMenuUpdateCode = 0x800B9F78;
constexpr u32 kMenuMarkSpriteDoneCode = 0x800B9B30;
enum MenuState : s32 {
  kMenuWaiting = 0,
  kMenuBesideTarget = 2,
  kMenuEvents = 4,
  kMenuHome = 5,
  kMenuWalking = 6,
  kMenuActionTasks = 7,
  kMenuGearScript = 8,
  kMenuGearSteps = 9,
  kMenuEnd = 10,
};

inline BattleWork& work() { return at<BattleWork>(kWork); }
inline Combatant& combatant(u32 slot) { return work().records[slot]; }
inline BattleSlot& slot_record(u32 slot) { return area().slots[slot]; }
inline SlotFlags& slot_flags(u32 slot) {
  return at<SlotFlags>(kSlotFlags + sizeof(SlotFlags) * slot);
}
inline GroupEntry& group_entry(u32 index) {
  return at<GroupEntry>(kFormationGroups + sizeof(GroupEntry) * index);
}
// The turn's upkeep and the command executors.
constexpr u32 kConditionAnimations = game_globals::battle_condition_animations;  // u16[9]
constexpr u32 kAttackApproachDone = game_globals::battle_attack_approach_done;   // u8
constexpr u32 kComboNextStepTable = game_globals::battle_combo_next_step_table;  // u8[8][3]
constexpr u32 kItemMenuChosenRow = game_globals::battle_item_menu_chosen_row;
constexpr u32 kItemMenuChosenColumn = game_globals::battle_item_menu_chosen_column;
// The party turn's preparation: its three ways on.
enum PartyTurn : u32 { kPartyTurnLost = 0, kPartyTurnActedAlone = 1, kPartyTurnMenu = 2 };

inline TurnState& turn_state() { return folded<TurnState>(at<u32>(kTurnState)); }
inline bool is_party_slot(u32 slot) { return slot < kPartySlotCount; }
// A battle sprite's slot: its motion word's low two bits above its frame bits' top two.
inline u32 sprite_slot(u32 sprite) {
  const Sprite& s = folded<Sprite>(sprite);
  return (s.motion & 3) << 2 | s.frame_bits >> 30;
}

}  // namespace battle

extern "C" {
// Formation groups.
void battle_leave_formation_group(u8 slot);
void battle_join_target_group(u8 mover, u8 target);
void battle_join_empty_target_group(u8 mover, u8 target);
void battle_give_slot_own_group(u8 slot);

// Boarding a gear, defending, escaping, the out-of-action rule and the party's gear restart.
void battle_board_gear(u8 slot);
void battle_restart_party_gears();
void battle_start_defending(u8 slot);
void battle_end_defending(u8 slot);
u32 battle_try_escape();
u32 battle_can_put_member_out_of_action();

// Target choice: the slot tests (each 0 or 1), the first selected slot, the default attack
// order, the direction search and the interactive choice.
u32 battle_is_slot_targetable(u8 slot, u32 flag);
u32 battle_is_slot_visible_and_alive(u8 slot);
u32 battle_can_attack_slot(u8 attacker, u8 target);
u32 battle_can_target_slot(u8 slot, u32 any_status);
u8 battle_get_first_selected_slot();
u8 battle_order_attack_candidates(u8 attacker);
u8 battle_find_candidate_in_direction(u8 current, u32 direction);
u32 battle_choose_target(u16 flags, u8 actor, u32 attack_mode);

// The battle menu task of a turn.
void battle_menu_open_turn(s32 event_driven, s32 slot, s32 target_slot, s32 next_turn_slot);
void battle_menu_update(u32 menu);
void battle_menu_close();
void battle_menu_set_state(s32 state);
void battle_menu_mark_sprite_done();
void battle_cancel_turn();
void battle_close_actor_event_queue(u8 slot);
void battle_leave_member_menu(u8 slot);

// What the turn layer asks of the battle's HUD and objects (the camera's start move is the
// scene's, the sprites' services are in battle/sprites/sprites.h).
void battle_highlight_slots(u16 mask);

// The turn's upkeep: the actor's timed statuses at the start of its turn, its draining statuses
// at the end (none once the battle is decided), every slot's sprite tidied afterwards; and the
// automatic action of a member out of control.
void battle_count_down_status_timers(u8 slot);
void battle_drain_statuses_at_turn_end(u8 slot);
void battle_tidy_sprites_at_turn_end();
void battle_run_automatic_action(u8 slot);

// The command executors: one strike of an attack (1 when it ends the attack), an art and an
// item, each carried out and, for the art and the item, played before they return.
u32 battle_execute_attack_step(u8 slot, u8 paid);

// The attack pages, one pass each per pass of the command loop: the party's (menu states 5 and
// 100, paid with action points) and the gear's (25 and 101, paid with fuel). The combo page from
// its opening to its leave or its commit; the commit of the entered steps with the pool left
// (1 once committed and played, 0 when the target choice was cancelled).
void battle_party_attack_page_pass(u8 member);
void battle_gear_attack_page_pass(u8 member);
void battle_combo_page_run(u8 member);
u32 battle_combo_commit(u8 member, u8 pool);
void battle_execute_chosen_art(u8 slot);
void battle_execute_chosen_item(u8 slot);

// A party member's turn up to its command menu (a PartyTurn: lost, acted alone through the
// automatic action, or the menu set up and opened), the marker's hide at the turn's end, and
// the command loop's leave. The whole turn of one combatant: kind 0 an ordinary turn, 1 an
// enemy's joint action with its list already prepared.
u32 battle_prepare_party_turn(u8 member);
void battle_hide_actor_marker();
void battle_leave_command_loop(u8 member);
// The member's command loop, one pass a frame from the first state until a command is given,
// the action has been played or the battle is decided.
void battle_run_party_command_loop(u8 member);
// The gear command menu of the loop's state 24, from its opening to the art handed on or the
// cancel back to state 24.
void battle_gear_command_menu_run(u8 member);
void battle_run_actor_turn(u32 kind);
}
