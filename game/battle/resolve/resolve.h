// The results of an action: the per-slot amounts and codes cleared before it, gathered into the
// turn's battle events with a running total per slot, applied to the slots' hit points, ether,
// fuel and knock-outs; the party's damage totals; the events shown over the slots; the fall of
// the slots just knocked out; the enemies' reaction event; and the one writer of the turn's
// event queue.
//
// The files:
// - The results of an action (`resolve/`, its door `resolve/resolve.h`): the clearing, the running
//   totals, the application to the slots with the knock-outs, the party's damage totals and the one
//   writer of the turn's event queue, which keeps its last entry for the end event and never writes
//   past it (`result_events.cc`); the results shown over the slots, the knock-down with its wait
//   and the enemies' reaction event (`results_display.cc`).
#pragma once

#include "battle/battle.h"
#include "battle/sprites/sprites.h"
#include "runtime/memory.h"
#include "runtime/types.h"

namespace battle {

constexpr u32 kRunningResultCodes = game_globals::battle_running_result_codes;      // u8[11]
constexpr u32 kRunningResultAmounts = game_globals::battle_running_result_amounts;  // s16[11]
constexpr u32 kKnockedDownMask = game_globals::battle_knocked_down_mask;            // u16

constexpr u32 kEventCount = 32;
constexpr u32 kLastEvent = kEventCount - 1;  // kept for the end event
constexpr u8 kEndEvent = 254;
constexpr u8 kReactionEvent = 243;
constexpr u8 kNoEvent = 255;
constexpr u8 kNoResult = 255;
constexpr u16 kShownAmount = 0xFFFF;
// The battle UI byte cleared after each accumulation.
constexpr u32 kUiResultsAccumulated = 173;

inline BattleEvent& event(u32 index) { return area().events[index]; }

}  // namespace battle

extern "C" {
// The event at the turn's cursor for a writer: its type, actor and target mask written and the
// cursor advanced; the index written, or 255 when the queue is full. Below the last entry every
// writer has room; the last entry is kept for the end event (254), so nothing is written past
// the queue.
u8 battle_queue_event_at_cursor(u8 type, u8 actor, u16 target_mask);

// One action's values, the events' results and the running totals.
void battle_clear_damage_and_results();
void battle_clear_event_results();
void battle_accumulate_and_apply_results(u32 event);
void battle_apply_event_results(u32 event);
void battle_add_to_party_damage_totals();
void battle_reset_running_results();
void battle_reset_events_for_target(s32 actor, s32 target);

// The current event shown over the slots, the knock-down of the slots just knocked out, and the
// enemies' reaction event.
void battle_show_results();
void battle_show_results_if_menu_open();
void battle_show_slot_result(s32 slot);
s32 battle_knock_down_slots();
void battle_queue_reacting_enemies_event(s32 mask, s32 actor);

// What the results ask of the battle's objects and HUD.
void battle_start_object_script_on_own_stack(u32 object, u32 mask, u32 script);
void battle_damage_popup_show(u32 sprite, u32 amount, u32 kind);
}
