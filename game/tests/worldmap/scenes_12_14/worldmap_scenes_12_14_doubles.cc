// The scenes 12 and 14 test module's doubles of what their actors call but the slots, the
// wrap-around, the spline, the quads' restyling, the geometry and the C library's generator:
// each logs its call with its arguments.
#include "dispatch/routines.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/geometry.h"
#include "system/system.h"
#include "tests/shared/module/call_log_append.h"
#include "worldmap/effects.h"
#include "worldmap/worldmap.h"
#include "worldmap_scenes_12_14_ids.h"

using namespace worldmap_scenes_12_14_test;

namespace {

void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0) {
  const u32 words[kLogWords] = {tag, a, b, c, d, e};
  append_call(kLog, kLogCapacity, words);
}
u32 w(s32 v) { return static_cast<u32>(v); }
u32 pair(s32 lo, s32 hi) { return (w(lo) & 0xFFFF) | w(hi) << 16; }

}  // namespace

extern "C" {

void qel_loop_poll() {}
void qel_loop_spin() {}

u32 heap_alloc(u32 size, s32) {
  const u32 block = at<u32>(kHeapNext);
  at<u32>(kHeapNext) = block + ((size + 15) & ~15u);
  return block;
}
void heap_free(u32) {}

u32 worldmap_effects_start_emitters(s32 group, u32 position, u32 angles) {
  u32 xy = kNoValue, z = kNoValue, axy = kNoValue, az = kNoValue;
  if (position != 0) {
    const SVECTOR& p = folded<SVECTOR>(position);
    xy = pair(p.vx, p.vy);
    z = w(p.vz);
  }
  if (angles != 0) {
    const SVECTOR& r = folded<SVECTOR>(angles);
    axy = pair(r.vx, r.vy);
    az = w(r.vz);
  }
  log_call(kStartEmitters, w(group), xy, z, axy, az);
  return 0;
}
u32 worldmap_effects_stop_emitters(s32 group) {
  log_call(kStopEmitters, w(group));
  return 0;
}
void worldmap_objects_link(s32 parent, s32 child) { log_call(kObjectsLink, w(parent), w(child)); }
s32 worldmap_terrain_get_wave_height(s32 x, s32 z) {
  log_call(kWaveHeight, w(x), w(z));
  return wave_height(x, z);
}

// The orbit placement logs the angles it was given and writes a recognisable eye and point.
void worldmap_camera_place_orbit(s32 distance, u32 angles) {
  const SVECTOR& a = folded<SVECTOR>(angles);
  log_call(kPlaceOrbit, w(distance), pair(a.vx, a.vy), w(a.vz));
  ViewSetup& v = at<ViewSetup>(game_globals::worldmap_view_setup);
  v.eye = {kOrbitEye[0], kOrbitEye[1], kOrbitEye[2], kOrbitEye[3]};
  v.at = {kOrbitAt[0], kOrbitAt[1], kOrbitAt[2], kOrbitAt[3]};
}
void worldmap_camera_build_look_at() { log_call(kLookAt); }
// The angles are the matrix's last row, so a caller's use of them can be told apart.
void worldmap_get_matrix_angles(u32 matrix, u32 angles) {
  log_call(kMatrixAngles, matrix, angles);
  const MATRIX& m = folded<MATRIX>(matrix);
  SVECTOR& a = folded<SVECTOR>(angles);
  a.vx = m.m[2][0];
  a.vy = m.m[2][1];
  a.vz = m.m[2][2];
}
void sound_play_effect(s32 effect) { log_call(kPlayEffect, w(effect)); }
void sound_play_effect_on_channels_12_13(s32 effect) { log_call(kPlayEffect1213, w(effect)); }
void console_output_char(s32) {}
void console_set_external_block(u32) {}

}  // extern "C"
