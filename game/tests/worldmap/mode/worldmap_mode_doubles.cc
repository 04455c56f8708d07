// The world-map mode test module's doubles: the mode handlers and one actor that follow the
// host's scripts, the pad queue, the stream, the CD file calls, the mode switch (which stops
// the game as the real switch's restart does), sound, sprites, the layers' buffers and the
// menu, which overwrites both video-memory regions the map keeps and changes the party. Every
// double logs its call.
#include "menu/menu.h"
#include "mode/mode.h"
#include "runtime/imports.h"
#include "sprite/sprite.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/system.h"
#include "tests/shared/module/call_log_append.h"
#include "worldmap/party.h"
#include "worldmap_mode_ids.h"

using namespace worldmap_mode_test;
using namespace worldmap;

namespace {

void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0) {
  const u32 words[kLogWords] = {tag, a, b, c, d, e};
  append_call(kLog, kLogCapacity, words);
}
u32 u(s32 v) { return static_cast<u32>(v); }
void set_unless_kept(u32 address, s32 value) {
  if (value != kKeep) word(address) = value;
}

constexpr u32 kActorStart = 0x8008E190, kActorUpdate = 0x8008E76C;

void handler_ran(u32 address) {
  log_call(kHandlerRan, address, u(word(worldmap_mode_index)), u(word(worldmap_resuming)),
           u(word(worldmap_loop_result)));
  u32& taken = at<u32>(kHandlerScript);
  if (taken >= kHandlerEntries) return;
  const u32 entry = kHandlerScript + 4 + 16 * taken++;
  set_unless_kept(worldmap_loop_result, at<s32>(entry));
  set_unless_kept(worldmap_mode_index, at<s32>(entry + 4));
  if (at<u32>(entry + 8) != 0) {  // a fresh actor in slot 0, as a start spawns its own
    WorldmapActor& a = actor_at(actor_record(0));
    a.state = kActorStarting;
    a.start = kActorStart;
    a.update = kActorUpdate;
  }
  if (at<u32>(entry + 12) != 0) word(worldmap_next_scene_chosen) = 1;
}

}  // namespace

