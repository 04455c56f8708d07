// The field movies test module's doubles: every routine the movie flow, its steps, the staff
// roll and the area picture call outside themselves, each logging its arguments and answering
// from a cell the test sets. The heap is a bump allocator; a file read copies the bytes the test
// placed for that file; the player's step decodes the next frames and reports them through the
// field's frame routine, as the player does; the field frame swaps the draw blocks and may count
// a script's end up.
#include "dialogue/dialogue.h"
#include "dialogue/field_dialogue.h"
#include "dispatch/routines.h"
#include "field/draw.h"
#include "field/frame.h"
#include "field/map_load.h"
#include "field/movie.h"
#include "field/script/script.h"
#include "field/view/effects.h"
#include "field/view/screen.h"
#include "field_movies_entries.h"
#include "gear_model/gear_model.h"
#include "movie/movie.h"
#include "sound/sound.h"
#include "system/boot.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/system.h"
#include "tests/shared/module/call_log_append.h"

using namespace field_movies_test;

namespace {

void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0) {
  append_call(kCalls, kCallCapacity, {tag, a, b, c, d});
}
u32 w(s32 v) { return static_cast<u32>(v); }
u32 rect_xy(u32 r) { return at<u32>(r); }
u32 rect_wh(u32 r) { return at<u32>(r + 4); }

// FNV-1a of the bytes an upload of `r` reads from `data`.
u32 hash(u32 r, u32 data) {
  const RECT& rect = at<RECT>(r);
  const u32 n =
      static_cast<u32>(rect.w < 0 ? 0 : rect.w) * static_cast<u32>(rect.h < 0 ? 0 : rect.h) * 2;
  u32 h = 2166136261u;
  for (u32 k = 0; k < n && k < 0x20000; ++k) h = (h ^ folded<u8>(data + k)) * 16777619u;
  return h;
}

// The bytes placed for `file`, or 0.
u32 placed(s32 file) {
  const u32 n = at<u32>(kFiles);
  for (u32 i = 0; i < n && i < kFileCapacity; ++i) {
    if (at<s32>(kFiles + 4 + 8 * i) == file) return at<u32>(kFiles + 8 + 8 * i);
  }
  return 0;
}

}  // namespace

