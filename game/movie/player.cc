// The movie player's life cycle: opening its buffers and sector ring, starting a movie on the
// disc stream, (re)positioning the stream, stopping and closing. Drive commands are repeated,
// with a host poll between tries, until the drive takes them.
#include "movie/movie.h"
#include "movie/movie_mode.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/cd.h"
#include "system/sdk.h"
#include "system/system.h"

namespace movie {
namespace {

// Zeroes only the first word of each header, which covers `magic` and `type`, so each slot's
// status becomes `kSlotFree` while the rest of the header keeps its old contents.
void clear_ring_slots() {
  for (s32 slot = 0; slot < kRingSlots; slot++) {
    folded<u32>(static_cast<u32>(word(cd::kStRingHeaders)) + kSlotHeaderBytes * slot) = 0;
  }
}

// Headers and data areas fill the block exactly: 32 * 32 + 32 * 2,016 = 65,536 bytes.
void open_disc_ring() {
  const u32 ring = heap_alloc(kRingBytes, heap::kFirstFit);
  word(movie_ring_buffer) = static_cast<s32>(ring);
  // Has to be stored before `clear_ring_slots`, which finds the headers through this word.
  word(cd::kStRingHeaders) = static_cast<s32>(ring);
  word(cd::kStRingSlots) = kRingSlots;
  word(movie_read_slot) = 0;
  word(cd::kStFrameFirstSlot) = 0;
  word(cd::kStWriteIndex) = 0;
  word(cd::kStTransferBusy) = 0;
  clear_ring_slots();
  word(movie_skipped_frames) = 0;
  at<u16>(cd::kStSectorCount) = 0;
  word(cd::kStCurrentFrame) = 0;
}

// A drive command that the drive may refuse, repeated until it takes it.
void command_until_taken(u8 command, u32 parameter) {
  while (CdControlB(command, parameter, 0) == 0) qel_loop_poll();
}

// The read mode and audio set-up of a start; the XA filter on the disc.
void choose_read_mode(s32 xa_channel, s32 flags) {
  const bool xa = (flags & kFlagXa) != 0;
  if (host_stream()) {
    // Without the XA flag a host stream uses channel 1, whatever the caller passed.
    at<u16>(movie_xa_channel) = static_cast<u16>(xa ? xa_channel : 1);
    word(movie_cd_mode) = xa ? kModeHostXa : kModeHost;
    stream_reset_ring();
    at<s16>(cd::kStreamFrameNumber) = 0;
    at<u16>(movie_mode::cd_movie_request_last_frame) = 0;
    return;
  }
  // `movie_xa_channel` keeps its earlier value here. `movie_start` still hands it to
  // `movie_restart`, but only the host branch there uses it.
  if (!xa) {
    word(movie_cd_mode) = kModeStream;
    return;
  }
  at<u16>(movie_xa_channel) = static_cast<u16>(xa_channel);
  word(movie_cd_mode) = kModeXaStream;
  // Setfilter takes a file number and a channel, here file 1. The array is passed by address, so
  // it must outlive the retries below.
  u8 filter[4] = {1, static_cast<u8>(at<u16>(movie_xa_channel)), 0, 0};
  command_until_taken(kSetfilter, reinterpret_cast<u32>(filter));
}

void set_up_stream_intake(s32 first_frame) {
  word(cd::kStResync) = 1;
  word(cd::kStStartFrame) = first_frame;
  word(cd::kStEndFrame) = -1;
  word(movie_frame_ready_callback) = 0;
  word(cd::kStEndCallback) = 0;
  // Keeps only the 24-bit flag: a colour mode of 3 gives 1, and a mode of 2 gives 0.
  word(cd::kStCheckMdec) = word(movie_color_mode) & kColor24;
  word(movie_stream_counter) = 0;
  word(cd::kStChannel) = 0;
  word(cd::kStNextChannel) = 0;
  at<u16>(cd::kStSectorCount) = 0;
  word(cd::kStCurrentFrame) = 0;
}

// In 24-bit output a pixel column is 1.5 halfword units wide.
s16 units(s32 x) { return static_cast<s16>(color24() ? x + x / 2 : x); }

// The x values arrive in pixels and are stored in halfword units: in 24-bit output 320 becomes
// 480. The y values need no scaling.
void place_display_areas(s32 x0, s32 y0, s32 x1, s32 y1) {
  MovieDecoder& d = decoder();
  d.display[0].x = units(x0);
  d.display[1].x = units(x1);
  d.display[0].y = static_cast<s16>(y0);
  d.display[1].y = static_cast<s16>(y1);
  // One 16-pixel macroblock column: 16 halfwords at 15 bits, or 48 bytes, thus 24 halfwords, at 24
  // bits.
  at<u16>(movie_slice_width) = color24() ? kSlice24 : kSlice15;
}

void reset_playback(s32 first_frame, s32 end_frame) {
  byte(movie_mdec_idle) = 1;
  byte(movie_frame_waiting) = 1;
  // -1 matches no real frame number, so no frame counts as shown yet.
  word(movie_shown_frame) = -1;
  word(movie_load_restart) = 1;
  word(movie_load_enabled) = 1;
  word(movie_first_frame) = first_frame;
  MovieDecoder& d = decoder();
  d.vlc_index = 0;
  d.slice_index = 0;
  d.decode_display = 0;
  d.load_display = 0;
  at<u16>(movie_frame_width) = 0;
  at<u16>(movie_frame_height) = 0;
  word(movie_stall_count) = 0;
  word(movie_vlc_pending) = 0;
  word(movie_skipped_frames) = 0;
  word(movie_end_frame) = end_frame;
}

// The disc stream from a position, or from the file's first sector plus the start sector.
void seek_and_read(s32 file, s32 start_sector, s32 cd_mode, u32 position) {
  // `position` is the address of a `CdlLOC`, not a sector number, and zero asks for the place to
  // be worked out from the file. For example, file sector 1,000 plus start sector 50 is 1,050,
  // which with the 150-sector lead-in becomes 00:16:00.
  CdlLOC here = {0, 0, 0, 0};
  u32 target = position;
  if (target == 0) {
    CdIntToPos(static_cast<s32>(cd_get_file_sector(file)) + start_sector,
               reinterpret_cast<u32>(&here));
    target = reinterpret_cast<u32>(&here);
  }
  // Setloc only records the target, so it must be accepted before the read starts. The read adds
  // double speed to the mode: 0x148 goes out as 0x1C8.
  command_until_taken(kSetloc, target);
  while (CdRead2(cd_mode | kModeDoubleSpeed) == 0) qel_loop_poll();
}

}  // namespace
}  // namespace movie

