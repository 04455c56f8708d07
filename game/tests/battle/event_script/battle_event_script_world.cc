// The battle event-script test module's doubles and entries: the command file's install, the
// disc wait, the sprite calls, the frame, the message windows, the object scripts, the menu's
// state, the party sprites' end and the camera's modes log themselves; the frame finishes the
// acting sprite's motion when the host asks for it.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/mode/event_script.h"
#include "battle/objects/object_life.h"
#include "battle/scene/scene.h"
#include "battle/sprites/sprites.h"
#include "battle/turn/turn.h"
#include "battle_event_script_ids.h"
#include "dispatch/dispatchers.h"
#include "runtime/adapters.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_event_script_test;

namespace {

constexpr u32 kMissingFrames = 0xB1E0;
constexpr u32 kSpriteCallback = 104;

// Each record holds four words, so arguments left out are logged as 0 and look the same as
// arguments passed as 0.
void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0) {
  append_call(kLog, kLogCapacity, {tag, a, b, c});
}
// Returns a reference, so assigning through it writes the module's memory.
u32& cell(u32 address) { return at<u32>(address); }
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }

}  // namespace

extern "C" {

void battle_wait_for_disc() { log(kTagWaitDisc); }
// The host sets the answer beforehand, so a test can take the caller down either path.
u32 battle_install_command_file_parts(u32 file) {
  log(kTagInstall, file);
  return cell(kInstallAnswer);
}
void sprite_set_alternate_resource(u32 sprite, u32 resource) {
  log(kTagAlternate, sprite, resource);
}
// The animation is signed but logged as its bit pattern: -1 appears as 0xFFFFFFFF.
u32 sprite_start_animation(u32 sprite, s32 animation) {
  log(kTagAnimation, sprite, static_cast<u32>(animation));
  return 0;
}
// Stores the callback in the sprite's record as well as logging it, so later reads of that field
// find the value just set.
void sprite_set_completion_callback(u32 sprite, u32 callback) {
  log(kTagCallback, sprite, callback);
  folded<u32>(sprite + kSpriteCallback) = callback;
}
// Frames count from 1 when the host starts the counter at 0. The motion ends by equality, so with
// kMotionEndsAfter at 3 only the third frame raises the finished count, and 0 leaves the motion
// unfinished.
void battle_run_frame() {
  const u32 n = cell(kFramesRun) + 1;
  cell(kFramesRun) = n;
  log(kTagFrame, n);
  if (n == cell(kMotionEndsAfter)) at<s32>(battle_sprites::kFinishedMotionCount) += 1;
  // Bounds a script that would wait forever. A limit of 5 lets four frames return and stops in the
  // fifth, after it has been logged; a limit of 0 stops in the first. The trap keeps control from
  // going back to the waiting caller.
  if (n >= cell(kFrameLimit)) {
    qel_missing(kMissingFrames);
    __builtin_trap();
  }
}
void battle_show_message_window(s32 number) { log(kTagShowMessage, static_cast<u32>(number)); }
void battle_hide_message_window(s32 number) { log(kTagHideMessage, static_cast<u32>(number)); }
void battle_start_object_script_on_own_stack(u32 object, u32 mask, u32 script) {
  log(kTagObjectScript, object, mask, script);
}
void battle_menu_set_state(s32 state) { log(kTagMenuState, static_cast<u32>(state)); }
void battle_end_party_sprites(s32 keep) { log(kTagEndParty, static_cast<u32>(keep)); }
void battle_camera_set_resume_mode(s32 mode) { log(kTagResumeMode, static_cast<u32>(mode)); }
void battle_camera_set_mode(s32 mode) {
  // The held byte is read at the moment of the call, so the log shows whether it was set before or
  // after the mode change.
  log(kTagCameraMode, static_cast<u32>(mode), at<u8>(battle_camera::kHeld));
}

// Only the entry number comes in as a parameter; the operands are read from the block at kArgs,
// which the host must fill first. Entries without a result answer 0.
__attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kStartAnimation:
      qel_adapt_battle_event_script_start_actor_animation_void_i32i32(arg(0), arg(1));
      return 0;
    case kComplete:
      battle_event_script_complete_actor_action(arg(0));
      return 0;
    case kCompleteByRow:
      qel_icall_void_i32_67cb7ab2(arg(0), arg(1));
      return 0;
    case kRunScript:
      battle_run_event_script();
      return 0;
    case kStartOnce:
      return battle_start_command_file_once();
    case kControl:
      battle_area_event_run_control(arg(0), arg(1));
      return 0;
    case kStepGear:
      battle_area_event_step_gear();
      return 0;
    case kSetActor:
      battle_single_action_set_actor(arg(0));
      return 0;
    case kRequest:
      battle_request_single_action_start(arg(0));
      return 0;
    case kLoad:
      battle_single_action_load(arg(0));
      return 0;
    case kStart:
      return battle_single_action_start();
    case kPlayQueued:
      battle_event_script_play_queued_animation(arg(0));
      return 0;
    case kResetCamera:
      battle_event_script_reset_camera();
      return 0;
    case kReleaseSlotModel:
      battle_event_script_release_slot_model();
      return 0;
    case kPlayQueuedByRow:
      // The same dispatcher call as kCompleteByRow; the two words from the host alone decide which
      // function is reached.
      qel_icall_void_i32_67cb7ab2(arg(0), arg(1));
      return 0;
    case kResetCameraByRow:
      qel_icall_void__aa9e61f5(arg(0));
      return 0;
    case kLoadDuringMotion:
      battle_single_action_load_during_motion(arg(0), arg(1));
      return 0;
  }
  // An entry number with no case answers all ones, unlike the 0 of a finished void entry.
  return 0xFFFFFFFF;
}

}  // extern "C"
