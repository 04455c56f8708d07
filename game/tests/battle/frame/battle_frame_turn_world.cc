// The battle frame test module's doubles of what the target choice and the knock-down ask of
// the battle's sprites, camera, HUD and objects: the highlight logs the cursor and hands the
// host a yield once a pass, the fall's animation lasts the host's frames, and the sprite list
// holds the mask's sprites lowest slot first.
#include "battle/battle.h"
#include "battle/resolve/resolve.h"
#include "battle/turn/turn.h"
#include "battle_frame_ids.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "tests/battle/shared/module/battle_sprite_doubles.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_frame_test;

namespace {

void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0) {
  append_call(kLog, kLogCapacity, {tag, a, b, c, d, e});
}

}  // namespace

extern "C" {

void battle_highlight_slots(u16 mask) {
  log(kTagHighlight, mask, at<u8>(battle::kTargetCursorSlot));
  qel_yield(kHighlightYield);
}
void battle_camera_start_move(s32 mask) { log(kTagCameraMove, static_cast<u32>(mask)); }
void battle_upload_requested_images() { log(kTagUploadImages); }
void battle_start_object_script_on_own_stack(u32 object, u32 mask, u32 script) {
  log(kTagObjectScript, object, mask, script);
}
void battle_damage_popup_show(u32, u32, u32) {}

u32 battle_list_slot_sprites(u16 mask, u32 list, u32) { return list_mask_sprites(mask, list); }

u32 sprite_start_animation(u32 sprite, s32 animation) {
  log(kTagStartAnimation, sprite, static_cast<u32>(animation));
  start_counted_animation(sprite, animation, at<u32>(kFallFrames));
  return 0;
}

}  // extern "C"
