// The world-map open-map test module's doubles of everything the start, the leave and the frame
// drawers call but the slots, the wrap-around, the copies and the geometry: each logs its call
// with its arguments; the waits' counts, the heap's blocks, the file sizes, the loaded wave bank
// and the created sequence come from words the host sets.
#include "dialogue/dialogue.h"
#include "dispatch/routines.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/system.h"
#include "tests/shared/module/call_log_append.h"
#include "worldmap_open_map_ids.h"
#include "worldmap/effects.h"
#include "worldmap/worldmap.h"

using namespace worldmap_open_map_test;

namespace {

void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0) {
  const u32 words[kLogWords] = {tag, a, b, c};
  append_call(kLog, kLogCapacity, words);
}
s32& input(u32 address) { return at<s32>(address); }
u32 w(s32 v) { return static_cast<u32>(v); }
constexpr u16 kSoundBusy = 0x10;

}  // namespace

extern "C" {

void qel_loop_poll() {}
void qel_loop_spin() {
  log_call(kSpin);
  if (input(kPendingReads) > 0) input(kPendingReads) -= 1;
  u16& flags = at<u16>(sound_driver::kFlags);
  if ((flags & kSoundBusy) != 0 && input(kBusySpins) > 0 && --input(kBusySpins) == 0) {
    flags = static_cast<u16>(flags & ~kSoundBusy);
  }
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
  log_call(kMoveImage, (w(r.x) & 0xFFFF) | w(r.y) << 16, (w(r.w) & 0xFFFF) | w(r.h) << 16,
           (w(x) & 0xFFFF) | w(y) << 16);
}
s32 _sync() {
  log_call(kDrawSync);
  return 0;
}
void worldmap_fade_saved_screen(s32 frames, s32 level, s32 step, s32 blend) {
  log_call(kFadeSavedScreen, w(frames), w(level), w(step) << 16 | w(blend));
}
s32 cd_sync_reads(s32 mode) {
  log_call(kSyncReads, w(mode));
  return 0;
}
void worldmap_read_area_files() { log_call(kReadAreaFiles); }
s32 cd_get_pending_read_count() { return input(kPendingReads); }
void worldmap_unpack_area_data() { log_call(kUnpackAreaData); }
void worldmap_terrain_compute_cull_normals() { log_call(kCullNormals); }
void mode_stop_music() { log_call(kStopMusic); }
void sound_stop_all_seqs() { log_call(kStopAllSeqs); }
void sound_release_seq(u32 seq) { log_call(kReleaseSeq, seq); }
void worldmap_apply_party_riding_changes() { log_call(kRidingChanges); }
void worldmap_upload_area_image() { log_call(kUploadAreaImage); }
void worldmap_terrain_upload_image() { log_call(kUploadTerrainImage); }
void worldmap_objects_build() { log_call(kObjectsBuild); }
// The sound files' reading keeps the driver busy for the spins the host asks.
void worldmap_read_area_sound_files() {
  log_call(kReadSoundFiles);
  if (input(kBusySpins) > 0) at<u16>(sound_driver::kFlags) |= kSoundBusy;
}
void worldmap_sky_init() { log_call(kSkyInit); }
void worldmap_map_overlay_init() { log_call(kOverlayInit); }
void worldmap_billboards_resolve_lists() { log_call(kBillboardsResolve); }
void sprite_alloc_queues(s32 size) { log_call(kSpriteQueues, w(size)); }
void worldmap_footprints_alloc() { log_call(kFootprintsAlloc); }
void worldmap_clouds_scatter() { log_call(kCloudsScatter); }
void worldmap_texture_anim_create() { log_call(kTexAnimCreate); }
void worldmap_texture_anim2_create() { log_call(kTexAnim2Create); }
void worldmap_horizon_init() { log_call(kHorizonInit); }
void worldmap_effects_alloc_slots() { log_call(kEffectsAllocSlots); }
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
void worldmap_terrain_update_grid(u32 position) { log_call(kUpdateGrid, position); }
void worldmap_terrain_queue_missing_blocks() { log_call(kQueueMissing); }
void worldmap_stream_drain() { log_call(kStreamDrain); }
void sound_add_effect_bank(u32 bank) { log_call(kAddEffectBank, bank); }
s32 cd_get_aligned_file_size(s32 file) {
  log_call(kFileSize, w(file));
  return w(file) < kFileSizeCount ? at<s32>(kFileSizes + 4 * w(file)) : 0;
}
u32 sound_create_seq(u32 data) {
  log_call(kCreateSeq, data);
  return at<u32>(kCreatedSeq);
}
void sound_play_seq(u32 seq, s32 level) { log_call(kPlaySeq, seq, w(level)); }
void sound_restart_seq(u32 seq) { log_call(kRestartSeq, seq); }
u32 worldmap_effects_start_emitters(s32 group, u32 position, u32 angles) {
  log_call(kStartEmitters, w(group), position, angles);
  return 0;
}
void worldmap_terrain_alloc_packets() { log_call(kTerrainAllocPackets); }
void worldmap_effects_alloc_quads() { log_call(kEffectsAllocQuads); }
void worldmap_clouds_alloc_quads() { log_call(kCloudsAllocQuads); }
void worldmap_billboards_alloc_quads() { log_call(kBillboardsAllocQuads); }
void worldmap_encounter_reset_timers() { log_call(kEncounterReset); }
void text_load_palette(s32 x, s32 y) { log_call(kLoadPalette, w(x), w(y)); }

void sound_set_seq_fade(u32 seq, s32 level, s32 ticks) { log_call(kSeqFade, seq, w(level), w(ticks)); }
void sound_stop_all_effects() { log_call(kStopAllEffects); }
void sound_remove_effect_bank(u32 bank) { log_call(kRemoveEffectBank, bank); }
void sprite_destroy(u32 sprite) { log_call(kSpriteDestroy, sprite); }
void window_close(u32 window) { log_call(kWindowClose, window); }
void worldmap_objects_free() { log_call(kObjectsFree); }
void worldmap_billboards_free_quads() { log_call(kBillboardsFreeQuads); }
void sprite_free_queues() { log_call(kSpriteFreeQueues); }
void worldmap_clouds_free() { log_call(kCloudsFree); }
void worldmap_clouds_free_quads() { log_call(kCloudsFreeQuads); }
void worldmap_footprints_free() { log_call(kFootprintsFree); }
void worldmap_texture_anim_free() { log_call(kTexAnimFree); }
void worldmap_texture_anim2_free() { log_call(kTexAnim2Free); }
void worldmap_effects_free_slots() { log_call(kEffectsFreeSlots); }
void worldmap_effects_free_quads() { log_call(kEffectsFreeQuads); }
void worldmap_terrain_free_blocks() { log_call(kTerrainFreeBlocks); }

void worldmap_camera_build_look_at() { log_call(kLookAt); }
void worldmap_camera_build_from_angles() { log_call(kFromAngles); }
void worldmap_effects_run_emitters() { log_call(kRunEmitters); }
void worldmap_effects_draw_particles() { log_call(kDrawParticles); }
void sprite_draw(u32 sprite, u32 ot_entry) { log_call(kSpriteDraw, sprite, ot_entry); }
void sprite_set_view_matrix(u32 matrix) { log_call(kSpriteViewMatrix, matrix); }
void sprite_set_facing(u32 sprite, s16 facing) {
  log_call(kSpriteFacing, sprite, static_cast<u32>(static_cast<s32>(facing)));
}
void sprite_vm_tick(u32 sprite) { log_call(kSpriteTick, sprite); }
void worldmap_billboards_draw() { log_call(kBillboardsDraw); }
void worldmap_footprints_draw() { log_call(kFootprintsDraw); }
void worldmap_objects_draw() { log_call(kObjectsDraw); }
void worldmap_terrain_wrap_origin() { log_call(kWrapOrigin); }
void worldmap_stream_wait_for_slot() { log_call(kWaitForSlot); }
void worldmap_terrain_load_new_edges() { log_call(kLoadNewEdges); }
void worldmap_terrain_classify_blocks() { log_call(kClassifyBlocks); }
void worldmap_terrain_draw(u32 ot, u32 packets) { log_call(kTerrainDraw, ot, packets); }
void worldmap_horizon_draw() { log_call(kHorizonDraw); }
void worldmap_sky_draw() { log_call(kSkyDraw); }
void worldmap_clouds_draw() { log_call(kCloudsDraw); }
void worldmap_map_overlay_draw() { log_call(kOverlayDraw); }

void console_output_char(s32) {}
void console_set_external_block(u32) {}

}  // extern "C"
