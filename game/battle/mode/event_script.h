// The battle event script's side of the battle mode: the script's state record, the actor
// animation start with its completion, the command file's one-time install, the area events'
// controls and gear step, and the single actions.
//
// The files:
// - The battle mode's event-script side (`mode/`, its door `mode/event_script.h`): the script's
//   state record `ScriptState` (sixteen threads, the variables, the window primitive), the actor
//   animation start with its completion, the queued animation and the camera's hold, the command
//   file's one-time install and the entry for battles without a script (`event_script.cc`); the
//   area events' controls, which wait frames or show and hide a message, and a gear's events, one a
//   call (`area_events.cc`); the single actions' actor and start request, and their loads, which
//   stop for the action's own files, no record of them being built (`single_actions.cc`). A
//   formation that asks for an event script stops for the interpreter, not built either.
#pragma once

#include "battle/battle.h"
#include "runtime/types.h"

// One event-script thread.
struct EventThread {
  u8 pad0[38];
  s16 timer;  // counted down by the tick while `timerOn` is set
  u8 timerOn;
  u8 pad29[11];
  u8 effectDone;  // set when an effect the thread waits on has ended
  u8 pad35[3];
};
static_assert(sizeof(EventThread) == 56);
static_assert(__builtin_offsetof(EventThread, timer) == 38);
static_assert(__builtin_offsetof(EventThread, timerOn) == 40);
static_assert(__builtin_offsetof(EventThread, effectDone) == 52);

// The record behind `battle_state_of_event_script`. Where each actor's pending-action byte lies
// no record says: it takes the bytes between the threads and the variables, one per slot.
struct ScriptState {
  EventThread threads[16];
  u8 actionPending[11];  // by slot: the actor's scripted animation has not finished
  u8 pad38B[9];
  u16 variables[256];
  u8 pad594[528];
  u8 windowPrims[2][40];  // the window primitive, one copy a buffer
  u8 windowMark;          // the copy to draw
  u8 pad7F5[3];
};
static_assert(__builtin_offsetof(ScriptState, actionPending) == 896);
static_assert(__builtin_offsetof(ScriptState, variables) == 916);
static_assert(__builtin_offsetof(ScriptState, windowPrims) == 1956);
static_assert(__builtin_offsetof(ScriptState, windowMark) == 2036);
static_assert(sizeof(ScriptState) == 2040);
static_assert(sizeof(ScriptState::threads) / sizeof(EventThread) == battle::kEventThreads);
static_assert(sizeof(EventThread) == battle::kEventThreadBytes);
static_assert(__builtin_offsetof(EventThread, timer) == battle::kEventThreadTimer);
static_assert(__builtin_offsetof(EventThread, timerOn) == battle::kEventThreadTimerOn);

namespace battle {

// The completion routine the animation start installs, by its code in the event-script overlay.
constexpr u32 kCompleteActorActionCode = 0x801E93E8;

}  // namespace battle

extern "C" {
// Slot 0 to 10 and an animation number, negative for the command file's animations.
void battle_event_script_start_actor_animation(u8 slot, s16 animation);
void battle_event_script_complete_actor_action(u32 sprite);
// Starts the sprite's queued animation, its byte +176 (signed: 255 the command file's first).
void battle_event_script_play_queued_animation(u32 sprite);
// The script takes the camera at mode 0, and gives it back at mode 1.
void battle_event_script_reset_camera();
void battle_event_script_release_slot_model();
// The event script for the current state, waiting frames while it runs.
void battle_run_event_script();
// The value the sprite keeps at its word +80: the last sound-effect bank installed, or 0.
u32 battle_start_command_file_once();
// The area events: one control event (243 to 248, 250) for the sprite, one gear event a call.
void battle_area_event_run_control(u32 sprite, u32 type);
void battle_area_event_step_gear();
// The single actions.
void battle_single_action_load(u32 request);
u32 battle_single_action_start();  // 1: started on the acting sprite itself
void battle_request_single_action_start(u32 sprite);
void battle_single_action_set_actor(u32 sprite);
void battle_single_action_load_during_motion(u32 action, u32 sprite);
}
