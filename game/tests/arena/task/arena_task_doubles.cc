// The arena task test module's doubles: the disc read from the host's staged files, and the
// scene graph, menus, sparks, sound, window and the mode's neighbours logged; the emitters and
// the rig are heap blocks the set-up can write into.
#include "arena/actor.h"
#include "arena/effects.h"
#include "arena/task.h"
#include "arena_task_ids.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/cd.h"
#include "system/system.h"

using namespace arena_task_test;

namespace {
// Stands in for the arena task's surroundings, so that the task can run while the host watches.
// Most doubles append a record, a call id and up to four words, to a log in console memory that
// the host reads back in call order. Some also do what the task depends on: they return real heap
// blocks, copy staged files or update the arena's own globals. Others answer from cells the host
// sets beforehand, such as the bout's state requests and the menu's step.
void log(u32 call, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0) {
  const u32 n = at<u32>(kLogCount);
  if (n >= kLogRecords) return;
  const u32 r = kLog + 20 * n;
  at<u32>(r) = call;
  at<u32>(r + 4) = a;
  at<u32>(r + 8) = b;
  at<u32>(r + 12) = c;
  at<u32>(r + 16) = d;
  at<u32>(kLogCount) = n + 1;
}
// Gives the address of the file's row, not of its bytes: file 3 is at kStagedFiles + 24, with the
// address first and the size 4 bytes on. A number of 16 or more falls back to row 0, and so does a
// negative one, since callers cast it to unsigned first.
u32 staged(u32 file) { return file < kStagedFileCount ? kStagedFiles + 8 * file : kStagedFiles; }
}  // namespace

