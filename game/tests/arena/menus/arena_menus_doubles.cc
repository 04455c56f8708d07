// The arena menus test module's doubles: the sounds, the mode's state changes, the tutorial,
// the model loads, the select screen's wheels and picks, the pad queue's merge and the caption
// renderer logged; the controller kinds and the caption texts read from the host's words; the
// computer opponent's special charge check as the fighters' records give it.
#include "arena/actor.h"
#include "arena_menus_ids.h"
#include "runtime/memory.h"
#include "runtime/types.h"

using namespace arena_menus_test;

namespace {
void log(u32 call, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0) {
  const u32 n = at<u32>(kLogCount);
  if (n >= kLogRecords) return;
  const u32 r = kLog + 20 * n;
  at<u32>(r) = call;
  at<u32>(r + 4) = a;
  at<u32>(r + 8) = b;
  at<u32>(r + 12) = c;
  at<u32>(r + 16) = d;
  at<u32>(kLogCount) = n + 1;
}
}  // namespace

extern "C" {
void arena_sound_play_effect(s32 id) { log(kSound, static_cast<u32>(id)); }
void sound_stop_all_effects() { log(kStopEffects); }
void arena_mode_set_state(s32 state) { log(kSetState, static_cast<u32>(state)); }
void arena_scene_start_tutorial() { log(kTutorialStart); }
void arena_actor_load_model(u32 side, u32 model) { log(kLoadModel, side, model); }
void arena_select_draw_wheels() { log(kDrawWheels); }
void arena_select_step_first_pick() { log(kFirstPick); }
void arena_select_step_second_pick() { log(kSecondPick); }
void pad_merge_queued_states() { log(kMergePads); }
s32 pad_get_controller_kind(u32 port) { return at<s32>(kControllerKinds + 4 * (port & 1)); }
u32 text_get_resource_entry(u32 table, u32 n) { return at<u32>(table + 4 * n); }
s32 window_render_text_line(u32 text, u32 image, s16 width, u32 plane) {
  log(kRenderCaption, text, image, static_cast<u32>(width), plane);
  return at<s32>(kCaptionWidth);
}
s32 arena_brain_check_special_charge(u32 actor, s32 level) {
  const arena::Actor& a = folded<arena::Actor>(actor);
  const s32 sum = a.charge + a.unkBE;
  if (level == 0) return sum < 4096 ? 1 : 0;
  if (level == 1) return sum <= 4096 || static_cast<u32>(sum - 4081) / 20 < static_cast<u32>(a.hp);
  return 0;
}
}  // extern "C"
