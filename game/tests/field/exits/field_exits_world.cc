// The field exits test module's doubles: every routine the snapshot, the teardown, the exit
// commands and the exit dispatch call outside themselves, each logging its arguments and
// answering from a cell the test sets. The heap is a bump allocator; the disc's pending reads end
// at a wait; the sprite tick moves the frame position on by one; the mode switch stops the game,
// since it never returns.
#include "dialogue/field_dialogue.h"
#include "field/actors/actors.h"
#include "field/draw.h"
#include "field/exits.h"
#include "field/frame.h"
#include "field/map_load.h"
#include "field/party/party.h"
#include "field/view/audio.h"
#include "field/view/distortion.h"
#include "field/view/effects.h"
#include "field/view/screen.h"
#include "field/view/view.h"
#include "field_exits_entries.h"
#include "gear_model/gear_model.h"
#include "mode/mode.h"
#include "models/models.h"
#include "runtime/imports.h"
#include "runtime/not_yet_built.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/boot.h"
#include "system/cd.h"
#include "system/console.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/system.h"
#include "system/task.h"
#include "tests/shared/module/call_log_append.h"

using namespace field_exits_test;

namespace {

// Each entry holds a tag and four argument words, with those not passed recorded as zero. A double
// with more than four inputs therefore has to pack several into one word, as
// field_actor_create_sprite does.
void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0) {
  append_call(kCalls, kCallCapacity, {tag, a, b, c, d});
}
// Keeps the bit pattern, so a logged -1 reads back as 0xFFFFFFFF and an expected call must spell
// it the same way.
u32 w(s32 v) { return static_cast<u32>(v); }

// The trap keeps the noreturn promise even if qel_missing were to come back, so a caller needs no
// code after it.
[[noreturn]] void stop(u32 code) {
  qel_missing(code);
  __builtin_trap();
}

// Byte offset in a sprite of the word with its sequencer block's address; zero there means that no
// block has been allocated yet.
constexpr u32 kSpriteSequencer = 124;
// Byte offset in a sprite of the word whose bits 22 to 27 hold the six-bit frame position.
constexpr u32 kSpriteFrameBits = 168;

}  // namespace

