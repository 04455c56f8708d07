// The event script's entry for the current state, the actor animation start with its completion,
// the queued animation, the camera's hold and the command file's one-time install.
#include "battle/mode/event_script.h"

#include "battle/battle.h"
#include "battle/objects/object_life.h"
#include "battle/scene/scene.h"
#include "battle/setup/setup.h"
#include "battle/turn/turn.h"
#include "dispatch/routines.h"
#include "runtime/adapters.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "sprite/sprite.h"

namespace {

using namespace battle;

static_assert(__builtin_offsetof(EventThread, effectDone) == effect_script::kNotifyDone);

constexpr u32 kIdleByte = 176;
constexpr u8 kIdleOnFirst = 1, kIdleNone = 255;

ScriptState* script_state() {
  const u32 p = at<u32>(kStateOfEventScript);
  return p != 0 ? &folded<ScriptState>(p) : nullptr;
}

}  // namespace

extern "C" {

void battle_run_event_script() {
  // A battle without a script has nothing to run; one with a script needs the interpreter.
  if ((setup::formation_active().flags & setup::kEventScript) != 0) battle_event_script_interpret();
}

u32 battle_start_command_file_once() {
  const u32 file = at<u32>(kCommandFile);
  u8& started = at<u8>(kCommandFileStarted);
  if (started != 0 || file == 0) return 0;
  const u32 bank = battle_install_command_file_parts(file);
  started = 1;
  return bank;
}

void battle_event_script_start_actor_animation(u8 slot, s16 animation) {
  if (slot >= kSlotCount) return;
  at<s32>(kAreaEventIndex) = 1;
  const u32 sprite = area().sprites[slot];
  const u32 file = at<u32>(kCommandFile);
  if (animation < 0 && at<u8>(kCommandFileStarted) == 0 && file != 0) {
    battle_wait_for_disc();
    folded<Sprite>(sprite).sound_bank = battle_start_command_file_once();
    sprite_set_alternate_resource(sprite, file);
  }
  sprite_start_animation(sprite, animation);
  sprite_set_completion_callback(sprite, kCompleteActorActionCode);
  folded<u8>(sprite + kIdleByte) = animation == 1 ? kIdleOnFirst : kIdleNone;
}

void battle_event_script_complete_actor_action(u32 sprite) {
  const u32 slot = sprite_slot(sprite);
  ScriptState* state = script_state();
  if (state != nullptr && slot < kSlotCount) state->actionPending[slot] = 0;
  sprite_set_completion_callback(sprite, 0);
}

void battle_event_script_play_queued_animation(u32 sprite) {
  sprite_start_animation(sprite, static_cast<s8>(folded<u8>(sprite + kIdleByte)));
}

void battle_event_script_reset_camera() {
  battle_camera_set_resume_mode(0);
  battle_camera_set_mode(0);
  at<u8>(battle_camera::kHeld) = 1;
}

void battle_event_script_release_slot_model() {
  battle_camera_set_resume_mode(1);
  battle_camera_set_mode(1);
  at<u8>(battle_camera::kHeld) = 0;
}

// The interpreter passes a slot byte and a 16-bit animation number.
void qel_adapt_battle_event_script_start_actor_animation_void_i32i32(u32 a1, u32 a2) {
  battle_event_script_start_actor_animation(static_cast<u8>(a1), static_cast<s16>(a2));
}

}  // extern "C"
