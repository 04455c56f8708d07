// The arena scene test module's doubles: the message windows answer with the wait the host sets
// and log what the scripts ask of them, and the sound driver and the ground effects log their
// calls into the bout's log (weakly: the picture's module has the real ground effects and the
// bout view's silent sound).
#include "arena_scene_ids.h"
#include "runtime/memory.h"
#include "tests/arena/rounds/arena_rounds_ids.h"

using namespace arena_scene_test;

namespace {
void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0) {
  u32& n = at<u32>(arena_rounds_test::kBoutLog);
  if (n >= arena_rounds_test::kBoutLogLimit) return;
  const u32 r = arena_rounds_test::kBoutLog + 4 + 16 * n;
  at<u32>(r) = tag;
  at<u32>(r + 4) = a;
  at<u32>(r + 8) = b;
  at<u32>(r + 12) = c;
  n++;
}
}  // namespace

extern "C" {
u8 window_get_wait_state(u32) { return at<u8>(kWindowWait); }
void window_end_wait(u32 window) {
  log(kEndWait, window);
  at<u8>(kWindowWait) = 0;
  at<u32>(kWaitsEnded) += 1;
}
void window_open(u32 window, s32 image_x, s32, s32 screen_x, s32, s32, s32) {
  log(kWindowOpen, window, static_cast<u32>(image_x), static_cast<u32>(screen_x));
}
void window_close(u32 window) { log(kWindowClose, window); }
void sound_stop_seq(u32 seq) { log(kStopSeq, seq); }
__attribute__((weak)) void sound_stop_all_effects() { log(kStopEffects); }
__attribute__((weak)) void arena_effect_clear_ground_effects() { log(kClearGround); }
}  // extern "C"
