// The arena view test module's doubles: the menu overlay and the sound driver's effect calls
// logged; the computer opponent's special charge check answered from the host's words.
#include "arena/actor.h"
#include "arena_view_ids.h"
#include "runtime/memory.h"
#include "runtime/types.h"

using namespace arena_view_test;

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
void arena_menu_draw_overlay(u32 ot) { log(kMenuOverlay, ot); }
void sound_stop_all_effects() { log(kStopAll); }
void sound_stop_effect_on_channel(s32 channel) { log(kStopChannel, static_cast<u32>(channel)); }
void sound_play_effect_on_channel_volume_pan(s32 effect, s32 channel, s32 volume, s32 pan) {
  log(kPlayVolumePan, static_cast<u32>(effect), static_cast<u32>(channel), static_cast<u32>(volume),
      static_cast<u32>(pan));
}
void sound_set_effect_volume_on_channel(s32 channel, s32 volume) {
  log(kSetVolume, static_cast<u32>(channel), static_cast<u32>(volume));
}
void sound_set_effect_pan_on_channel(s32 channel, s32 pan) {
  log(kSetPan, static_cast<u32>(channel), static_cast<u32>(pan));
}
// Level 0 asks whether the special is still short; the host says per side.
s32 arena_brain_check_special_charge(u32 actor, s32 level) {
  const u32 side = actor == arena::kFirstActor ? 0 : 1;
  const s32 word = at<s32>(kChargeMarks + 4 * side);
  return level == 0 ? (word == 0 ? 1 : 0) : (word == 2 ? 1 : 0);
}
}  // extern "C"
