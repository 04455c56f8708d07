// The single actions: the acting sprite, the start request, and the loads, which need the
// action's own files.
#include "battle/battle.h"
#include "battle/mode/event_script.h"
#include "battle/sprites/sprites.h"
#include "battle/turn/turn.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"

namespace {

using namespace battle;

constexpr u32 kCountFinishedMotionCode = 0x800BF5E8;  // battle_count_finished_motion
constexpr s32 kKeepNone = -1;

}  // namespace

extern "C" {

void battle_single_action_set_actor(u32 sprite) { at<u32>(kActingSprite) = sprite; }

void battle_request_single_action_start(u32 sprite) { at<u32>(kSingleActionStartRequest) = sprite; }

// The action argument is unused: what gets loaded depends on the acting sprite, so that must be
// set beforehand.
void battle_single_action_load(u32) {
  const u32 acting = at<u32>(kActingSprite);
  // Zero means no acting sprite, so it is never passed to sprite_slot.
  const u32 slot = acting != 0 ? sprite_slot(acting) : kSlotCount;
  battle_end_party_sprites(is_party_slot(slot) ? static_cast<s32>(slot) : kKeepNone);
  battle_single_action_read_files();
}

u32 battle_single_action_start() {
  battle_single_action_read_files();
  return 0;
}

// Blocks until a motion completion is counted, running battle frames itself meanwhile, and only
// then loads.
void battle_single_action_load_during_motion(u32 action, u32 sprite) {
  s32& finished = at<s32>(battle_sprites::kFinishedMotionCount);
  // Cleared before the callback is installed, so a count left from an earlier motion cannot end
  // the wait at once.
  finished = 0;
  sprite_set_completion_callback(sprite, kCountFinishedMotionCode);
  while (finished == 0) {
    battle_run_frame();
    qel_loop_poll();
  }
  // Detached before the load, so the sprite's later motions no longer reach the counter.
  sprite_set_completion_callback(sprite, 0);
  battle_single_action_load(action);
}

}  // extern "C"