extern "C" {

// Heap.
u32 heap_alloc(u32 size, s32 policy) {
  // A reference to the cell itself, so the advance below lasts from one call to the next and a
  // test chooses where the blocks start.
  u32& next = at<u32>(kHeapNext);
  const u32 block = next;
  // Sizes round up to a multiple of 8, which keeps blocks aligned as long as the start is: 20
  // bytes take 24, while 32 stay 32. A size of 0 moves nothing, so the next block gets the same
  // address.
  next += (size + 7) & ~7u;
  // The returned address is logged as the third argument, which lets a test match an allocation
  // with the later use or free of its block.
  log_call(kCallHeapAlloc, size, w(policy), block);
  return block;
}
// Freeing only logs. The block keeps its contents and the allocation cursor does not go back, so a
// test can still read what was in a freed block.
void heap_free(u32 block) { log_call(kCallHeapFree, block); }
void heap_protect_block(u32 block) { log_call(kCallHeapProtect, block); }
void heap_unprotect_block(u32 block) { log_call(kCallHeapUnprotect, block); }
void qel_adapt_heap_free_tag_void_i32(u32 tag) { log_call(kCallHeapFreeTag, tag); }
void heap_coalesce() { log_call(kCallHeapCoalesce); }

// The console.
s32 console_printf(u32 format, u32 arguments) {
  // The format is logged as an address, not as text. The first two argument words are read whether
  // or not the format uses them.
  log_call(kCallConsolePrintf, format, at<u32>(arguments), at<u32>(arguments + 4));
  return 0;
}
void console_close() { log_call(kCallConsoleClose); }

// Sprites.
void field_actor_create_sprite(s32 index, s32 slot, u32 resource, s32 kind, s32 bank, s32 source,
                               s32 deferred) {
  // Seven inputs go into four words, so the last one packs kind from bit 0, bank from bit 4,
  // deferred from bit 8 and source from bit 16. Kind 1, bank 2, deferred 1 and source 3 give
  // 0x30121. Kind and bank must stay within 0 to 15, or they run into their neighbours.
  log_call(kCallCreateSprite, w(index), w(slot), resource,
           w(kind) | w(bank) << 4 | w(deferred) << 8 | w(source) << 16);
}
void sprite_alloc_sequencer_buffer(u32 sprite, s32 count) {
  log_call(kCallSequencerBuffer, sprite, w(count));
  u32& sequencer = folded<u32>(sprite + kSpriteSequencer);
  // Allocates only for a sprite without a block, so a second call is logged but keeps the first
  // one. The two allocations appear in the log after this call's own entry, and their sizes do not
  // depend on count.
  if (sequencer == 0) {
    sequencer = heap_alloc(32, 0);
    // The second block's address goes into the first, so the order matters. With the heap at
    // 0x80100000 the sequencer is 0x80100000, and the word at 0x80100018 receives 0x80100020.
    folded<u32>(sequencer + 24) = heap_alloc(16, 0);
  }
}
u32 sprite_start_animation(u32 sprite, s32 animation) {
  log_call(kCallStartAnimation, sprite, w(animation));
  return 0;
}
void sprite_vm_tick(u32 sprite) {
  log_call(kCallVmTick, sprite);
  u32& bits = folded<u32>(sprite + kSpriteFrameBits);
  // Only the six-bit field changes: 5 becomes 6, and 63 wraps to 0 without a carry into bit 28.
  // The other bits of the word are kept.
  bits = (bits & ~(0x3Fu << 22)) | ((((bits >> 22) + 1) & 0x3F) << 22);
}
void sprite_set_alternate_resource(u32 sprite, u32 resource) {
  log_call(kCallAlternateResource, sprite, resource);
}
void sprite_destroy(u32 sprite) { log_call(kCallSpriteDestroy, sprite); }
void sprite_queue_run_uploads() { log_call(kCallRunUploads); }
void sprite_queue_start_fill(s32 index) { log_call(kCallStartFill, w(index)); }
void sprite_free_queues() { log_call(kCallFreeQueues); }

// Disc.
void cd_select_directory(u32 group, u32 sub) { log_call(kCallSelectDirectory, group, sub); }
// Gives the same size for whichever file is asked about, and leaves no log entry.
s32 cd_get_aligned_file_size(s32) { return at<s32>(kAlignedFileSize); }
void cd_read_file(s32 file, u32 destination, s32 next, s32 flags) {
  // Nothing is written to the destination and the pending count is not raised; a test that needs
  // reads outstanding sets kPendingReads itself.
  log_call(kCallReadFile, w(file), destination, w(next), w(flags));
}
s32 cd_sync_reads(s32 mode) {
  log_call(kCallSyncReads, w(mode));
  // Clears the count whatever the mode, so a poll after the wait finds no reads left.
  at<s32>(kPendingReads) = 0;
  return 0;
}
s32 cd_get_pending_read_count() {
  s32& pending = at<s32>(kPendingReads);
  // The count is taken before it is lowered, so a cell of 2 answers 2, 1, 0 and then stays at 0. A
  // loop that polls until zero therefore ends without a real disc.
  const s32 n = pending;
  if (pending > 0) pending -= 1;
  return n;
}

// The field's other parts.
void field_distortion_start(s32 from_command) { log_call(kCallDistortionStart, w(from_command)); }
void field_distortion_stop() { log_call(kCallDistortionStop); }
void field_event_store_party_members() { log_call(kCallStorePartyMembers); }
void field_descriptor_rebuild_matrix(s32 index) { log_call(kCallRebuildMatrix, w(index)); }
// This octant and the camera's below are answered without a log entry, so asking for them does not
// disturb a check on the order of calls.
s32 field_actor_get_controlled_facing_octant() { return at<s32>(kFacingOctant); }
s32 field_camera_get_octant() { return at<s32>(kCameraOctant); }
void field_update_play_record() { log_call(kCallPlayRecord); }
void field_update_gear_riding_lock() { log_call(kCallGearRidingLock); }
void field_dialogue_close_all_windows() { log_call(kCallCloseWindows); }
void field_effect_release_all_slots() { log_call(kCallReleaseSlots); }
void field_sound_clear_emitters_stop_voices() { log_call(kCallClearEmitters); }
void field_vram_column_save() { log_call(kCallColumnSave); }
void field_vram_column_restore() { log_call(kCallColumnRestore); }
void field_vram_column_relocate(s32 policy) { log_call(kCallColumnRelocate, w(policy)); }
void field_screen_copy_to(s32 x) { log_call(kCallScreenCopy, w(x)); }
void field_draw_swap_and_clear_ots() { log_call(kCallSwapAndClear); }
void field_sync_draw_and_vsync() { log_call(kCallSyncDrawAndVsync); }
void field_draw_present_overlay() { log_call(kCallPresentOverlay); }
void field_screen_pieces_init(s32 a, s32 b) { log_call(kCallPiecesInit, w(a), w(b)); }
void field_screen_pieces_show(s32 a, s32 b) { log_call(kCallPiecesShow, w(a), w(b)); }
void field_screen_pieces_draw() { log_call(kCallPiecesDraw); }
void field_screen_pieces_set_shade(s32 shade) { log_call(kCallPiecesShade, w(shade)); }
void field_fade_in(s32 frames) { log_call(kCallFadeIn, w(frames)); }
void field_fade_out(s32 frames) { log_call(kCallFadeOut, w(frames)); }
void field_fade_update_channels(u32 ot) { log_call(kCallFadeUpdate, ot); }
// The load sets the change's kind and length back to their start values, and takes the request.
void field_load_from_bundle() {
  // Logs the map id as it stands at the call, which shows whether the new id was stored before the
  // load began.
  log_call(kCallLoadFromBundle, at<u32>(mode::kFieldMapId));
  at<s32>(field::kMapChangeKind) = 0;
  at<s32>(field::kMapChangeFrames) = 0;
  at<s32>(field::kMapChangeNotRequested) = -1;
  // The read-ahead slot returns to -1 too, so a slot chosen before the load does not outlast it.
  at<s32>(mode::kReadAheadSlot) = -1;
}
void field_map_stream_start() {
  log_call(kCallStreamStart);
  // Start and stop set the flag outright instead of counting, so one stop ends the stream however
  // many starts came before it.
  at<s32>(field::kMapStreamRunning) = 1;
}
void field_map_stream_stop() {
  log_call(kCallStreamStop);
  at<s32>(field::kMapStreamRunning) = 0;
}
void field_brighten_text_strip() { log_call(kCallBrightenText); }
void field_load_text_palette() { log_call(kCallLoadTextPalette); }
void field_run_pre_frame() { log_call(kCallPreFrame); }
void field_run_frame() { log_call(kCallRunFrame); }
void field_run_post_frame() { log_call(kCallPostFrame); }
void field_music_change_track(s32 track) { log_call(kCallChangeTrack, w(track)); }
void field_music_read_shared_wave_bank() { log_call(kCallReadSharedBank); }
s32 field_music_open_shared_wave_bank() {
  log_call(kCallOpenSharedBank);
  // The answer is fixed at 0 and does not come from a cell, so opening the bank gives the same
  // result in every test of this module.
  return 0;
}
void field_party_free_sprite_blocks() { log_call(kCallFreeSpriteBlocks); }
void field_sync_and_flush_cache() { log_call(kCallFlushCache); }
void field_party_board_or_leave_gears(s32 toggle) {
  log_call(kCallBoardOrLeaveGears, static_cast<u32>(toggle));
}
void field_run_picture() { log_call(kCallPicture); }
void field_run_movie() { log_call(kCallMovie); }
void field_run_menu_exit() { log_call(kCallMenuExit); }
void field_run_transition() { log_call(kCallTransition); }

// Models, the GPU, tasks, the gear models.
void model_free_owned_block(u32 model) { log_call(kCallFreeOwnedBlock, model); }
void ResetGraph(s32 mode) { log_call(kCallResetGraph, w(mode)); }
void task_destroy_all() { log_call(kCallDestroyTasks); }
s32 _sync() {
  log_call(kCallSync);
  return 0;
}
s32 VSync(s32 mode) {
  log_call(kCallVSync, w(mode));
  return 0;
}
void MoveImage(u32 rect, s32 x, s32 y) {
  // The rectangle is four halfwords, logged as two words: x with y in the upper half, then width
  // with height. A rectangle at (320, 0) of 16 by 256 logs 0x00000140 and 0x01000010. The values
  // are copied at the call, so later changes to the rectangle do not alter the entry.
  log_call(kCallMoveImage, at<u32>(rect), at<u32>(rect + 4), w(x), w(y));
}
void gpu_free_panorama(u32 panorama) { log_call(kCallFreePanorama, panorama); }
void gpu_free_texture_scroll(u32 scroll) { log_call(kCallFreeTextureScroll, scroll); }
void gear_model_shut_down() { log_call(kCallGearShutDown); }
void pad_clear_queue() { log_call(kCallPadClearQueue); }

// Sound.
void sound_set_seq_fade(u32 seq, s32 level, s32 ticks) {
  log_call(kCallSeqFade, seq, w(level), w(ticks));
}
void sound_remove_effect_bank(u32 bank) { log_call(kCallRemoveEffectBank, bank); }

// The mode kernel.
s32 mode_read_map_ahead(s32 map, s32 slot) {
  log_call(kCallReadMapAhead, w(map), w(slot));
  const u32 count = at<u32>(kReadAheadAnswers);
  u32& next = at<u32>(kReadAheadAnswers + 4);
  // Answers 0 once the list is used up. The capacity check also stops a count set too high from
  // reading past the answer block.
  if (next >= count || next >= kReadAheadAnswerCapacity) return 0;
  // Skips the two header words, the count and the next index, then moves the stored index on. With
  // a count of 2 and answers 1 and -1, successive calls give 1, -1, 0, 0.
  return at<s32>(kReadAheadAnswers + 8 + 4 * next++);
}
void mode_set_arena_task() { log_call(kCallSetArenaTask); }
void mode_sync_party_files() { log_call(kCallSyncPartyFiles); }
void mode_unpack_party_files() { log_call(kCallUnpackPartyFiles); }
void mode_stop_music() { log_call(kCallStopMusic); }
void mode_init_game_data() { log_call(kCallInitGameData); }
void mode_select_next_mode(s32 mode) { log_call(kCallSelectNextMode, w(mode)); }
void mode_dispatch(s32 code) {
  // Logged before the stop, since nothing in this double runs after it; the code tells a test
  // which dispatch ended the run.
  log_call(kCallDispatch, w(code));
  stop(kStopDispatch);
}
u8 mode_get_character_gear_id(u32 character) {
  // Characters 0 to 10 have a byte each in the cell block; a higher number gives 255 without
  // reading past them.
  return character < 11 ? at<u8>(kGearIds + character) : 255;
}
void boot_restart() { log_call(kCallBootRestart); }

}  // extern "C"
