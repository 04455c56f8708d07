// The field frame test module's doubles: every routine the main routine, the bracket and the
// frame call (the GPU, disc, heap, sound and pad calls, the landed stages and the stages still
// to come), each logging its arguments and answering from a cell the test sets. The vertical
// blank counter advances at each wait and at each read, so pacing loops end; the requests
// double ends a run at a frame limit, the soft-reset double when the reset buttons are held.
#include "dialogue/dialogue.h"
#include "dialogue/field_dialogue.h"
#include "field/actors/actors.h"
#include "field/draw.h"
#include "field/exits.h"
#include "field/frame.h"
#include "field/script/script.h"
#include "field/view/audio.h"
#include "field/view/distortion.h"
#include "field/view/effects.h"
#include "field/view/view.h"
#include "field_frame_entries.h"
#include "mode/mode.h"
#include "runtime/imports.h"
#include "runtime/not_yet_built.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/boot.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/console.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/system.h"
#include "tests/shared/module/call_log_append.h"

using namespace field_frame_test;

namespace {

// Arguments that are not passed are logged as 0, so the log alone cannot tell an argument of 0
// from a missing one.
void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0) {
  append_call(kCalls, kCallCapacity, {tag, a, b, c, d});
}

// Keeps the bits of a signed argument for the log's unsigned words: -1 is logged as 0xFFFFFFFF,
// and a test casts it back.
u32 w(s32 v) { return static_cast<u32>(v); }

// Ends the run with a code that the test can read. The trap keeps the noreturn promise even if the
// call before it came back.
[[noreturn]] void stop(u32 code) {
  qel_missing(code);
  __builtin_trap();
}

// A mask, compared as a whole: the reset needs all of these bits held at once.
constexpr u16 kSoftResetButtons = 0x090C;

}  // namespace

void InitGeom() { log_call(kCallInitGeom); }
void SetGeomOffset(s32 x, s32 y) { log_call(kCallSetGeomOffset, w(x), w(y)); }

