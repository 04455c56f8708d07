// The world-map scenes test module's doubles of everything the start and leave routines and the
// scene cameras and rig call but the slots, the wrap-around, the copies and the primitive
// attributes: each logs its call with its arguments; the waits' counts, the heap's blocks, the
// loaded wave bank, the created sequence and the ground distance come from words the host sets.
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
#include "worldmap_scenes_ids.h"
#include "worldmap/effects.h"
#include "worldmap/worldmap.h"

using namespace worldmap_scenes_test;

namespace {

void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0) {
  const u32 words[kLogWords] = {tag, a, b, c};
  append_call(kLog, kLogCapacity, words);
}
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

u32 heap_alloc(u32 size, s32 placement) {
  const u32 block = at<u32>(kHeapNext);
  at<u32>(kHeapNext) = block + ((size + 15) & ~15u);
  log_call(kHeapAlloc, size, w(placement), block);
  return block;
}
void heap_free(u32 block) { log_call(kHeapFree, block); }

void worldmap_init_display() { log_call(kInitDisplay); }
void MoveImage(u32 rect, s32 x, s32 y) {
  const RECT& r = folded<RECT>(rect);
  log_call(kMoveImage, pair(r.x, r.y), pair(r.w, r.h), pair(x, y));
}
s32 _sync() {
  log_call(kDrawSync);
  return 0;
}
void worldmap_fade_saved_screen(s32 frames, s32 level, s32 step, s32 blend) {
  log_call(kFadeSavedScreen, w(frames), w(level), pair(blend, step));
}
s32 cd_sync_reads(s32 mode) {
  log_call(kSyncReads, w(mode));
  return 0;
}
s32 cd_get_pending_read_count() { return input(kPendingReads); }
void worldmap_unpack_area_data() { log_call(kUnpackAreaData); }
void worldmap_unpack_scene_area_data() { log_call(kUnpackSceneAreaData); }
void worldmap_terrain_compute_cull_normals() { log_call(kCullNormals); }
void worldmap_read_area_sound_bank() { log_call(kReadSoundBank); }
void mode_stop_music() { log_call(kStopMusic); }
void worldmap_objects_build() { log_call(kObjectsBuild); }
void worldmap_upload_area_image() { log_call(kUploadAreaImage); }
void worldmap_terrain_upload_image() { log_call(kUploadTerrainImage); }
// The sound files' reading starts the upload that keeps the driver busy.
void worldmap_read_area_sound_files() {
  log_call(kReadSoundFiles);
  if (input(kBusyPolls) > 0) at<u8>(sound_driver::kFlags) |= kTransferBusy;
}
void worldmap_sky_init() { log_call(kSkyInit); }
void worldmap_billboards_resolve_lists() { log_call(kBillboardsResolve); }
void worldmap_clouds_scatter() { log_call(kCloudsScatter); }
void worldmap_texture_anim_create() { log_call(kTexAnimCreate); }
void worldmap_texture_anim2_create() { log_call(kTexAnim2Create); }
void worldmap_horizon_init() { log_call(kHorizonInit); }
void worldmap_effects_alloc_slots() { log_call(kEffectsAllocSlots); }
void sound_add_effect_bank(u32 bank) { log_call(kAddEffectBank, bank); }
u32 sound_load_wave_bank(u32 file) {
  log_call(kLoadWaveBank, file);
  return at<u32>(kWaveBankResult);
}
void cd_select_directory(u32 group, u32 sub) { log_call(kSelectDirectory, group, sub); }
void worldmap_terrain_reset_at() { log_call(kTerrainResetAt); }
s32 worldmap_stream_step() {
  log_call(kStreamStep);
  return 0;
}
s32 VSync(s32 mode) {
  log_call(kVSync, w(mode));
  return 0;
}
s32 worldmap_stream_count_queued() {
  const s32 n = input(kQueuedCounts);
  if (n > 0) input(kQueuedCounts) = n - 1;
  log_call(kStreamCountQueued, w(n));
  return n;
}
s32 cd_get_aligned_file_size(s32 file) {
  log_call(kFileSize, w(file));
  return input(kMusicFileSize);
}
u32 sound_create_seq(u32 data) {
  log_call(kCreateSeq, data);
  return at<u32>(kCreatedSeq);
}
void sound_play_seq(u32 seq, s32 level) { log_call(kPlaySeq, seq, w(level)); }
void worldmap_terrain_alloc_packets() { log_call(kTerrainAllocPackets); }
void worldmap_effects_alloc_quads() { log_call(kEffectsAllocQuads); }
void worldmap_clouds_alloc_quads() { log_call(kCloudsAllocQuads); }
void worldmap_billboards_alloc_quads() { log_call(kBillboardsAllocQuads); }
void worldmap_encounter_reset_timers() { log_call(kEncounterReset); }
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

void sound_set_seq_fade(u32 seq, s32 level, s32 ticks) { log_call(kSeqFade, seq, w(level), w(ticks)); }
void sound_stop_all_effects() { log_call(kStopAllEffects); }
void sound_remove_effect_bank(u32 bank) { log_call(kRemoveEffectBank, bank); }
void worldmap_objects_free() { log_call(kObjectsFree); }
void worldmap_billboards_free_quads() { log_call(kBillboardsFreeQuads); }
void worldmap_clouds_free() { log_call(kCloudsFree); }
void worldmap_clouds_free_quads() { log_call(kCloudsFreeQuads); }
void worldmap_texture_anim_free() { log_call(kTexAnimFree); }
void worldmap_texture_anim2_free() { log_call(kTexAnim2Free); }
void worldmap_effects_free_slots() { log_call(kEffectsFreeSlots); }
void worldmap_effects_free_quads() { log_call(kEffectsFreeQuads); }
void worldmap_terrain_free_blocks() { log_call(kTerrainFreeBlocks); }

// The orbit placement logs the angles it was given and writes a recognisable eye and point.
void worldmap_camera_place_orbit(s32 distance, u32 angles) {
  const SVECTOR& a = folded<SVECTOR>(angles);
  log_call(kPlaceOrbit, w(distance), pair(a.vx, a.vy), w(a.vz));
  ViewSetup& v = at<ViewSetup>(game_globals::worldmap_view_setup);
  v.eye = {kOrbitEye[0], kOrbitEye[1], kOrbitEye[2], kOrbitEye[3]};
  v.at = {kOrbitAt[0], kOrbitAt[1], kOrbitAt[2], kOrbitAt[3]};
}
void worldmap_camera_build_look_at() { log_call(kLookAt); }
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
void sound_set_effect_volume(s32 effect, s32 volume) { log_call(kSetEffectVolume, w(effect), w(volume)); }
void sound_slide_effect_volume(s32 effect, s32 target, s32 ticks) {
  log_call(kSlideEffectVolume, w(effect), w(target), w(ticks));
}
void console_output_char(s32) {}
void console_set_external_block(u32) {}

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
