// The world-map scenes test module's doubles of everything the start and leave routines and the
// scene cameras and rig call but the slots, the wrap-around, the copies, the primitive attributes
// and what the shared start and leave doubles stand for: each logs its call with its arguments;
// the polls of the sample upload, the music file's size and the ground distance come from words
// the host sets.
#include "dispatch/routines.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/cd.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"
#include "tests/shared/module/call_log_append.h"
#include "tests/worldmap/shared/module/worldmap_start_leave_doubles.h"
#include "worldmap/effects.h"
#include "worldmap/worldmap.h"
#include "worldmap_scenes_ids.h"

using namespace worldmap_scenes_test;

// The shared doubles' log and this suite's own: the suite's place and capacity.
void worldmap_start_leave::log_call(u32 tag, u32 a, u32 b, u32 c) {
  const u32 words[kLogWords] = {tag, a, b, c};
  append_call(kLog, kLogCapacity, words);
}

namespace {

s32& input(u32 address) { return at<s32>(address); }
u32 w(s32 v) { return static_cast<u32>(v); }
u32 pair(s32 lo, s32 hi) { return (w(lo) & 0xFFFF) | w(hi) << 16; }
constexpr u8 kTransferBusy = 0x10;

}  // namespace

extern "C" {

// The sample upload ends after the polls the host asks.
void qel_loop_poll() {
  u8& flags = at<u8>(sound_driver::kFlags);
  if ((flags & kTransferBusy) == 0) return;
  log_call(kBusyPoll);
  if (--input(kBusyPolls) <= 0) flags = static_cast<u8>(flags & ~kTransferBusy);
}
void qel_loop_spin() {
  log_call(kSpin);
  if (input(kPendingReads) > 0) input(kPendingReads) -= 1;
}

void MoveImage(u32 rect, s32 x, s32 y) {
  const RECT& r = folded<RECT>(rect);
  log_call(kMoveImage, pair(r.x, r.y), pair(r.w, r.h), pair(x, y));
}
void worldmap_fade_saved_screen(s32 frames, s32 level, s32 step, s32 blend) {
  log_call(kFadeSavedScreen, w(frames), w(level), pair(blend, step));
}
void worldmap_unpack_scene_area_data() { log_call(kUnpackSceneAreaData); }
void worldmap_read_area_sound_bank() { log_call(kReadSoundBank); }
// The sound files' reading starts the upload that keeps the driver busy.
void worldmap_read_area_sound_files() {
  log_call(kReadSoundFiles);
  if (input(kBusyPolls) > 0) at<u8>(sound_driver::kFlags) |= kTransferBusy;
}
s32 cd_get_aligned_file_size(s32 file) {
  log_call(kFileSize, w(file));
  return input(kMusicFileSize);
}
// The position's SVECTOR, when there is one, in place of its address.
u32 worldmap_effects_start_emitters(s32 group, u32 position, u32 angles) {
  if (position == 0) {
    log_call(kStartEmitters, w(group), 0, angles);
  } else {
    const SVECTOR& p = folded<SVECTOR>(position);
    log_call(kStartEmitters, w(group), pair(p.vx, p.vy), pair(p.vz, static_cast<s32>(angles)));
  }
  return 0;
}

// The orbit placement logs the angles it was given and writes a recognisable eye and point.
void worldmap_camera_place_orbit(s32 distance, u32 angles) {
  const SVECTOR& a = folded<SVECTOR>(angles);
  log_call(kPlaceOrbit, w(distance), pair(a.vx, a.vy), w(a.vz));
  ViewSetup& v = at<ViewSetup>(game_globals::worldmap_view_setup);
  v.eye = {kOrbitEye[0], kOrbitEye[1], kOrbitEye[2], kOrbitEye[3]};
  v.at = {kOrbitAt[0], kOrbitAt[1], kOrbitAt[2], kOrbitAt[3]};
}
void worldmap_get_matrix_angles(u32 matrix, u32 angles) { log_call(kMatrixAngles, matrix, angles); }
// The two points' y and x words (20.12), the distance from the host.
s32 worldmap_get_ground_distance(u32 a, u32 b) {
  const VECTOR& p = folded<VECTOR>(a);
  const VECTOR& q = folded<VECTOR>(b);
  log_call(kGroundDistanceCall, w(p.vy), w(q.vx), w(q.vz));
  return input(kGroundDistance);
}
void worldmap_objects_link(s32 parent, s32 child) { log_call(kObjectsLink, w(parent), w(child)); }
void sound_play_effect(s32 effect) { log_call(kPlayEffect, w(effect)); }
void sound_set_effect_volume(s32 effect, s32 volume) {
  log_call(kSetEffectVolume, w(effect), w(volume));
}
void sound_slide_effect_volume(s32 effect, s32 target, s32 ticks) {
  log_call(kSlideEffectVolume, w(effect), w(target), w(ticks));
}

}  // extern "C"

// The geometry routines have C++ linkage.
void SetGeomScreen(s32 h) { log_call(kGeomScreen, w(h)); }
// The rotation's angles written into its first row, the rest marked.
void RotMatrixYXZ(u32 angles, u32 m) {
  const SVECTOR& a = folded<SVECTOR>(angles);
  MATRIX& r = folded<MATRIX>(m);
  for (s32 i = 0; i < 3; i++) {
    for (s32 j = 0; j < 3; j++) r.m[i][j] = static_cast<s16>(0x700 + 16 * i + j);
  }
  r.m[0][0] = a.vx;
  r.m[0][1] = a.vy;
  r.m[0][2] = a.vz;
}
