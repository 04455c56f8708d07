// The member change widgets test module's doubles: the pad's controller answers and state queue
// from the script, the queue's clearing, and the sound driver's calls, logged.
#include "menu_member_change_entries.h"
#include "runtime/memory.h"
#include "system/pad.h"

using namespace menu_member_change_test;

namespace {

void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0) {
  const u32 n = at<u32>(kLog);
  if (n < kLogCapacity) {
    const u32 entry = kLog + 4 + 4 * kLogWords * n;
    at<u32>(entry) = tag;
    at<u32>(entry + 4) = a;
    at<u32>(entry + 8) = b;
    at<u32>(entry + 12) = c;
  }
  at<u32>(kLog) = n + 1;
}

}  // namespace

extern "C" {

s32 pad_get_controller_kind(u32) {
  u32& absent = at<u32>(kPadScript);
  if (absent == 0) return 1;
  absent -= 1;
  at<s32>(pad::kVblankCount) += 1;
  log_call(kTagNoController, at<u32>(pad::kVblankCount));
  return 0;
}

u32 pad_dequeue_state() {
  const u32 count = at<u32>(kPadScript + 4);
  u32& next = at<u32>(kPadScript + 8);
  if (next >= count || next >= kPadCapacity) return 0;
  at<u16>(pad::kPort0Repeated) = at<u16>(kPadStates + 4 * next);
  at<u16>(pad::kPort0Pressed) = at<u16>(kPadStates + 4 * next + 2);
  next += 1;
  return 1;
}

void pad_clear_queue() {
  log_call(kTagClearQueue, at<u32>(kPadScript + 4) - at<u32>(kPadScript + 8));
  at<u32>(kPadScript + 8) = at<u32>(kPadScript + 4);
  at<s32>(pad::kQueueOverflowed) = 0;
}

void sound_play_effect_on_last_channels(s32 effect) {
  log_call(kTagSound, static_cast<u32>(effect));
}
void sound_silence_voices() { log_call(kTagSilence); }
void sound_restore_voices() { log_call(kTagRestore); }

}  // extern "C"
