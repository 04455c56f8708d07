// The battle turn and results test module's doubles: the battle frame and its wait (the wait
// leaves the script's next key), the frame counting
// each sprite's countdown and each gear load down, and the battle sprites', camera's, HUD's,
// objects' and loads' services logging themselves as their callers see them.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/resolve/resolve.h"
#include "battle/turn/turn.h"
#include "battle_turn_results_ids.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "sprite/sprite.h"
#include "tests/battle/shared/module/battle_sprite_doubles.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_turn_results_test;

namespace {

constexpr u8 kKeyCancel = 5;

void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0) {
  append_call(kLog, kLogCapacity, {tag, a, b, c, d, e});
}

}  // namespace

extern "C" {

void battle_wait_frame() {
  log(kTagWaitFrame, at<u8>(battle::kTargetCursorSlot), at<u16>(battle::kTargetCandidateMask));
  const u32 count = at<u32>(kKeyScript);
  u32& next = at<u32>(kKeyScript + 4);
  u8 key = kKeyCancel;
  if (next < count && next < kKeyScriptCapacity) key = at<u8>(kKeyScriptKeys + next++);
  battle::pressed_key() = key;
}

void battle_run_frame() {
  log(kTagRunFrame);
  at<u32>(kFramesRun) += 1;
  step_sprite_countdowns();
  s32& loads = at<s32>(battle::kGearObjectLoadCount);
  if (loads > 0) --loads;
}

void battle_upload_requested_images() { log(kTagUploadImages); }
void battle_highlight_slots(u16 mask) { log(kTagHighlight, mask); }
void battle_camera_start_move(s32 mask) { log(kTagCameraMove, static_cast<u32>(mask)); }
void battle_slot_swap_sprite_for_gear(u8 slot) { log(kTagSwapSprite, slot); }
void battle_start_object_script_on_own_stack(u32 object, u32 mask, u32 script) {
  log(kTagObjectScript, object, mask, script);
}
void battle_wait_objects_idle() { log(kTagObjectsIdle); }
void battle_finish_loads() { log(kTagFinishLoads); }
void battle_write_party_to_game_data() { log(kTagWriteBack); }

void battle_gear_load_start(s32 slot) {
  log(kTagGearLoad, static_cast<u32>(slot));
  at<s32>(battle::kGearObjectLoadCount) += 1;
}

void battle_damage_popup_show(u32 sprite, u32 amount, u32 kind) {
  log(kTagPopup, sprite, amount, kind, static_cast<u32>(at<s32>(battle::hud::kRunningTotal)),
      static_cast<u32>(at<s32>(battle::hud::kPopupColourKind)));
}

u32 battle_list_slot_sprites(u16 mask, u32 list, u32) { return list_mask_sprites(mask, list); }

u32 sprite_start_animation(u32 sprite, s32 animation) {
  log(kTagStartAnimation, sprite, static_cast<u32>(animation));
  start_counted_animation(sprite, animation, at<u32>(kFallFrames));
  return 0;
}

}  // extern "C"
