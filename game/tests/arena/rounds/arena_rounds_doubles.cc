// The arena rounds test module's doubles: the pad queue delivers the host's scripted states, the
// banners collect their lines, and the mode, pause, scene-script, window, display and glow calls
// the bout makes are logged. The fighters' model placement and pose flags are nobody's concern
// here (the model's points come from the fighting suite's table). The doubles of routines the arena
// view's or the scene scripts' sources define are weak: the benchmark's module, which links the
// view, draws for real, and the scene suite's runs the scripts.
#include "arena/actor.h"
#include "arena_rounds_ids.h"
#include "runtime/memory.h"
#include "system/geometry.h"
#include "system/pad.h"

using namespace arena_rounds_test;

namespace {
void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0) {
  u32& n = at<u32>(kBoutLog);
  if (n >= kBoutLogLimit) return;
  const u32 r = kBoutLog + 4 + 16 * n;
  at<u32>(r) = tag;
  at<u32>(r + 4) = a;
  at<u32>(r + 8) = b;
  at<u32>(r + 12) = c;
  n++;
}

void deliver(u32 i) {
  const PadState& s = at<PadState>(kPadStates + 8 + kPadStateBytes * i);
  at<u16>(pad::kPort0Pressed) = s.pressed0;
  at<u16>(pad::kPort0Held) = s.held0;
  at<u16>(pad::kPort0Pressed + pad::kPortStride) = s.pressed1;
  at<u16>(pad::kPort0Held + pad::kPortStride) = s.held1;
}
u32& pad_count() { return at<u32>(kPadStates); }
u32& pad_next() { return at<u32>(kPadStates + 4); }
}  // namespace

extern "C" {
u32 pad_dequeue_state() {
  const u32 waiting = pad_count() - pad_next();
  if (pad_next() >= pad_count() || pad_next() >= kPadStateLimit) return 0;
  deliver(pad_next()++);
  return waiting;
}
void pad_merge_queued_states() {
  while (pad_next() < pad_count() && pad_next() < kPadStateLimit) deliver(pad_next()++);
  log(kPadsMerged);
}
void pad_clear_queue() {
  pad_next() = pad_count();
  at<s32>(pad::kQueueOverflowed) = 0;
  log(kPadsCleared);
}
__attribute__((weak)) void arena_text_draw_line_centered(u32 text) {
  u32 n = 0;
  while (n < kBannerBytes - 1 && at<u8>(kBanners + n) != 0) n++;
  for (u32 i = 0; n < kBannerBytes - 2 && folded<u8>(text + i) != 0; i++) {
    at<u8>(kBanners + n++) = folded<u8>(text + i);
  }
  at<u8>(kBanners + n++) = '|';
  at<u8>(kBanners + n) = 0;
}
void console_place_cursor_and_line_start(s32, s32) {}
__attribute__((weak)) void arena_mode_set_state(s32 state) {
  log(kSetState, static_cast<u32>(state));
}
void arena_menu_open_pause(s32 kind) { log(kOpenPause, static_cast<u32>(kind)); }
__attribute__((weak)) void arena_scene_start_script(u32 script) { log(kSceneStart, script); }
__attribute__((weak)) void arena_scene_run_script() { log(kSceneRun); }
void arena_mode_exit() { log(kModeExit); }
__attribute__((weak)) void arena_display_clear_buffers() { log(kClearBuffers); }
void arena_glow_draw_shade_tile(u32, s32 level, s32 subtract) {
  log(kShadeTile, static_cast<u32>(level), static_cast<u32>(subtract));
}
__attribute__((weak)) void arena_effect_advance_frame() { log(kAdvanceFrame); }
void window_queue_message(u32 window, u32 text) { log(kQueueMessage, window, text); }
void window_release_queue_if_idle(u32 window) { log(kReleaseQueue, window); }
u32 text_get_resource_entry(u32 table, u32 n) {
  log(kTextEntry, table, n);
  return table + 4 * n;
}
__attribute__((weak)) void arena_view_draw_arena(u32 rig) { log(kView, rig); }
__attribute__((weak)) u32 arena_rounds_more_entries(u32) { return 0xFFFFFFFF; }
__attribute__((weak)) void arena_effect_spawn_ground_particles(u32 point) {
  const VECTOR& p = folded<VECTOR>(point);
  log(kGroundParticles, static_cast<u32>(p.vx), static_cast<u32>(p.vz));
}
__attribute__((weak)) void arena_actor_place_model(u32) {}
__attribute__((weak)) void arena_actor_store_pose_flags(u32) {}
}  // extern "C"
