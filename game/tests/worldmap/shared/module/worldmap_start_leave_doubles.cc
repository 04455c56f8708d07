// The logging doubles the world map's start and leave routines call in the open map's and the
// scenes' suites: each logs its call with its arguments to the suite's log; the waits' counts,
// the heap's blocks, the loaded wave bank and the created sequence come from words the host sets.
#include "tests/worldmap/shared/module/worldmap_start_leave_doubles.h"

#include "dispatch/routines.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/system.h"
#include "tests/worldmap/shared/worldmap_start_leave_ids.h"
#include "worldmap/effects.h"
#include "worldmap/worldmap.h"

using namespace worldmap_start_leave;

namespace {

// Stands in for the routines that the start and leave code calls, so that a run leaves a list of
// tags and arguments in call order instead of real work. The few results that matter are read
// through at<u32> or through this signed accessor, from words the host must set before the run. It
// returns a reference, so a double can also count its word down.
s32& input(u32 address) { return at<s32>(address); }
u32 w(s32 v) { return static_cast<u32>(v); }

}  // namespace

extern "C" {

// Blocks are handed out in ascending order from the host's word, each size rounded up to 16: a
// request of 20 bytes moves the next block on by 32. The log keeps the size as asked for, not the
// rounded one.
u32 heap_alloc(u32 size, s32 placement) {
  const u32 block = at<u32>(kHeapNext);
  at<u32>(kHeapNext) = block + ((size + 15) & ~15u);
  log_call(kHeapAlloc, size, w(placement), block);
  return block;
}
// Nothing goes back to the heap double, so a later allocation never reuses a freed address.
void heap_free(u32 block) { log_call(kHeapFree, block); }
void worldmap_init_display() { log_call(kInitDisplay); }
s32 _sync() {
  log_call(kDrawSync);
  return 0;
}
s32 cd_sync_reads(s32 mode) {
  log_call(kSyncReads, w(mode));
  return 0;
}
// Not logged, so the number of times a wait polls it leaves no trace in the log.
s32 cd_get_pending_read_count() { return input(kPendingReads); }
void worldmap_unpack_area_data() { log_call(kUnpackAreaData); }
void worldmap_terrain_compute_cull_normals() { log_call(kCullNormals); }
void mode_stop_music() { log_call(kStopMusic); }
void worldmap_upload_area_image() { log_call(kUploadAreaImage); }
void worldmap_terrain_upload_image() { log_call(kUploadTerrainImage); }
void worldmap_objects_build() { log_call(kObjectsBuild); }
void worldmap_sky_init() { log_call(kSkyInit); }
void worldmap_billboards_resolve_lists() { log_call(kBillboardsResolve); }
void worldmap_clouds_scatter() { log_call(kCloudsScatter); }
void worldmap_texture_anim_create() { log_call(kTexAnimCreate); }
void worldmap_texture_anim2_create() { log_call(kTexAnim2Create); }
void worldmap_horizon_init() { log_call(kHorizonInit); }
void worldmap_effects_alloc_slots() { log_call(kEffectsAllocSlots); }
// The result comes from the host's word whatever file is asked for; the file shows only in the
// log.
u32 sound_load_wave_bank(u32 file) {
  log_call(kLoadWaveBank, file);
  return at<u32>(kWaveBankResult);
}
void cd_select_directory(u32 group, u32 sub) { log_call(kSelectDirectory, group, sub); }
void worldmap_terrain_reset_at() { log_call(kTerrainResetAt); }
// A step leaves the queued count alone; the count falls when it is asked for.
s32 worldmap_stream_step() {
  log_call(kStreamStep);
  return 0;
}
s32 VSync(s32 mode) {
  log_call(kVSync, w(mode));
  return 0;
}
// Returns and logs the count as it was before lowering it: a word of 2 gives 2, 1, 0 and then 0
// again, so a loop that waits for zero ends. A count of zero or less is left unchanged.
s32 worldmap_stream_count_queued() {
  const s32 n = input(kQueuedCounts);
  if (n > 0) input(kQueuedCounts) = n - 1;
  log_call(kStreamCountQueued, w(n));
  return n;
}
void sound_add_effect_bank(u32 bank) { log_call(kAddEffectBank, bank); }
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
void sound_set_seq_fade(u32 seq, s32 level, s32 ticks) {
  log_call(kSeqFade, seq, w(level), w(ticks));
}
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
void worldmap_camera_build_look_at() { log_call(kLookAt); }
// Console output is dropped without a log entry, so it can't disturb the expected call list.
void console_output_char(s32) {}
void console_set_external_block(u32) {}

}  // extern "C"