extern "C" {

// The handlers, by the rows the kit's overlay gives code for.
void worldmap_open_map_start() { handler_ran(0x80072238); }
void worldmap_open_map_leave() { handler_ran(0x8007299C); }
void worldmap_scene8_start() { handler_ran(0x80077214); }
void worldmap_scene8_leave() { handler_ran(0x80077480); }
void worldmap_scene9_start() { handler_ran(0x80077A64); }
void worldmap_scene9_leave() { handler_ran(0x80077CC0); }

// The scripted actor: each run takes its record; past the script it stops the loop.
u32 worldmap_flying_vehicle_start(u32) { return kActorUpdating; }
u32 worldmap_flying_vehicle_update(u32) {
  const u32 run = at<u32>(kActorRuns);
  at<u32>(kActorRuns) = run + 1;
  log_call(kActorRan, run, u(display_buffer_index()), u(word(worldmap_loop_running)),
           u(at<s32>(pad::kVblankCount)), u(word(worldmap_menu_requested)));
  if (run >= kActorRunLimit || run >= kActorRecords) {
    word(worldmap_loop_running) = 0;
    word(worldmap_loop_result) = kRunawayResult;
    return kActorUpdating;
  }
  const u32 r = kActorScript + kActorRecordBytes * run;
  const s32 stop = at<s32>(r);
  if (stop != kKeep) {
    word(worldmap_loop_running) = 0;
    word(worldmap_loop_result) = stop;
  }
  set_unless_kept(worldmap_menu_requested, at<s32>(r + 4));
  set_unless_kept(worldmap_encounter_expired_count, at<s32>(r + 8));
  set_unless_kept(worldmap_screen_fade_active, at<s32>(r + 12));
  if (at<s32>(r + 16) != kKeep) at<s16>(worldmap_path_name_id) = static_cast<s16>(at<s32>(r + 16));
  set_unless_kept(kStreamErrors, at<s32>(r + 20));
  return kActorUpdating;
}

// The pad: queued states become the current words once the actor has run past their run.
u32 pad_dequeue_state() {
  const u32 count = at<u32>(kPadQueue);
  u32& read = at<u32>(kPadQueue + 4);
  if (read >= count || read >= kPadEntries) return 0;
  const u32 entry = kPadQueue + 8 + 16 * read;
  if (at<u16>(entry) > at<u32>(kActorRuns)) return 0;
  read++;
  const u32 sources[] = {pad::kPort0Held,        pad::kPort0Held + 4, pad::kPort0Pressed,
                         pad::kPort0Pressed + 4, pad::kPort0Repeated, pad::kPort0Repeated + 4};
  for (u32 k = 0; k < 6; k++) at<u16>(sources[k]) = at<u16>(entry + 2 + 2 * k);
  return 1;
}
void pad_clear_queue() { log_call(kPadQueueCleared); }
s32 pad_get_controller_kind(u32) {
  u32& none = at<u32>(kNoPadCalls);
  if (none == 0) return 4;
  none--;
  return 0;
}
void boot_check_soft_reset() { log_call(kSoftResetCheck); }

// A vertical blank passes for the pad's count with every wait.
s32 VSync(s32 mode) {
  log_call(kVSync, u(mode));
  at<s32>(pad::kVblankCount) += mode <= 0 ? 1 : mode;
  return 0;
}
void VSyncCallback(u32) {}

// The stream: error answers while the script leaves some, then a quiet one.
s32 worldmap_stream_step() {
  s32& errors = at<s32>(kStreamErrors);
  const s32 answer = errors > 0 ? kStepRecovering : kStepQuiet;
  if (errors > 0) errors--;
  log_call(kStreamStep, u(answer));
  return answer;
}
void worldmap_stream_drain() { log_call(kStreamDrained); }
void worldmap_sync_and_flush_cache() { log_call(kSyncFlush); }
s32 CD_sync(s32, u32) { return 0; }

// The CD file calls: sizes from the host's table, reads logged, the pending count in turn.
void cd_select_directory(u32 group, u32 sub) { log_call(kDirectorySelected, group, sub); }
s32 cd_get_aligned_file_size(s32 file) {
  return file >= 0 && file < static_cast<s32>(kFileSizeEntries)
             ? at<s32>(kFileSizes + 4 * static_cast<u32>(file))
             : 0;
}
void cd_read_file_list(u32 list, s32) {
  const FileRequest& a = at<FileRequest>(list);
  const FileRequest& b = at<FileRequest>(list + 8);
  log_call(kFileListRead, list, a.file, a.destination, b.file);
  for (u32 k = 0; k < 2; k++) {
    const FileRequest& r = at<FileRequest>(list + 8 * k);
    // An empty file reads nothing.
    if (r.file != 37 || cd_get_aligned_file_size(r.file) <= 0) continue;
    for (u32 i = 0; i < kMenuProgramBytes; i++) {
      folded<u8>(r.destination + i) = at<u8>(kMenuProgramContents + i);
    }
  }
}
void cd_read_file(s32 file, u32 destination, s32, s32) {
  log_call(kFileRead, u(file), destination);
}
s32 cd_sync_reads(s32) {
  log_call(kReadsSynced, folded<u32>(0x801C5000));
  return 0;
}
s32 cd_get_pending_read_count() {
  u32& k = at<u32>(kPendingReads);
  const u32 i = k < kPendingReadAnswers - 1 ? k++ : k;
  const s32 answer = at<s32>(kPendingReads + 4 + 4 * i);
  log_call(kPendingAsked, u(answer));
  return answer;
}

// The mode kernel: the switch stops the game with its code.
void mode_select_next_mode(s32 mode) { log_call(kModeSelected, u(mode)); }
u32 mode_load_overlay_block(s32 mode) {
  log_call(kOverlayBlockLoaded, u(mode));
  return 0;
}
void mode_dispatch(s32 code) {
  log_call(kModeDispatched, u(code));
  qel_restart(1, u(code));
}

// Sound.
void sound_stop_all_seqs() { log_call(kSeqsStopped); }
u32 sound_create_seq(u32 data) {
  log_call(kSeqCreated, data, at<u32>(data));
  return 0x5E0;
}
void sound_play_seq(u32 seq, s32 level) { log_call(kSeqPlayed, seq, u(level)); }
void sound_silence_voices() { log_call(kVoicesSilenced); }
void sound_restore_voices() { log_call(kVoicesRestored); }

// Sprites.
void sprite_upload_pause_image(s32 y) { log_call(kPauseImage, u(y)); }
void sprite_queue_start_fill(s32 index) { log_call(kFillStarted, u(index)); }
void sprite_build_pending_frames() {}
void sprite_queue_run_uploads() { log_call(kUploadsRun); }
void sprite_destroy(u32) {}

// The party's riding and the encounter step, as the frame loop calls them.
void worldmap_riding_toggle() { log_call(kRidingToggle, at<u8>(0x80059179)); }
s32 worldmap_encounter_check() {
  log_call(kEncounterCheck, u(word(worldmap_encounter_expired_count)),
           u(static_cast<s32>(at<s16>(worldmap_path_name_id))));
  word(worldmap_encounter_expired_count) = 0;
  return 0;
}
void worldmap_apply_party_riding_changes() {
  log_call(kPartyApplied, u(word(worldmap_movement_mode)),
           at<u8>(mode::game_data_field(__builtin_offsetof(GameData, party)) + 1),
           at<u16>(worldmap::party::kRidingBefore + 2));
}
s32 worldmap_terrain_get_layer(u32) {
  log_call(kLayerAsked);
  return at<s32>(kArgs + 28);
}

// The layers' buffers: freed and allocated as real blocks, so the heap sees their sizes.
void worldmap_billboards_free_quads() { log_call(kQuadsFreed, 1); }
void worldmap_clouds_free_quads() { log_call(kQuadsFreed, 2); }
void worldmap_effects_free_quads() { log_call(kQuadsFreed, 3); }
void worldmap_billboards_alloc_quads() { log_call(kQuadsAllocated, 1); }
void worldmap_clouds_alloc_quads() { log_call(kQuadsAllocated, 2); }
void worldmap_effects_alloc_quads() { log_call(kQuadsAllocated, 3); }
void worldmap_terrain_alloc_packets() {
  log_call(kQuadsAllocated, 0);
  display_buffer(0).packets = heap_alloc(0x1000, heap::kFirstFit);
  display_buffer(1).packets = heap_alloc(0x1000, heap::kFirstFit);
}
void worldmap_init_display() { log_call(kDisplayInit); }
void worldmap_fade_saved_screen(s32 frames, s32 level, s32 step, s32 blend) {
  log_call(kFadeSaved, u(frames), u(level), u(step), u(blend));
}
void worldmap_upload_area_image() {
  log_call(kAreaImageUploaded);
  heap_free(cell(worldmap_area_image));
}

// What the heap and the interrupt dispatch reach beyond this module.
void console_set_external_block(u32) {}
void qel_spu_transfer_done() {}

// The menu: it paints over both regions the map keeps and changes the party.
void mode_run_menu() {
  log_call(kMenuRun, at<u8>(menu::kStateScreen), at<u8>(menu::kStateDebugStart),
           at<u8>(menu::kStateScreenParameter), at<u8>(0x80059179));
  const RECT regions[] = {{384, 256, 128, 256}, {0, 432, 320, 80}};
  const u32 scribble = heap_alloc(0x10000, heap::kFirstFit);
  for (u32 k = 0; k < 0x10000; k += 4) at<u32>(scribble + k) = 0x7C1F03E0u ^ k;
  for (const RECT& r : regions) {
    RECT copy = r;
    LoadImage(address_of(&copy), scribble);
    _sync();
  }
  heap_free(scribble);
  for (u32 i = 0; i < 3; i++) {
    at<u8>(mode::game_data_field(__builtin_offsetof(GameData, party)) + i) = at<u8>(kMenuParty + i);
    at<u8>(mode::game_data_field(__builtin_offsetof(GameData, inGear)) + i) =
        at<u8>(kMenuParty + 3 + i);
  }
}

}  // extern "C"
