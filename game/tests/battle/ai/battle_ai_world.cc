// The enemy AI test module's doubles: the text services hand out one text and a width the host
// sets; the image upload, the action list's play and the event script log themselves.
#include "battle/ai/ai.h"
#include "battle/battle.h"
#include "battle/mode/event_script.h"
#include "battle/turn/turn.h"
#include "battle_ai_ids.h"
#include "hooks/hooks.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_ai_test;

namespace {
void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0) {
  append_call(kLog, kLogCapacity, {tag, a, b, c, d, e});
}
}  // namespace

extern "C" {

u32 text_get_resource_entry(u32 table, u32 n) {
  log(kTagText, table, n);
  return kNameText;
}
s32 window_render_text_line(u32 text, u32 image, s16 width, u32 plane) {
  log(kTagRender, text, image, static_cast<u32>(width), plane);
  return static_cast<s32>(at<u32>(kNameWidth));
}
void battle_upload_image_and_wait(u32 rect, u32 image) { log(kTagUpload, rect, image); }
void battle_action_list_play(u8 slot) {
  log(kTagPlay, slot, battle::turn_state().actorSlot, battle::turn_state().actionFinished,
      at<u32>(battle::ai::kActionList), at<u32>(battle::ai::kActionList + 4));
}
void battle_run_event_script() { log(kTagEventScript, battle::turn_state().actorSlot); }

}  // extern "C"