extern "C" {

// GPU.
s32 VSync(s32 mode) {
  log_call(kCallVSync, w(mode));
  u32& counter = at<u32>(kVblankCounter);
  // Mode 1 answers the horizontal time the test chose and leaves the blank counter as it was.
  if (mode == 1) return at<s32>(kHorizontalTime);
  // A read returns the count and then advances it: at 100 it answers 100 and leaves 101. Without
  // the advance, a loop that polls for a later blank would never end.
  if (mode < 0) return static_cast<s32>(counter++);
  // Mode 0 waits for one blank and a mode of 2 or more for that many, so mode 2 takes the counter
  // from 100 to 102.
  counter += mode == 0 ? 1 : static_cast<u32>(mode);
  // The pad handler counts the blanks of a pause's waits.
  if (mode == 2) at<s32>(pad::kVblankCount) += 2;
  return 0;
}
s32 _sync() {
  log_call(kCallSync);
  return 0;
}
void DrawOTag(u32 list) { log_call(kCallDrawOTag, list); }
void ClearImage(u32 rect, u32 r, u32 g, u32 b) { log_call(kCallClearImage, rect, r, g, b); }
void MoveImage(u32 rect, s32 x, s32 y) {
  // Logs the rectangle's two words, position and size, as they are at the time of the call, where
  // ClearImage and LoadImage log the address of theirs.
  log_call(kCallMoveImage, at<u32>(rect), at<u32>(rect + 4), w(x), w(y));
}
void StoreImage(u32 rect, u32 data) {
  log_call(kCallStoreImage, at<u32>(rect), at<u32>(rect + 4), data);
}
s32 LoadImage(u32 rect, u32 data) {
  log_call(kCallLoadImage, rect, data);
  return 0;
}
void SetDefDrawEnv(u32 env, s32 y, s32 width, s32 height) {
  log_call(kCallDefDrawEnv, env, w(y), w(width), w(height));
}
void SetDefDispEnv(u32 env, s32 y, s32 width, s32 height) {
  log_call(kCallDefDispEnv, env, w(y), w(width), w(height));
}
void PutDrawEnv(u32 env) { log_call(kCallPutDrawEnv, env); }
void PutDispEnv(u32 env) { log_call(kCallPutDispEnv, env); }
void AddPrim(u32 entry, u32 primitive) { log_call(kCallAddPrim, entry, primitive); }
void EnterCriticalSection() { log_call(kCallEnterCritical); }
void ExitCriticalSection() { log_call(kCallExitCritical); }
void field_draw_swap_and_clear_ots() {
  log_call(kCallSwapAndClearOts);
  // The index alternates between 0 and 1, and the block pointer is recomputed from it at once,
  // because the two must agree: index 1 gives the address one FieldDrawBlock past the first.
  s32& index = at<s32>(field::kDrawBufferIndex);
  index = (index + 1) % 2;
  at<u32>(field::kCurrentDrawBlock) =
      field::kDrawBlocks + sizeof(FieldDrawBlock) * static_cast<u32>(index);
}
void field_draw_set_clip_areas(s16 x, s16 y, s16 width, s16 height) {
  log_call(kCallSetClipAreas, w(x), w(y), w(width), w(height));
}
void field_draw_set_display_areas() { log_call(kCallSetDisplayAreas); }
void field_draw_present_overlay() { log_call(kCallPresentOverlay); }
void field_draw_link_ot(u32 entry, u32 table, s32 n) { log_call(kCallLinkOt, entry, table, w(n)); }
void field_debug_mark_cpu_time() { log_call(kCallCpuMark); }
void gpu_update_texture_scroll(u32 scroll) { log_call(kCallTextureScroll, scroll); }
void sprite_queue_run_uploads() { log_call(kCallSpriteUploads); }
void model_set_screen_bounds(s32 width, s32 height) {
  log_call(kCallScreenBounds, w(width), w(height));
}

// The random generator and the C library.
s32 libc_rand() {
  // Not random: the answers count up by one from the cell's value, so from 0 they are 1, 2, 3, and
  // a test can predict what is made of them.
  log_call(kCallRand);
  return static_cast<s32>(++at<u32>(kRandCount));
}
u32 libc_memcpy(u32 destination, u32 source, s32 count) {
  // Nothing is copied; a caller that reads the destination afterwards finds what was there before.
  log_call(kCallMemcpy, destination, source, w(count));
  return destination;
}

// Music and sound.
s32 field_music_step_stream() {
  // The answer is -1 only on the step whose number equals kStreamEndsAt, and 0 before and after
  // it. Steps count from 1 when the cell starts at 0, so an end of 3 lets two steps pass and ends
  // on the third.
  const u32 step = ++at<u32>(kStreamSteps);
  log_call(kCallStepStream, step);
  return step == at<u32>(kStreamEndsAt) ? -1 : 0;
}
u32 sound_sync_transfer(u32 mode) {
  log_call(kCallSyncTransfer, mode);
  return 0;
}
void field_music_read_shared_wave_bank() { log_call(kCallReadShared); }
s32 field_music_open_shared_wave_bank() {
  log_call(kCallOpenShared);
  return at<s32>(kOpenSharedAnswer);
}
u32 sound_create_seq(u32 data) {
  log_call(kCallCreateSeq, data);
  return at<u32>(kCreatedSeq);
}
void sound_play_seq(u32 seq, s32 level) { log_call(kCallPlaySeq, seq, w(level)); }
void sound_set_seq_fade(u32 seq, s32 level, s32 ticks) {
  log_call(kCallSeqFade, seq, w(level), w(ticks));
}
void sound_restart_seq(u32 seq) { log_call(kCallRestartSeq, seq); }
void sound_stop_seq(u32 seq) { log_call(kCallStopSeq, seq); }
void sound_release_seq(u32 seq) { log_call(kCallReleaseSeq, seq); }
void sound_release_wave_bank(u32 bank) { log_call(kCallReleaseWaveBank, bank); }
void sound_add_effect_bank(u32 bank) { log_call(kCallAddEffectBank, bank); }
void sound_silence_voices() {
  log_call(kCallSilenceVoices);
  // Silencing the voices marks a pause and restoring them ends it. The pad queue double reads this
  // cell to hold back states meant for a pause.
  at<u32>(kPaused) = 1;
}
void sound_restore_voices() {
  log_call(kCallRestoreVoices);
  at<u32>(kPaused) = 0;
}
void mode_stop_music() { log_call(kCallStopMusic); }
void field_music_release_cached_seq() { log_call(kCallReleaseCachedSeq); }
void field_music_change_track(s32 track) { log_call(kCallChangeTrack, w(track)); }

// Heap and disc.
u32 heap_alloc(u32 size, s32 policy) {
  const u32 block = at<u32>(kHeapNext);
  // Blocks are handed out in a row, each size rounded up to a multiple of 4: a request for 10
  // bytes moves the next address by 12. Since heap_free only logs, no address is reused, but a
  // request for 0 bytes does not advance and the next block gets the same address.
  at<u32>(kHeapNext) = block + ((size + 3) & ~3u);
  log_call(kCallHeapAlloc, size, w(policy), block);
  return block;
}
void heap_free(u32 block) { log_call(kCallHeapFree, block); }
void heap_protect_block(u32 block) { log_call(kCallHeapProtect, block); }
void heap_unprotect_block(u32 block) { log_call(kCallHeapUnprotect, block); }
void heap_select_owner_tag(u16 tag, u32 names) { log_call(kCallHeapOwnerTag, tag, names); }
void heap_coalesce() { log_call(kCallHeapCoalesce); }
void heap_update_delayed_frees() { log_call(kCallHeapDelayedFrees); }
void cd_select_directory(u32 group, u32 sub) { log_call(kCallSelectDirectory, group, sub); }
s32 cd_get_aligned_file_size(s32 file) {
  log_call(kCallAlignedSize, w(file));
  // One cell answers for every file, so the size does not depend on the number asked for.
  return at<s32>(kFileSize);
}
void cd_read_file(s32 file, u32 destination, s32 next, s32 flags) {
  // No data arrives at the destination; a test that needs the contents must place them there
  // itself.
  log_call(kCallReadFile, w(file), destination, w(next), w(flags));
}
s32 cd_sync_reads(s32 mode) {
  log_call(kCallSyncReads, w(mode));
  return 0;
}
// The reads still running, one fewer at each question.
s32 cd_get_pending_read_count() {
  // Starting from 2, the answers are 2, 1 and then 0 for good, which lets a loop that waits for
  // the reads finish. These questions are not logged.
  s32& pending = at<s32>(kPendingReads);
  if (pending == 0) return 0;
  return pending--;
}
s32 mode_read_map_ahead(s32 map, s32 slot) {
  log_call(kCallReadMapAhead, w(map), w(slot));
  // Answers 1 as many times as the cell says and 0 from then on: with 2 tries the calls give 1, 1,
  // 0.
  u32& tries = at<u32>(kReadAheadTries);
  if (tries == 0) return 0;
  --tries;
  return 1;
}
void mode_sync_party_files() { log_call(kCallSyncPartyFiles); }
void mode_unpack_party_files() { log_call(kCallUnpackPartyFiles); }

// Pads and the soft reset.
u32 pad_dequeue_state() {
  log_call(kCallPadDequeue);
  // The queue is a count, the index of the next state, and then 12-byte states from offset 8. A
  // state is handed over only if every check below passes; otherwise the answer is 0 and the pad
  // cells keep their last values.
  const u32 count = at<u32>(kPadQueue);
  const u32 next = at<u32>(kPadQueue + 4);
  if (next >= count || next >= kPadQueueCapacity) return 0;
  // Holds the queue back until enough frames have run. The frame count is raised by the requests
  // double, once per call.
  if (at<u32>(kFramesRun) < at<u32>(kPadQueueAtFrame)) return 0;
  if (at<u32>(kPadQueueInPauseOnly) != 0 && at<u32>(kPaused) == 0) return 0;
  // Limits how many states are given between two calls of pad_clear_queue, which resets the
  // delivered count; 0 means no limit. It lets a test spread its states over several drains.
  const u32 per_drain = at<u32>(kPadStatesPerDrain);
  if (per_drain != 0 && at<u32>(kPadDelivered) >= per_drain) return 0;
  at<u32>(kPadDelivered) += 1;
  at<u32>(kPadQueue + 4) = next + 1;
  // State 2, for example, lies at 8 + 24 = 32 bytes into the queue.
  const u32 state = kPadQueue + 8 + 12 * next;
  // The order of these cells is the order of the six halfwords in a queued state: held, pressed
  // and repeated, two of each, 4 bytes apart.
  const u32 words[6] = {pad::kPort0Held,        pad::kPort0Held + 4, pad::kPort0Pressed,
                        pad::kPort0Pressed + 4, pad::kPort0Repeated, pad::kPort0Repeated + 4};
  for (u32 k = 0; k < 6; ++k) at<u16>(words[k]) = at<u16>(state + 2 * k);
  // Counts the state just delivered among those left, so the last one still answers 1 and a caller
  // looping until 0 handles it. With three queued the answers are 3, 2, 1, 0.
  return count - next;
}
void pad_clear_queue() {
  log_call(kCallPadClearQueue);
  // Only the delivered count is reset; states still waiting in the queue stay there for the next
  // drain.
  at<u32>(kPadDelivered) = 0;
}
s32 pad_get_controller_kind(u32 port) {
  const u32 count = at<u32>(kControllerAnswers);
  u32& next = at<u32>(kControllerAnswers + 4);
  // Answers are used in order and the last one repeats once they run out: with two, the calls give
  // the first, then the second from there on. With none set, the kind is 4.
  const u32 i = next < count ? next++ : (count == 0 ? 0 : count - 1);
  const s32 kind = count == 0 ? 4 : at<s32>(kControllerAnswers + 8 + 4 * i);
  log_call(kCallControllerKind, port, w(kind));
  return kind;
}
void boot_check_soft_reset() {
  log_call(kCallSoftReset);
  // Other buttons may be held as well, since only the bits of the mask are compared. The check is
  // logged before a stop, so the log includes the one that ended the run.
  if ((at<u16>(pad::kPort0Held) & kSoftResetButtons) == kSoftResetButtons) stop(kStopSoftReset);
}

// The scripts, the party and the stages.
void field_event_save_map_and_variables() { log_call(kCallSaveMapAndVariables); }
void field_party_record_slot_position(s32 slot) { log_call(kCallRecordSlotPosition, w(slot)); }
void field_party_alloc_sprite_blocks() { log_call(kCallAllocSpriteBlocks); }
void field_event_run_all_actors() {
  log_call(kCallRunAllActors);
  // With no actors the descriptors are not read, as they need not point at anything.
  if (at<s32>(field::kEventActorCount) < 1) return;
  const u32 d = field::view().components.descriptors;
  // Plays the part of a script that moves the first actor along x, so that a test can tell whether
  // a position was read before or after the scripts.
  folded<FieldActor>(folded<FieldDescriptor>(d).actor).position[0] += at<s32>(kMoveActor);
}
void field_event_run_actor0_event(s32 entry) { log_call(kCallRunActor0Event, w(entry)); }
void field_event_write_variable(u32 offset, s32 value) {
  log_call(kCallWriteVariable, offset, w(value));
  // The offset is in bytes and only the low 16 bits are stored: 70000 is logged in full but kept
  // as 4464.
  at<s16>(field::kEventVariables + offset) = static_cast<s16>(value);
}
void field_run_actor_motion_step() {
  // Takes no argument, so the log gets the actor count found at the time of the call.
  log_call(kCallMotionStep, w(at<s32>(field::kEventActorCount)));
}
void field_run_contact_stage() { log_call(kCallContactStage); }
void field_run_position_stage() { log_call(kCallPositionStage); }
void field_run_trigger_stage() { log_call(kCallTriggerStage); }
void field_run_follower_stage() { log_call(kCallFollowerStage); }
void field_run_camera_step() { log_call(kCallCameraStep); }
void field_run_sound_stage() { log_call(kCallSoundStage); }
void field_run_fade_stage() { log_call(kCallFadeStage); }
void field_run_compass_stage() { log_call(kCallCompassStage); }
void field_run_host_camera_stage() { log_call(kCallHostCameraStage); }
void field_run_instance_stage() { log_call(kCallInstanceStage); }
void field_run_sprite_stages() { log_call(kCallSpriteStages); }
void field_run_effect_stage() { log_call(kCallEffectStage); }
void field_run_distortion_stage() { log_call(kCallDistortionStage); }
void field_run_status_panel_stage() { log_call(kCallStatusPanelStage); }
void field_run_layer_stage() {
  log_call(kCallLayerStage);
  // Lets a test make a frame slow: the blanks given in kStageVblanks pass here, before the frame
  // end starts its pacing.
  at<u32>(kVblankCounter) += at<u32>(kStageVblanks);
}
s32 field_run_requests(u32) {
  // Frames count from 1 and the request is logged before the limit is tested: a limit of 3 stops
  // the run inside the third call, and a limit of 0 inside the first.
  const u32 frames = ++at<u32>(kFramesRun);
  log_call(kCallRequests, frames);
  if (frames >= at<u32>(kFrameLimit)) stop(kStopFrameLimit);
  return 0;
}
// The screen transitions are tested in a suite of their own.
void field_run_transition() {}
void field_dialogue_close_expired_windows() { log_call(kCallCloseExpiredWindows); }
void field_dialogue_draw_windows(u32 ot, s32 buffer) { log_call(kCallDrawWindows, ot, w(buffer)); }

// The start-up's loading and the entry picture.
void field_pointer_set_bounds(s32 right, s32 top, s32 bottom) {
  log_call(kCallPointerBounds, w(right), w(top), w(bottom));
}
void field_pointer_set_position(s32 pointer, s32 x) {
  log_call(kCallPointerPosition, w(pointer), w(x));
}
void field_load_tim_at(u32 tim, s32 x, s32 y, s32, s32, s32, s32) {
  // Only the image's address and position are logged; the last four arguments are dropped, so a
  // test cannot check them here.
  log_call(kCallLoadTim, tim, w(x), w(y));
}
void text_relocate_offset_table(u32 block) { log_call(kCallRelocateTable, block); }
void field_load_text_palette() { log_call(kCallLoadTextPalette); }
void field_vram_column_save() { log_call(kCallColumnSave); }
void field_vram_column_restore() { log_call(kCallColumnRestore); }
void field_screen_convert_24bit_to_15bit() { log_call(kCallConvert24Bit); }
void field_screen_copy_to(s32 x) { log_call(kCallScreenCopy, w(x)); }
void field_screen_pieces_show(s32 semi, s32 rate) { log_call(kCallPiecesShow, w(semi), w(rate)); }
void field_screen_pieces_draw() {
  // The scale is read from its cell at each draw, so the log shows how it changes from one draw to
  // the next.
  log_call(kCallPiecesDraw, w(at<s32>(field::kScreenPiecesScale)));
}
void field_screen_pieces_set_shade(s32 shade) { log_call(kCallPiecesShade, w(shade)); }
void field_load_from_bundle() { log_call(kCallLoadFromBundle); }
void field_map_stream_start() { log_call(kCallMapStreamStart); }
void field_brighten_text_strip() { log_call(kCallBrightenText); }
void gear_model_select_and_call_entry(s32 actor, s32 zero, s32 entry) {
  log_call(kCallGearEntry, w(actor), w(zero), w(entry));
}
void gear_model_set_instant_keyframes(s32 on) { log_call(kCallInstantKeyframes, w(on)); }
void field_fade_in(s32 frames) { log_call(kCallFadeIn, w(frames)); }
void console_close() { log_call(kCallConsoleClose); }
void sprite_upload_pause_image(s32 y) {
  // Logs the current buffer index beside y, which shows for which of the two buffers each upload
  // was made.
  log_call(kCallPauseImage, w(y), w(at<s32>(field::kDrawBufferIndex)));
}

}  // extern "C"