extern "C" {

// Heap.
u32 heap_alloc(u32 size, s32 policy) {
  u32& next = at<u32>(kHeapNext);
  const u32 block = next;
  next += (size + 7) & ~7u;
  log_call(kCallHeapAlloc, size, w(policy), block);
  return block;
}
void heap_free(u32 block) { log_call(kCallHeapFree, block); }
void heap_protect_block(u32 block) { log_call(kCallHeapProtect, block); }
void heap_unprotect_block(u32 block) { log_call(kCallHeapUnprotect, block); }
void heap_coalesce() { log_call(kCallHeapCoalesce); }
void heap_select_owner_tag(u16 tag, u32 names) { log_call(kCallOwnerTag, tag, names); }

// Disc.
void cd_select_directory(u32 group, u32 sub) { log_call(kCallSelectDirectory, group, sub); }
s32 cd_get_aligned_file_size(s32 file) {
  const u32 bytes = placed(file);
  return bytes != 0 ? static_cast<s32>((at<u32>(bytes) + 2047) & ~2047u)
                    : at<s32>(kAlignedFileSize);
}
s32 cd_get_file_size(s32 file) {
  const u32 bytes = placed(file);
  return bytes != 0 ? at<s32>(bytes) : at<s32>(kFileSize);
}
u32 cd_get_file_sector(s32) { return at<u32>(kFileSector); }
void cd_read_file(s32 file, u32 destination, s32 next, s32 flags) {
  log_call(kCallReadFile, w(file), destination, w(next), w(flags));
  const u32 bytes = placed(file);
  if (bytes == 0) return;
  const u32 n = at<u32>(bytes);
  for (u32 k = 0; k < n; ++k) folded<u8>(destination + k) = folded<u8>(bytes + 4 + k);
}
void cd_read_file_list(u32 list, s32 next) {
  for (u32 i = 0; i < 4 && folded<u16>(list + 8 * i) != 0; ++i) {
    log_call(kCallReadFileList, folded<u16>(list + 8 * i), folded<u32>(list + 8 * i + 4), w(next));
  }
}
s32 cd_sync_reads(s32 mode) {
  log_call(kCallSyncReads, w(mode));
  at<s32>(kPendingReads) = 0;
  return 0;
}
s32 cd_get_pending_read_count() {
  s32& pending = at<s32>(kPendingReads);
  const s32 n = pending;
  if (pending > 0) pending -= 1;
  return n;
}
void CdIntToPos(s32 sector, u32 position) { log_call(kCallIntToPos, w(sector), position); }
u32 CdSyncCallback(u32 routine) {
  log_call(kCallSyncCallback, routine);
  return 0;
}
void CdControlF(u8 command, u32 parameter) { log_call(kCallControlF, command, parameter); }
s32 CdDataSync() {
  log_call(kCallDataSync);
  return 0;
}
u32 Krom2RawAdd(u32) { return at<u32>(kKanjiBitmap); }

// Images and drawing.
void StoreImage(u32 r, u32 data) { log_call(kCallStoreImage, rect_xy(r), rect_wh(r), data); }
s32 LoadImage(u32 r, u32 data) {
  log_call(kCallLoadImage, rect_xy(r), rect_wh(r), data, hash(r, data));
  return 0;
}
void MoveImage(u32 r, s32 x, s32 y) {
  log_call(kCallMoveImage, rect_xy(r), rect_wh(r), w(x) | w(y) << 16);
}
void ClearImage(u32 r, u32 red, u32 green, u32 blue) {
  log_call(kCallClearImage, rect_xy(r), rect_wh(r), red | green << 8 | blue << 16);
}
s32 _sync() {
  log_call(kCallSync);
  return 0;
}
s32 VSync(s32 mode) {
  log_call(kCallVSync, w(mode));
  return 0;
}
void PutDispEnv(u32 env) { log_call(kCallPutDispEnv, env, folded<DISPENV>(env).isrgb24); }
void PutDrawEnv(u32 env) { log_call(kCallPutDrawEnv, env); }
void DrawOTag(u32 list) { log_call(kCallDrawOTag, list); }
// Linked primitives are counted, not logged: a block switch logs the count so far.
void AddPrim(u32, u32) { at<u32>(kLinkedCount) += 1; }
void SetDefDrawEnv(u32 env, s32 y, s32 width, s32 height) {
  log_call(kCallDefDrawEnv, env, w(y), w(width), w(height));
}
void SetDefDispEnv(u32 env, s32 y, s32 width, s32 height) {
  log_call(kCallDefDispEnv, env, w(y), w(width), w(height));
}

// The field's draw blocks: a switch makes the other block current.
void field_draw_switch_block() {
  field::draw_buffer_index() ^= 1;
  at<u32>(field::kCurrentDrawBlock) =
      address_of(&field::draw_block(static_cast<u32>(field::draw_buffer_index())));
  log_call(kCallSwitchBlock, w(field::draw_buffer_index()), at<u32>(kLinkedCount));
}
void field_draw_swap_and_clear_ots() {
  field_draw_switch_block();
  log_call(kCallSwapAndClear);
}
void field_draw_present_overlay() { log_call(kCallPresentOverlay); }
void field_picture_draw(s32 openness) { log_call(kCallPictureDraw, w(openness)); }
void field_pad_drain_queue() {
  const u32 count = at<u32>(kPadAnswers);
  u32& next = at<u32>(kPadAnswers + 4);
  u16 v = 0;
  if (next < count && next < kPadAnswerCapacity) v = at<u16>(kPadAnswers + 8 + 2 * next++);
  at<u16>(field::kPadPort0Repeated) = v;
  log_call(kCallPadDrain, v);
}
void field_load_tim_at(u32 tim, s32 x, s32 y, s32 px, s32 py, s32 pw, s32 ph) {
  log_call(kCallLoadTim, tim, w(x) | w(y) << 16, w(px) | w(py) << 16, w(pw) | w(ph) << 16);
}
// A frame swaps the blocks; from the end-count frame on, it counts the script's end up.
void field_run_pre_frame() {
  field_draw_switch_block();
  log_call(kCallPreFrame, w(field::draw_buffer_index()));
}
void field_run_frame() {
  log_call(kCallRunFrame);
  const s32 from = at<s32>(kEndCountFrame);
  if (from > 0 && at<s32>(field_movie::kMovieFrame) >= from) at<s32>(field::kMovieEndCount) += 1;
}
void field_event_run_all_actors() { log_call(kCallRunAllActors); }
void field_dialogue_close_expired_windows() { log_call(kCallCloseExpired); }
void field_dialogue_draw_windows(u32 ot, s32 buffer) { log_call(kCallDrawWindows, ot, w(buffer)); }
void field_sync_and_flush_cache() { log_call(kCallFlushCache); }
void field_sync_draw_and_vsync() { log_call(kCallSyncDrawAndVsync); }
void field_effect_release_all_slots() { log_call(kCallReleaseSlots); }
void gear_model_shut_down() { log_call(kCallGearShutDown); }
void field_layer_load() { log_call(kCallLayerLoad); }
void field_layer_start() { log_call(kCallLayerStart); }
void field_screen_convert_24bit_to_15bit() { log_call(kCallConvert24); }
void field_map_stream_start() { log_call(kCallStreamStart); }
void field_map_stream_stop() { log_call(kCallStreamStop); }
void text_unpack_lzss(u32 source, u32 destination) { log_call(kCallUnpack, source, destination); }
void boot_check_soft_reset() { log_call(kCallSoftReset); }

// Sound.
void sound_stop_all_effects() { log_call(kCallStopAllEffects); }
void sound_add_effect_bank(u32 bank) { log_call(kCallAddBank, bank); }
void sound_remove_effect_bank(u32 bank) { log_call(kCallRemoveBank, bank); }
u32 sound_sync_transfer(u32 mode) {
  log_call(kCallSyncTransfer, mode);
  return 0;
}
void sound_set_cd_volume(s32 level, s32 ticks) { log_call(kCallCdVolume, w(level), w(ticks)); }
void sound_play_effect_on_channel(s32 effect, s32 channel) {
  log_call(kCallPlayEffect, w(effect), w(channel), w(at<s32>(field_movie::kMovieFrame)));
}

// The movie player: a step decodes the next frames and reports the last through the field's
// frame routine, naming the buffers in turn.
void movie_open(s32 height, s32 color) {
  log_call(kCallMovieOpen, w(height), w(color), w(at<s32>(movie::movie_split_display)));
}
void movie_start(s32 file, s32 start_sector, s32 first_frame, s32 end_frame, s32 xa_channel,
                 s32 flags, s32 loop, s32 x0, s32 y0, s32 x1, s32 y1, s32 rows, u32 callback) {
  log_call(kCallMovieStart, w(file), w(start_sector), w(first_frame), w(end_frame));
  log_call(kCallMovieStartMore, w(xa_channel) | w(flags) << 4 | w(loop) << 8 | w(rows) << 24,
           w(x0) | w(y0) << 16, w(x1) | w(y1) << 16, callback);
}
void movie_close() { log_call(kCallMovieClose); }
void movie_poll() {
  log_call(kCallMoviePoll, w(at<s32>(field_movie::kMovieFrame)));
  const s32 step = at<s32>(kFrameStep);
  if (step == 0) return;
  const s32 frame = at<s32>(field_movie::kMovieFrame) + step;
  const s32 off = at<s32>(kRollOffFrame);
  if (off > 0 && frame >= off) at<s32>(field_exits::kStaffRollEnabled) = 0;
  u32& buffer = at<u32>(kPlayerBuffer);
  field_movie_on_frame(static_cast<u32>(frame), buffer);
  buffer ^= 1;
}

}  // extern "C"
