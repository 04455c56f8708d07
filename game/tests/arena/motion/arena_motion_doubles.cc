// The arena motion test module's doubles: the command sounds, the pad vibration, the text
// cursor and the frame events logged.
#include "arena/effects.h"
#include "arena_motion_ids.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"

using namespace arena_motion_test;

namespace {
template <u32 N>
void log(const u32 (&words)[N]) {
  for (const u32 w : words) {
    u32& n = at<u32>(kLog);
    if (n >= kLogLimit) return;
    at<u32>(kLog + 4 + 4 * n) = w;
    n++;
  }
}
}  // namespace

extern "C" {
void arena_sound_play_command_sound(u32 actor, s32 command, u32 follow, s32 mode) {
  const u32 words[] = {kCommandSound, actor, static_cast<u32>(command), follow,
                       static_cast<u32>(mode)};
  log(words);
}
void arena_text_move_cursor(s32 x, s32 y) {
  const u32 words[] = {kTextCursor, static_cast<u32>(x), static_cast<u32>(y)};
  log(words);
}
void arena_frame_event_run(u32 actor, s32 frame, s32 frames) {
  const u32 words[] = {kFrameEvents, actor, static_cast<u32>(frame), static_cast<u32>(frames)};
  log(words);
}
void arena_actor_vibrate_pad(u32 actor, s32 strength) {
  const u32 words[] = {kVibrate, actor, static_cast<u32>(strength)};
  log(words);
}
}
