// Player control: one frame of the controlled actor's control (the gates, the random-encounter
// step with its roll, the jump rules and the d-pad heading relative to the camera), the command
// that keeps it every frame, and the commands that choose the controlled actor and the d-pad
// table and store a party character.
#include "dialogue/field_dialogue.h"
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/exits.h"
#include "field/global_addresses.h"
#include "field/map_load.h"
#include "field/party/party.h"
#include "field/script/script.h"
#include "field/view/audio.h"
#include "mode/mode.h"
#include "runtime/imports.h"
#include "runtime/not_yet_built.h"
#include "system/clib.h"

using field_script::advance;
using field_script::current;

namespace {

// The d-pad heading tables (s16[16] each, field-overlay data).
constexpr u32 kDpadHeadings = game_globals::field_dpad_headings;
constexpr u32 kDpadAltHeadings = game_globals::field_dpad_alt_headings;
constexpr u32 kUnreadJumpStartHistoryIndex =
    game_globals::field_unread_jump_start_history_index;  // s32
// The map's encounter set and the battle it starts (mode kernel memory).
constexpr u32 kFormationEncounterWeights =
    game_globals::field_formation_encounter_weights;  // u8[16]
constexpr u32 kFormations = 16;
constexpr s32 kBattleOverlay = 2;
// The monitor's routine a picked roll calls, which this system does not contain.
constexpr u32 kMonitorRollRoutine = 3;

constexpr u16 kJumpButton = 0x0080;
constexpr u32 kFlagPreservedMotion = 0x01000000;
constexpr u32 kFlagsRefusingJump = FieldActor::kFlagJumpRequested | FieldActor::kFlagInAir;
constexpr u32 kStillFloor = 0x00400000;
constexpr s16 kStuckLimit = 32;
constexpr s32 kNoMenu = 255;
constexpr u32 kMaxEncounters = 32;
constexpr u16 kSpent = 0xFFFF;
constexpr s16 kNoRepeatAnimation = 255;

enum RandomBattles : u32 { kOff = 0, kHalfRate = 2 };

u16 held() { return at<u16>(field::kPadPort0Held); }
bool jump_pressed() { return (at<u16>(field::kPadPort0Pressed) & kJumpButton) != 0; }
bool no_menu() { return at<s32>(field::kMenuRequest) == kNoMenu; }
FieldWork& work() { return field::work(); }

bool choice_open() {
  for (u32 k = 0; k < field_dialogue::kWindowCount; ++k) {
    if (field_dialogue::dialogue_window(k).choice.status == 0) return true;
  }
  return false;
}

// Whether the host and the field let a held direction count as an encounter step this frame.
bool step_counts() {
  const u32 rule = qel_random_battles(static_cast<u32>(at<s32>(mode::kFieldMapId)) & 0xFFF);
  if (rule == kOff) return false;
  if (rule == kHalfRate && (at<s32>(field_dialogue::kTickCount) & 1) != 0) return false;
  return at<s32>(field::kBattleNotRequested) != 0 &&
         at<s32>(field::kWorldmapExitNotRequested) != 0 &&
         at<s32>(field::kMapChangeNotRequested) != 0 && at<s32>(field_audio::kLoadPending) != -1 &&
         work().encounter_period != 0 && at<s32>(field_audio::kStreamRunning) != 1 &&
         at<u8>(field::kEncountersEnabled) != 0;
}

// The encounter set's weighted draw: the highest slot with a weight whose running sum lies below
// the draw, or -1 (a draw of 0, or no weights).
s32 roll_formation() {
  s32 weight[kFormations], below[kFormations], total = 0;
  for (u32 k = 0; k < kFormations; ++k) {
    weight[k] = at<u8>(kFormationEncounterWeights + k);
    below[k] = total;
    total += weight[k];
  }
  const s32 d = (libc_rand() * (total + 1)) >> 15;
  for (s32 k = kFormations - 1; k >= 0; --k) {
    if (weight[k] != 0 && below[k] < d) return k;
  }
  return -1;
}

void request_battle(s32 k) {
  at<u8>(field_exits::kFormationSelectedIndex) = static_cast<u8>(k);
  at<u8>(mode::kBattleStandalone) = 0;
  work().battle_music = static_cast<s16>(work().encounter_music[k]);
  if (at<s32>(field_audio::kFieldStandalone) == 0) mode_load_overlay_block(kBattleOverlay);
  at<s32>(field::kBattleNotRequested) = 0;
  at<s32>(field::kEncounterBattlePending) = 1;
  if (field_script::monitor_attached()) {
    qel_missing(kMonitorRollRoutine);
    __builtin_trap();
  }
}

// One counted step: the window runs down (a new one is drawn when it ends), every live entry
// counts down, and the first that reaches 0 is spent on a roll.
void count_encounter_step() {
  FieldWork& w = work();
  if (--w.encounter_window == 0) field_encounter_draw_steps();
  const s32 n = w.encounter_count < static_cast<s32>(kMaxEncounters)
                    ? w.encounter_count
                    : static_cast<s32>(kMaxEncounters);
  for (s32 i = 0; i < n; ++i) {
    if (w.encounter_steps[i] != kSpent) --w.encounter_steps[i];
  }
  for (s32 i = 0; i < n; ++i) {
    if (w.encounter_steps[i] != 0) continue;
    w.encounter_steps[i] = kSpent;
    const s32 k = roll_formation();
    if (k >= 0) request_battle(k);
    return;
  }
}

void start_jump(FieldActor& a) {
  a.flags |= FieldActor::kFlagJumpRequested;
  at<s32>(kUnreadJumpStartHistoryIndex) = at<s32>(field_party::kTrailIndices);
}

bool jump_blocked(FieldActor& a) {
  return field_actor_is_jump_blocked_by_floor(address_of(&a)) != 0;
}

void start_jump_unless_blocked(FieldActor& a) {
  if (!jump_blocked(a)) start_jump(a);
}

// On a still floor the counter runs over the actor's still frames; once past 32 a held jump
// button jumps off it. True when that jump took the frame's jump decision.
bool jump_off_still_floor(FieldActor& a) {
  s16& stuck = at<s16>(field::kPlayerStuckFrames);
  if ((a.floor_attribute & kStillFloor) == 0) {
    stuck = 0;
    return false;
  }
  bool still = true;
  for (u32 k = 0; k < 3; ++k)
    still = still && a.last_position[k] == field_actors::whole(a.position[k]);
  if (still) ++stuck;
  if (stuck <= kStuckLimit) return false;
  stuck = kStuckLimit;
  if ((held() & kJumpButton) == 0 || (a.flags & kFlagsRefusingJump) != 0 || !no_menu()) {
    return false;
  }
  start_jump_unless_blocked(a);
  return true;
}

void jump_by_press(FieldActor& a) {
  if ((a.flags & kFlagsRefusingJump) == 0 && (a.floor_attribute & kStillFloor) == 0 && no_menu()) {
    start_jump_unless_blocked(a);
  }
}

// The repeat-delay rule: after a jump, presses only count the delay down until it has run out.
void jump_with_repeat_delay(FieldActor& a) {
  FieldWork& w = work();
  if (!jump_pressed()) {
    if (w.repeat_remaining != 0) --w.repeat_remaining;
  } else if (w.repeat_remaining != 0) {
    --w.repeat_remaining;
  } else if (no_menu() && !jump_blocked(a)) {
    start_jump(a);
    a.current_animation = kNoRepeatAnimation;
    w.repeat_remaining = w.repeat_delay;
    if (w.repeat_remaining != 0) --w.repeat_remaining;
  }
}

// The held directions through the d-pad table: a heading relative to the camera, or a negative
// entry (no movement) as it stands.
s16 dpad_heading() {
  const u32 table = work().dpad_table != 0 ? kDpadAltHeadings : kDpadHeadings;
  const s32 e = at<s16>(table + 2 * ((static_cast<u32>(~held()) >> 12) & 15));
  return static_cast<s16>(e >= 0 ? (e - field::view().angle) & 0xFFF : e);
}

void no_control(FieldActor& a) {
  a.heading = FieldActor::kNoHeading;
  advance(1);
}

}  // namespace

