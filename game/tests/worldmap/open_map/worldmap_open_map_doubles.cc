// The world-map open-map test module's doubles of everything the start, the leave and the frame
// drawers call but the slots, the wrap-around, the copies, the geometry and what the shared start
// and leave doubles stand for: each logs its call with its arguments; the spins until the sound
// driver is idle and the file sizes come from words the host sets.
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
#include "tests/worldmap/shared/module/worldmap_start_leave_doubles.h"
#include "worldmap/effects.h"
#include "worldmap/worldmap.h"
#include "worldmap_open_map_ids.h"

using namespace worldmap_open_map_test;

// The shared doubles' log and this suite's own: the suite's place and capacity.
void worldmap_start_leave::log_call(u32 tag, u32 a, u32 b, u32 c) {
  const u32 words[kLogWords] = {tag, a, b, c};
  append_call(kLog, kLogCapacity, words);
}

namespace {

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

void MoveImage(u32 rect, s32 x, s32 y) {
  const RECT& r = folded<RECT>(rect);
  log_call(kMoveImage, (w(r.x) & 0xFFFF) | w(r.y) << 16, (w(r.w) & 0xFFFF) | w(r.h) << 16,
           (w(x) & 0xFFFF) | w(y) << 16);
}
void worldmap_fade_saved_screen(s32 frames, s32 level, s32 step, s32 blend) {
  log_call(kFadeSavedScreen, w(frames), w(level), w(step) << 16 | w(blend));
}
void worldmap_read_area_files() { log_call(kReadAreaFiles); }
void sound_stop_all_seqs() { log_call(kStopAllSeqs); }
void sound_release_seq(u32 seq) { log_call(kReleaseSeq, seq); }
void worldmap_apply_party_riding_changes() { log_call(kRidingChanges); }
// The sound files' reading keeps the driver busy for the spins the host asks.
void worldmap_read_area_sound_files() {
  log_call(kReadSoundFiles);
  if (input(kBusySpins) > 0) at<u16>(sound_driver::kFlags) |= kSoundBusy;
}
void worldmap_map_overlay_init() { log_call(kOverlayInit); }
void sprite_alloc_queues(s32 size) { log_call(kSpriteQueues, w(size)); }
void worldmap_footprints_alloc() { log_call(kFootprintsAlloc); }
void worldmap_terrain_update_grid(u32 position) { log_call(kUpdateGrid, position); }
void worldmap_terrain_queue_missing_blocks() { log_call(kQueueMissing); }
void worldmap_stream_drain() { log_call(kStreamDrain); }
s32 cd_get_aligned_file_size(s32 file) {
  log_call(kFileSize, w(file));
  return w(file) < kFileSizeCount ? at<s32>(kFileSizes + 4 * w(file)) : 0;
}
void sound_restart_seq(u32 seq) { log_call(kRestartSeq, seq); }
u32 worldmap_effects_start_emitters(s32 group, u32 position, u32 angles) {
  log_call(kStartEmitters, w(group), position, angles);
  return 0;
}
void text_load_palette(s32 x, s32 y) { log_call(kLoadPalette, w(x), w(y)); }

void sprite_destroy(u32 sprite) { log_call(kSpriteDestroy, sprite); }
void window_close(u32 window) { log_call(kWindowClose, window); }
void sprite_free_queues() { log_call(kSpriteFreeQueues); }
void worldmap_footprints_free() { log_call(kFootprintsFree); }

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

}  // extern "C"