extern "C" {
// The block is real because the task keeps and passes on its address; the length is only logged
// and does not affect the 104 bytes.
u32 arena_display_alloc_layer(s32 length) {
  log(kAllocLayer, static_cast<u32>(length));
  return heap_alloc(104, 0);
}
u32 arena_node_alloc_light_rig(u32 layer) {
  log(kLightRig, layer);
  return heap_alloc(652, 0);
}
void model_relocate_sprite_model(u32 model) { log(kRelocateModel, model); }
s32 cd_get_aligned_file_size(s32 file) {
  // Rounds up to whole 2,048-byte sectors: 1 gives 2048, 2048 stays, 2049 gives 4096 and 0 stays
  // 0.
  return static_cast<s32>((at<u32>(staged(static_cast<u32>(file)) + 4) + 2047) & ~2047u);
}
void cd_read_file_list(u32 list, s32 next) {
  log(kReadList, list, static_cast<u32>(next));
  for (u32 r = list;; r += sizeof(FileRequest)) {
    const FileRequest& q = folded<FileRequest>(r);
    // File number 0 ends the list, so file 0 itself cannot be requested through it.
    if (q.file == 0) break;
    const u32 from = at<u32>(staged(q.file)), size = at<u32>(staged(q.file) + 4);
    // Copies the exact size, not the sector-rounded one, and finishes before returning. That is
    // why cd_sync_reads can report 0 at once.
    for (u32 k = 0; k < size; k++) folded<u8>(q.destination + k) = folded<u8>(from + k);
  }
}
s32 cd_sync_reads(s32 mode) {
  log(kSyncReads, static_cast<u32>(mode));
  return 0;
}
void arena_display_set_resolution(s32 width) { log(kResolution, static_cast<u32>(width)); }
void model_set_envmap_mapping(s32 u, s32 v) {
  log(kEnvmapMapping, static_cast<u32>(u), static_cast<u32>(v));
}
void pad_set_vblank_hook(u32 code) { log(kVblankHook, code); }
void arena_menu_layout_page(u32 page) { log(kLayoutPage, page); }
u32 arena_spark_create_emitter(s16 shape) {
  const u32 e = heap_alloc(124, 0);
  // Clears all 31 words, so a field the task does not write reads as 0 and not as what the heap
  // held before.
  for (u32 k = 0; k < 124; k += 4) at<u32>(e + k) = 0;
  // Logged after the allocation because the record carries the new address, by which the host can
  // match later pool and stop records to this emitter.
  log(kCreateEmitter, static_cast<u32>(shape), e);
  return e;
}
void arena_spark_alloc_pool(u32 emitter, s16 count) {
  log(kAllocPool, emitter, static_cast<u32>(count));
}
void arena_menu_free_screen_copy(s32 keep) { log(kFreeScreenCopy, static_cast<u32>(keep)); }
void sound_add_effect_bank(u32 bank) { log(kAddEffectBank, bank); }
u32 sound_create_seq(u32 data) {
  log(kCreateSeq, data, 0x5EC0);
  // A fixed handle, different from the 0x4D0D the fixture stores as the mode's music, so the log
  // shows which of the two a later call was given.
  return 0x5EC0;
}
void sound_play_seq(u32 seq, s32 level) { log(kPlaySeq, seq, static_cast<u32>(level)); }
void window_open(u32 window, s32 x, s32 row, s32 sx, s32, s32, s32) {
  log(kWindowOpen, window, static_cast<u32>(x), static_cast<u32>(row), static_cast<u32>(sx));
}
// No sound transfers run here.
void qel_spu_transfer_done() {}
void arena_menu_reset_background() { log(kResetBackground); }
void arena_menu_update() { log(kMenuUpdate, at<u32>(arena::kCurrentMenu)); }
void arena_menu_show_page(u32 page) {
  log(kShowPage, page);
  // Keeps the current menu true to the page shown, since arena_menu_update logs this cell.
  at<u32>(arena::kCurrentMenu) = arena::menu_page(page);
}
void arena_menu_hide_captions() { log(kHideCaptions); }
void arena_menu_draw_overlay(u32 entry) { log(kMenuOverlay, entry); }
void arena_glow_step() { log(kGlowStep); }
void arena_glow_draw(u32 entry, s32 level, s32 mode) {
  log(kGlowDraw, entry, static_cast<u32>(level), static_cast<u32>(mode));
}
void arena_glow_free_buffers() {
  log(kGlowFree);
  // The image cell is cleared as part of freeing, so code that tests it afterwards finds no image.
  at<u32>(arena::kGlowImage) = 0;
}
void arena_display_start_layer(u32 layer) { log(kStartLayer, layer); }
void arena_display_link_layer(u32 layer) { log(kLinkLayer, layer); }
void arena_display_clear_buffers() { log(kClearBuffers); }
void arena_node_free_tree(u32 node) { log(kFreeTree, node); }
void sound_stop_all_effects() { log(kStopEffects); }
void sound_set_seq_tempo(u32 seq, s32 tempo, s32) { log(kSeqTempo, seq, static_cast<u32>(tempo)); }
s32 cd_get_file_size(s32 file) {
  return static_cast<s32>(at<u32>(staged(static_cast<u32>(file)) + 4));
}
void cd_read_file(s32 file, u32 destination, s32, s32) {
  const u32 from = at<u32>(staged(static_cast<u32>(file))),
            size = at<u32>(staged(static_cast<u32>(file)) + 4);
  for (u32 k = 0; k < size; k++) folded<u8>(destination + k) = folded<u8>(from + k);
  log(kLoadWholeFile, static_cast<u32>(file), destination);
}
// The same sector for whichever file is asked, taken from a cell the host can set and then look
// for in the kRawSectors record.
u32 cd_get_file_sector(s32) { return at<u32>(kSelectFileSector); }
void cd_read_raw_sectors(s32 sector, u32 destination, s32 bytes) {
  // Moves no bytes: the destination keeps its contents, and only the request can be checked.
  log(kRawSectors, static_cast<u32>(sector), destination, static_cast<u32>(bytes));
}
void window_reset(u32 window) { log(kWindowReset, window); }
void window_draw_frame(u32 window, u32, s32) { log(kWindowFrame, window); }
// A model file is an empty packed block: the fighters' set-up is logged, not run.
void arena_actor_load_model(u32 side, u32 id) {
  log(kLoadModel, side, id);
  const u32 file = heap_alloc(8, 1);
  at<u32>(file) = 4;
  at<u32>(file + 4) = 0;
  // One slot per side, 4 bytes apart. The release double only logs, so the slot still holds this
  // address afterwards.
  at<u32>(arena::kModelFiles + 4 * side) = file;
}
void arena_actor_release_model(u32 side) { log(kReleaseModel, side); }
void arena_actor_init_from_model_file(u32 actor, u32 file, u32 side) {
  log(kInitFromFile, actor, file, side);
}
void arena_mode_draw_fade_frame() { log(kFadeFrame, static_cast<u32>(at<s16>(arena::kFadeLevel))); }
// As the mode entry's: the demonstration and the tutorial, or an arranged practice bout.
s32 arena_mode_is_exiting() {
  const s32 next = at<s32>(arena::kNextState);
  // States 5 and 7 leave at once. State 1 leaves only for match kind 4 with a start byte of 0;
  // with a start byte of 1 the same bout carries on.
  if (next == 5 || next == 7) return 1;
  return next == 1 && at<s32>(arena::kMatchKind) == 4 && at<u8>(arena::kStartByte) == 0 ? 1 : 0;
}
void arena_actor_reset_for_round(u32 actor) { log(kResetForRound, actor); }
void arena_spark_stop_all(u32 emitter) { log(kStopSparks, emitter); }
void arena_effect_clear_ground_effects() { log(kClearGround); }
void arena_effect_clear_sparkles() { log(kClearSparkles); }
void arena_sound_reset() { log(kSoundReset); }
void arena_scene_start_tutorial() { log(kTutorialStart); }
// The bout asks for the host's state once, on the frame the host chose.
void arena_bout_update() {
  const u32 n = at<u32>(kBoutFrames);
  // Logged before any request is made, so the record holds the next state as this update found it.
  log(kBoutUpdate, static_cast<u32>(at<s32>(arena::kNextState)), n);
  const s32 request = at<s32>(kBoutRequests + (n == 0 ? 0 : 4));
  at<u32>(kBoutFrames) = n + 1;
  // Any negative request means none, and 0 is a real state. With requests of -1 and 3, the first
  // update asks for nothing and each later one asks for state 3.
  if (request >= 0) arena_mode_set_state(request);
}
void arena_camera_frame_actors_for_bout() { log(kFrameActors); }
void arena_view_draw_arena(u32 rig) { log(kDrawArena, rig); }
void arena_mode_replay_frame(u32 rig) { log(kReplayFrame, rig); }
void arena_mode_victory_frame(u32 rig) { log(kVictoryFrame, rig); }
void arena_mode_winner_frame(u32 rig) { log(kWinnerFrame, rig); }
void arena_scene_enter(s32 scene) { log(kSceneEnter, static_cast<u32>(scene)); }
void arena_scene_run_script() { log(kRunScript); }
// The marker stays where it is; the camera's view mode is the camera's own.
s32 arena_camera_ease_step(s32, s32, s32) { return 0; }
void arena_camera_apply_view_mode(s32) {}
void window_set_color(u32 window, u32 r, u32, u32) { log(kWindowColor, window, r); }
void window_highlight_line(u32 window, u32 row) { log(kHighlightLine, window, row); }
void window_queue_message(u32 window, u32 text) { log(kQueueMessage, window, text); }
// Makes up an address without reading the table: entry 3 is table + 0x300, so the host can work
// out which text a record names.
u32 text_get_resource_entry(u32 table, u32 n) { return table + 0x100 * n; }
void arena_mode_exit() { log(kModeExit); }
void pad_merge_queued_states() { log(kMergePads); }
s32 arena_menu_step_setting(s32 value, s32 max, u32) {
  s32 v = value + static_cast<s32>(at<u32>(kStepBy));
  // Passing either end lands on the other end, with no remainder carried: with max 3, 3 + 1 gives
  // 0, 3 + 2 also gives 0, and 0 - 1 gives 3.
  if (v > max) v = 0;
  if (v < 0) v = max;
  log(kStepSetting, static_cast<u32>(value), static_cast<u32>(max), static_cast<u32>(v));
  return v;
}
void arena_sound_play_effect(s32 effect) { log(kSound, static_cast<u32>(effect)); }
// Only x is kept, in a cell that the next centered line logs beside its text. It holds until the
// next move, so several lines can share one x.
void arena_text_move_cursor(s32 x, s32) { at<s32>(0x80002F20) = x; }
void arena_text_draw_line_centered(u32 text) { log(kTextLine, text, at<u32>(0x80002F20)); }
void arena_text_set_highlight(s32 on) { log(kHighlight, static_cast<u32>(on), 0); }
// Shares its call id with the plain highlight; the second argument, 1 here and 0 there, tells them
// apart.
void arena_text_set_blue_highlight(s32 on) { log(kHighlight, static_cast<u32>(on), 1); }
void arena_text_drop_quads() {}
void arena_node_aim_rig_camera(u32 rig) { log(kAimCamera, rig); }
void arena_view_light_actor(u32, u32 actor) { log(kLightActor, actor); }
void arena_node_draw_tree(u32 node) { log(kDrawTree, node); }
void model_set_light(s32, u32) {}
void arena_effect_emit_hit_sparks(u32 table, u32) { log(kHitSparks, table); }
void arena_effect_draw_lines(u32 table) { log(kDrawLines, table); }
void arena_winner_open_screen(u32 actor) { log(kWinnerScreen, actor); }
}

// Stands outside the extern "C" block, so it links as C++ unless an included header declares it
// otherwise; it has to match the declaration its callers see.
void SetGeomScreen(s32 h) { log(kGeomScreen, static_cast<u32>(h)); }