extern "C" {

void field_event_request_player_control() {
  FieldActor& a = current();
  if ((a.flags & FieldActor::kFlagControlled) == 0) {
    if (work().preserve_nonplayer_motion == 0) a.flags |= kFlagPreservedMotion;
    advance(1);
    return;
  }
  if (choice_open() || work().encounter_inhibition != 0) {
    no_control(a);
    return;
  }
  if (held() > 0x0FFF && step_counts()) count_encounter_step();
  at<s32>(field::kPlayerControlPolled) = 1;
  if (!jump_off_still_floor(a)) {
    if (work().jump_mode == 0) {
      if (jump_pressed()) jump_by_press(a);
    } else {
      jump_with_repeat_delay(a);
    }
  }
  a.heading = dpad_heading();
  advance(1);
}

void field_event_loop_player_control() {
  const u16 pc = current().pc;
  field_event_request_player_control();
  current().pc = pc;
  field_script::yield_requested() = 1;
}

void field_event_set_controlled() {
  const s32 n = field_event_read_actor_index(1);
  if (n != field::kNoActor) {
    FieldWork& w = work();
    w.followers_idle = n != at<s32>(field::kModePartyActors) ? 1 : 0;
    w.controlled = n;
    w.camera_actor = static_cast<u16>(n);
    for (s32 i = 0; i < at<s32>(field::kEventActorCount); ++i) {
      field_script::actor(i).flags &= ~(FieldActor::kFlagControlled | kFlagPreservedMotion);
    }
    field_script::actor(n).flags |= FieldActor::kFlagControlled;
  }
  advance(2);
}

void field_event_set_dpad_table() {
  work().dpad_table = field_script::operand_byte(1);
  advance(2);
}

void field_event_store_controlled_character() {
  field_event_store_flags(field_script::actor(work().controlled).party_character);
}

void field_event_store_own_character() { field_event_store_flags(current().party_character); }

}  // extern "C"
