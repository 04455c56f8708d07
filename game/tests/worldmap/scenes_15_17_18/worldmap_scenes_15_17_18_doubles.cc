// Doubles of what the actors of scenes 15, 17 and 18 call but the slots, the camera's easing and
// placement, the wrap-around, the geometry, the quads' restyling and the random numbers: each
// logs its call; the terrain height, the matrix angles and the queued counts come from words
// the host sets.
#include "dispatch/routines.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/gpu.h"
#include "tests/shared/module/call_log_append.h"
#include "worldmap/effects.h"
#include "worldmap/worldmap.h"
#include "worldmap_scenes_15_17_18_ids.h"

using namespace worldmap_scenes_15_17_18_test;

namespace {

void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0) {
  const u32 words[kLogWords] = {tag, a, b, c};
  append_call(kLog, kLogCapacity, words);
}
s32& input(u32 address) { return at<s32>(address); }
u32 w(s32 v) { return static_cast<u32>(v); }
u32 pair(s32 lo, s32 hi) { return (w(lo) & 0xFFFF) | w(hi) << 16; }

}  // namespace

extern "C" {

void qel_loop_poll() {}
void qel_loop_spin() {}

// The position's SVECTOR in place of its address, and the angles' y (0 without angles).
u32 worldmap_effects_start_emitters(s32 group, u32 position, u32 angles) {
  const SVECTOR& p = folded<SVECTOR>(position);
  const s32 yaw = angles == 0 ? 0 : folded<SVECTOR>(angles).vy;
  log_call(kStartEmitters, w(group), pair(p.vx, p.vy), pair(p.vz, yaw));
  return 0;
}
u32 worldmap_effects_stop_emitters(s32 group) {
  log_call(kStopEmitters, w(group));
  return 0;
}
void worldmap_effects_stop_particles(s32 group) { log_call(kStopParticles, w(group)); }
void sound_play_effect(s32 effect) { log_call(kPlayEffect, w(effect)); }
void worldmap_objects_link(s32 parent, s32 child) { log_call(kObjectsLink, w(parent), w(child)); }
s32 worldmap_terrain_get_height(s32 x, s32 z) {
  log_call(kTerrainHeight, w(x), w(z));
  return input(kGroundHeight);
}
void worldmap_get_matrix_angles(u32 matrix, u32 angles) {
  const MATRIX& m = folded<MATRIX>(matrix);
  log_call(kMatrixAnglesCall, pair(m.m[0][0], m.m[0][1]), w(m.m[0][2]));
  folded<SVECTOR>(angles) = at<SVECTOR>(kMatrixAngles);
}
void worldmap_terrain_free_blocks() { log_call(kFreeBlocks); }
void worldmap_terrain_reset_at() {
  const VECTOR& p = at<VECTOR>(game_globals::worldmap_player_position);
  log_call(kResetAt, w(p.vx), w(p.vz));
}
s32 worldmap_stream_step() {
  log_call(kStreamStep);
  return 0;
}
s32 VSync(s32 mode) {
  log_call(kVSync, w(mode));
  return 0;
}
s32 _sync() {
  log_call(kSync);
  return 0;
}
s32 worldmap_stream_count_queued() {
  const s32 n = input(kQueuedCounts);
  if (n > 0) input(kQueuedCounts) = n - 1;
  log_call(kCountQueued, w(n));
  return n;
}
void console_output_char(s32) {}
void console_set_external_block(u32) {}

}  // extern "C"
