// The arena scene effects test module's doubles: the sound driver's effect calls logged, and
// the wide view's reveals, the debug console and the sound transfers doing nothing.
#include "arena_scene_effects_ids.h"
#include "runtime/memory.h"
#include "runtime/types.h"

using namespace arena_scene_effects_test;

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
}  // extern "C"
