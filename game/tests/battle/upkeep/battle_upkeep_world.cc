// The turn upkeep test module's doubles: a battle frame that counts the tasks down and ends a
// drain pose after the frames the host sets, a wait that marks the action finished or the
// command given after the host's count, the sprites' animation start writing the animation
// byte, the shown conditions and attackable slots from the host's cells, and the HUD, objects,
// camera, standing commands and command executors logging themselves.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/objects/objects.h"
#include "battle/resolve/resolve.h"
#include "battle/scene/scene.h"
#include "battle/turn/turn.h"
#include "battle_upkeep_ids.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "sprite/sprite.h"
#include "system/task.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_upkeep_test;

namespace {

constexpr u32 kMissingFrames = 0xB186;
constexpr u32 kAnimationByte = 175;
constexpr s32 kDrainPose = 10;

void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0) {
  // Unused arguments go in as zeros, so each call passes six words: the tag and five values.
  append_call(kLog, kLogCapacity, {tag, a, b, c, d, e});
}
u32& cell(u32 address) { return at<u32>(address); }
u8& animation_byte(u32 sprite) { return folded<u8>(sprite + kAnimationByte); }
u32 last_slot = 0;
// Last sprite to start the drain pose, 0 until one does. It is kept after the pose ends, so a
// later pose countdown writes to the same sprite.
u32 pose_sprite = 0;

// Shared by both frame doubles, so a loop waiting on a condition that never comes still ends. With
// a limit of 3, frames 1 to 3 pass and the fourth stops the run.
void count_frame() {
  cell(kFramesRun) += 1;
  if (cell(kFramesRun) > cell(kFrameLimit)) {
    qel_missing(kMissingFrames);
    __builtin_trap();
  }
}

}  // namespace

extern "C" {

void battle_run_frame() {
  count_frame();
  // Tasks run out before the pose starts counting. With 2 tasks and 3 pose frames, frames 1 and 2
  // lower the tasks, 3 to 5 lower the pose, and frame 5 changes the animation byte.
  if (cell(kTasksLeft) != 0) {
    cell(kTasksLeft) -= 1;
  } else if (cell(kPoseFrames) != 0) {
    cell(kPoseFrames) -= 1;
    if (cell(kPoseFrames) == 0 && pose_sprite != 0) {
      animation_byte(pose_sprite) = static_cast<u8>(cell(kPoseAfter));
    }
  }
  log(kTagRunFrame);
}
s32 battle_count_active_tasks() { return static_cast<s32>(cell(kTasksLeft)); }
void battle_wait_frame() {
  count_frame();
  TurnState& t = battle::turn_state();
  // Logged before the countdowns below, so the entry comes ahead of any flag this wait raises.
  log(kTagWaitFrame, at<u8>(battle::kAutoActionRunning));
  // Zero means never: testing it first keeps the unsigned count from wrapping. A count of 1 raises
  // the flag on the first wait, 3 on the third.
  if (cell(kFinishAfter) != 0 && --cell(kFinishAfter) == 0) t.actionFinished = 1;
  if (cell(kGiveCommandAfter) != 0 && --cell(kGiveCommandAfter) == 0) t.commandGiven = 1;
}
u32 sprite_start_animation(u32 sprite, s32 animation) {
  log(kTagStartAnimation, sprite, static_cast<u32>(animation));
  animation_byte(sprite) = static_cast<u8>(animation);
  if (animation == kDrainPose) pose_sprite = sprite;
  return 0;
}
void battle_damage_popup_show(u32 sprite, u32 amount, u32 kind) {
  log(kTagPopup, sprite, amount, kind, at<u32>(battle::kCurrentMenu),
      at<u8>(battle::hud::kTotalSuppressed));
}
void battle_total_popup_hide() {
  // Samples the flags and task count at the moment of the call, which lets the log show what was
  // set before the hide.
  log(kTagPopupHide, at<u8>(battle::hud::kTotalSuppressed), at<u8>(task::kNewTasksActive),
      static_cast<u32>(at<s32>(task::kActiveMainCount)));
}
void battle_wait_sprites_settled() { log(kTagSettled); }
void battle_slot_sprite_face_side(u8 slot) {
  last_slot = slot;
  log(kTagFaceSide, slot);
}
s32 battle_knock_down_slots() {
  log(kTagKnockDown);
  return 0;
}
u32 battle_status_get_shown_condition(u8 slot) { return at<u8>(kConditions + slot % 11); }
u32 battle_find_or_destroy_effect_sprites(u32 owner, u32 tag, u32 mode) {
  log(kTagFind, owner, tag, mode);
  // The range test comes before the shift, as shifting a 32-bit value by 32 or more is undefined.
  // With cell value 4, only tag 2 in mode 0 is found.
  return mode == 0 && tag < 32 && (cell(kEffectsFound) >> tag & 1) != 0 ? 1 : 0;
}
u32 sprite_create_child(u32 parent, u32 header, u32 source) {
  log(kTagCreateChild, parent, header, source, at<u8>(task::kNewTasksActive));
  const u32 child = cell(kNextChild);
  // Children lie 256 bytes apart, so their animation bytes at offset 175 stay distinct. A zero
  // cell is left alone and keeps returning 0.
  if (child != 0) cell(kNextChild) = child + 256;
  return child;
}
void battle_update_alive_mask() { log(kTagAliveMask); }
void battle_publish_panel_refresh_flags() { log(kTagPanelFlags); }

u32 battle_can_attack_slot(u8, u8 target) {
  // Bit n of the mask answers for target n, whoever attacks; targets from 16 up are refused.
  return target < 16 && (cell(kAttackable) >> target & 1) != 0 ? 1 : 0;
}
void battle_end_defending(u8 slot) { log(kTagEndDefending, slot); }
void battle_start_defending(u8 slot) { log(kTagStartDefending, slot); }
void battle_board_gear(u8 slot) { log(kTagBoard, slot); }
void battle_camera_start_move(s32 mask) { log(kTagCameraMove, static_cast<u32>(mask)); }
u32 battle_plan_approach_route(u8 slot, u8 target) {
  log(kTagRoute, slot, target);
  return cell(kRoute);
}
void battle_menu_open_turn(s32 event_driven, s32 slot, s32 target, s32 next) {
  log(kTagMenuOpen, static_cast<u32>(event_driven), static_cast<u32>(slot),
      static_cast<u32>(target), static_cast<u32>(next));
}
// Wraps over eleven slots: 3 gives 4, and 10 gives 0.
u8 battle_find_next_turn_slot(u8 skip) { return static_cast<u8>((skip + 1) % 11); }
u32 battle_execute_attack_step(u8 slot, u8 paid) {
  const TurnState& t = battle::turn_state();
  log(kTagAttackStep, slot, paid, t.stepCommand, at<u8>(battle::kAttackApproachDone),
      t.eventCursor);
  return 0;
}
void battle_execute_chosen_art(u8 slot) {
  // The art and ep are read at call time, so a change made to either beforehand shows in the
  // entry.
  log(kTagArt, slot, battle::turn_state().chosenArt, battle::combatant(slot).pilot.ep);
}
void battle_close_actor_event_queue(u8 slot) { log(kTagCloseQueue, slot); }
void battle_leave_formation_group(u8 slot) { log(kTagLeaveGroup, slot); }

}  // extern "C"