using namespace movie;

extern "C" {

void movie_open(s32 height, s32 color_mode) {
  byte(movie_host_stream) = at<u32>(cd::kPcFileNames) != 0 ? 1 : 0;
  // Stays not ready until the ring exists, so `movie_start` returns at once if opening did not get
  // that far.
  state() = kNotReady;
  const bool split = word(movie_split_display) != 0;
  DecDCTReset();
  // Must precede the `color24()` calls below, which read this word to size the buffers.
  word(movie_color_mode) = color_mode & 3;
  word(movie_vlc_limit) = kDefaultVlcLimit;
  MovieDecoder& d = decoder();
  const u32 vlc_bytes = kVlcBytesPerRow * static_cast<u32>(height);
  d.vlc_buffers[0] = heap_alloc(vlc_bytes, heap::kFirstFit);
  d.vlc_buffers[1] = heap_alloc(vlc_bytes, heap::kFirstFit);
  const s16 width = static_cast<s16>(color24() ? kWidth24 : kWidth15);
  at<u16>(movie_image_width) = static_cast<u16>(width);
  at<u16>(movie_image_height) = static_cast<u16>(height);
  // A split display decodes into slices as wide as the whole picture, otherwise into single
  // macroblock columns. At height 240 in 24-bit, a column buffer takes 240 * 24 * 2 = 11,520 bytes
  // and a full-width one 460,800.
  const s16 slice_width = split ? width : static_cast<s16>(color24() ? kSlice24 : kSlice15);
  const u32 slice_bytes = static_cast<u32>(height) * static_cast<u32>(slice_width) * 2;
  d.slice_buffers[0] = heap_alloc(slice_bytes, heap::kFirstFit);
  d.slice_buffers[1] = heap_alloc(slice_bytes, heap::kFirstFit);
  for (u32 a = 0; a < 2; a++) {
    d.display[a] = {0, 0, width, static_cast<s16>(height)};
    d.slice[a] = {0, 0, slice_width, static_cast<s16>(height)};
  }
  if (host_stream()) {
    word(movie_ring_buffer) = static_cast<s32>(stream_create_ring(kRingSlots, heap::kFirstFit));
  } else {
    open_disc_ring();
  }
  // `kPlayOnce` here only marks the player as opened; `movie_start` sets the real play state.
  if (word(movie_ring_buffer) != 0) state() = kPlayOnce;
}

void movie_start(s32 file, s32 start_sector, s32 first_frame, s32 end_frame, s32 xa_channel,
                 s32 flags, s32 loop, s32 x0, s32 y0, s32 x1, s32 y1, s32 row_limit,
                 u32 frame_callback) {
  if (state() == kNotReady) return;
  // Remembers the directory in which `file` is numbered, because `movie_restart` may run later
  // with another one selected.
  cd_get_selected_directory(movie_saved_directory, movie_saved_index);
  DecDCToutCallback(kSliceDecodedCode);
  state() = loop != 0 ? kLoop : kPlayOnce;
  byte(movie_restarted) = 0;
  at<s16>(movie_row_limit) = static_cast<s16>(row_limit);
  at<u16>(movie_file) = static_cast<u16>(file);
  word(movie_start_sector) = start_sector;
  choose_read_mode(xa_channel, flags);
  if (!host_stream()) set_up_stream_intake(first_frame);
  // Drops the XA playback bit once the mode is chosen: 0x148 becomes 0x108, and 0x248 becomes
  // 0x208. It must come before the mode is passed to `movie_restart`.
  if (flags & kFlagXaSilent) word(movie_cd_mode) &= ~kModeXaPlay;
  word(movie_frame_callback) = static_cast<s32>(frame_callback);
  place_display_areas(x0, y0, x1, y1);
  reset_playback(first_frame, end_frame);
  movie_restart(file, start_sector, at<u16>(movie_xa_channel), word(movie_cd_mode), 0);
}

// Silences and stops the current read, then begins a new one under the movie's own directory.
// `start_sector` and `position` matter only on the disc, `xa_channel` only for the host stream.
void movie_restart(s32 file, s32 start_sector, s32 xa_channel, s32 cd_mode, u32 position) {
  sound_set_cd_volume(0, 0);
  cd_stop_read();
  cd_sync_reads(0);
  s32 directory = 0;
  s32 index = 0;
  // The caller's selection is kept and put back at the end, so a restart leaves it unchanged.
  cd_get_selected_directory(reinterpret_cast<u32>(&directory), reinterpret_cast<u32>(&index));
  cd_select_directory(static_cast<u32>(word(movie_saved_directory)),
                      static_cast<u32>(word(movie_saved_index)));
  // Both fades are armed again for each start or reposition, since the volume was just set to
  // zero.
  word(movie_fade_in_pending) = 1;
  word(movie_fade_out_pending) = 1;
  if (host_stream()) {
    cd_read_file(file, static_cast<u32>(word(movie_ring_buffer)), xa_channel, cd_mode);
    PClseek();
  } else {
    seek_and_read(file, start_sector, cd_mode, position);
  }
  cd_select_directory(static_cast<u32>(directory), static_cast<u32>(index));
}

void movie_stop() {
  sound_set_cd_volume(0, 0);
  cd_stop_read();
  DecDCToutCallback(0);
  DecDCTReset();
  // Differs from `kNotReady`: the buffers are still allocated, so `movie_start` can run again
  // without another open.
  state() = kStopped;
  if (host_stream()) {
    stream_reset_ring();
    cd_sync_reads(0);
    return;
  }
  // The disc path also removes the CD callbacks before pausing, so sectors still arriving no
  // longer reach them.
  at<u32>(kCdDataCallback) = 0;
  at<u32>(cd::kReadyCallback) = 0;
  at<u8>(kCriticalSection) = 0;
  command_until_taken(kPause, 0);
  cd_set_mode(kDriveModeAfterStop);
  cd_sync_reads(0);
}

void movie_close() {
  // Stopping comes first because the stream and the decoder write into the buffers freed below.
  // The globals keep the old addresses, so `movie_open` must run before the next start.
  movie_stop();
  const MovieDecoder& d = decoder();
  heap_free(d.vlc_buffers[0]);
  heap_free(d.vlc_buffers[1]);
  heap_free(d.slice_buffers[0]);
  heap_free(d.slice_buffers[1]);
  heap_free(static_cast<u32>(word(movie_ring_buffer)));
}

}  // extern "C"
