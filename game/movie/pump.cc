// The movie player's step: CD audio fades, the end or loop at the end frame, the decoder gate
// that hands a decoded frame to the movie decoder, the next frame taken from the sector ring
// and bitstream-decoded into a run-level buffer, the frame's ring space given back, and the
// stream's restart after a long stall; and the CD data callback that marks a frame complete.
#include "dispatch/dispatchers.h"
#include "movie/movie.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/cd.h"
#include "system/sdk.h"

namespace movie {
namespace {

constexpr u32 kCommandDepth15 = 1u << 27;
constexpr u32 kCommandMaskBit = 1u << 25;
constexpr u16 kMacroblock = 16;  // pixels a side
constexpr u32 kBlocksPerMacroblock = 6;
constexpr u32 kSectorsPerSecond = 75;
constexpr u32 kSecondsPerMinute = 60;

void fade_and_end() {
  const s32 shown = word(movie_shown_frame);
  if (word(movie_first_frame) < shown && word(movie_fade_in_pending) != 0) {
    word(movie_fade_in_pending) = 0;
    sound_set_cd_volume(kFullVolume, kFadeTicks);
  }
  if (shown >= word(movie_end_frame) - kFadeOutLead && word(movie_fade_out_pending) != 0) {
    word(movie_fade_out_pending) = 0;
    sound_set_cd_volume(0, kFadeTicks);
  }
  if (shown < word(movie_end_frame)) return;
  if (state() == kPlayOnce) {
    movie_stop();
    return;
  }
  byte(movie_restarted) = 0;
  word(movie_shown_frame) = -1;
  movie_restart(at<u16>(movie_file), word(movie_start_sector), at<u16>(movie_xa_channel),
                word(movie_cd_mode), 0);
}

// The waiting frame into the movie decoder, and the first slice of its output asked for. A
// slice of no words would never be output, so such a frame is dropped rather than sent.
void send_to_decoder() {
  MovieDecoder& d = decoder();
  const s32 area = d.decode_display & 1;
  RECT& slice = d.slice[area];
  const u32 words = static_cast<u32>(qel_mips_div(slice.w * slice.h, 2));
  if (words == 0) return;
  slice.x = d.display[area].x;
  slice.y = d.display[area].y;
  word(movie_loaded_frame) = word(movie_ring_frame);
  const u32 buffer = d.vlc_buffers[d.vlc_index & 1];
  u32& command = folded<u32>(buffer);
  const s32 color = word(movie_color_mode);
  if (color & kColor24) {
    command &= ~kCommandDepth15;
  } else {
    command |= kCommandDepth15;
  }
  command = (command & ~kCommandMaskBit) | ((color & kColorMask) ? kCommandMaskBit : 0);
  MDEC_in_sync();
  qel_mdec_in(buffer, command & 0xFFFF);
  DecDCTout(d.slice_buffers[d.slice_index & 1], words);
  byte(movie_mdec_idle) = 0;
  d.decode_display = 1 - area;
  d.vlc_index = 1 - (d.vlc_index & 1);
}

// The next complete frame of the sector ring: its data and header addresses, 0 when none.
void take_from_disc_ring(u32& data, u32& header) {
  MovieSectorHeader* h = &slot_header(word(movie_read_slot));
  if (h->magic == kSlotWrap) {
    word(movie_read_slot) = 0;
    h->magic = kSlotFree;
    h = &slot_header(0);
  }
  if (h->magic != kSlotReady) {
    word(movie_stall_count) += 1;
    return;
  }
  h->magic = kSlotInUse;
  data = slot_data(word(movie_read_slot));
  header = reinterpret_cast<u32>(h);
  word(movie_stall_count) = 0;
  word(movie_previous_frame) = word(movie_ring_frame);
  word(movie_ring_frame) = static_cast<s32>(h->frame);
  if (word(movie_previous_frame) + 1 < word(movie_ring_frame)) word(movie_skipped_frames) += 1;
}

void take_from_host_ring(u32& data, u32& header) {
  if (stream_get_next_movie_frame(reinterpret_cast<u32>(&data), reinterpret_cast<u32>(&header))) {
    data = 0;
    header = 0;
    return;
  }
  word(movie_ring_frame) = static_cast<s32>(folded<MovieSectorHeader>(header).frame);
  if (word(movie_ring_frame) >= word(movie_end_frame)) cd_stop_read();
}

// A new picture size resizes both display areas and the slices' height.
void follow_picture_size(const MovieSectorHeader& h) {
  if (h.width == at<u16>(movie_frame_width) && h.height == at<u16>(movie_frame_height)) return;
  at<u16>(movie_frame_width) = h.width;
  at<u16>(movie_frame_height) = h.height;
  const s32 width = color24() ? h.width + h.width / 2 : h.width;
  const u16 image_height = at<u16>(movie_image_height);
  MovieDecoder& d = decoder();
  for (u32 a = 0; a < 2; a++) {
    d.display[a].right = static_cast<s16>(d.display[a].x + width);
    d.display[a].bottom = static_cast<s16>(d.display[a].y + h.height);
    d.slice[a].h = static_cast<s16>(h.height < image_height ? h.height : image_height);
  }
}

// A fully decoded frame gives its ring slots back.
void release_frame() {
  if (host_stream()) {
    stream_release_movie_frame(static_cast<u32>(word(movie_decoded_bitstream)));
    return;
  }
  const s32 size = word(cd::kStRingSlots);
  const s32 offset = word(movie_frame_bitstream) - word(cd::kStRingHeaders) -
                     static_cast<s32>(kSlotHeaderBytes) * size;
  const s32 k = qel_mips_div(offset, static_cast<s32>(kSlotDataBytes));
  if (k < 0 || k >= size || slot_header(k).magic != kSlotInUse) return;
  s32 n = slot_header(k).sectors;
  if (n < 1) n = 0;
  // A count past the ring's end frees only the ring's own slots.
  if (n > size - k) n = size - k;
  for (s32 slot = k; slot < k + n; slot++) slot_header(slot).magic = kSlotFree;
  word(movie_read_slot) = k + n < size ? k + n : 0;
}

// A BCD position one sector on.
CdlLOC next_position(CdlLOC p) {
  auto from_bcd = [](u8 v) { return static_cast<u32>(v >> 4) * 10 + (v & 15); };
  auto to_bcd = [](u32 v) { return static_cast<u8>((v / 10) << 4 | v % 10); };
  u32 sector = from_bcd(p.sector) + 1;
  u32 second = from_bcd(p.second);
  u32 minute = from_bcd(p.minute);
  if (sector >= kSectorsPerSecond) {
    sector = 0;
    if (++second >= kSecondsPerMinute) {
      second = 0;
      minute++;
    }
  }
  return {to_bcd(minute), to_bcd(second), to_bcd(sector), 0};
}

// After 2,161 polls in a row without a frame the stream starts again one sector after the
// last completed frame, or from the movie's start when that frame is unknown.
void recover_stall() {
  if (word(movie_stall_count) <= kStallLimit) return;
  word(movie_stall_count) = 0;
  CdlLOC p = {0, 0, 0, 0};
  s32 f = -1;
  if (word(cd::kStreamHeaderless) == 0) {
    p = next_position(at<CdlLOC>(movie_completed_position));
    f = word(movie_completed_frame);
  }
  at<s16>(cd::kStreamFrameNumber) = static_cast<s16>(f);
  word(cd::kErrorCount) += 1;
  word(cd::kStatStopOkCount) = CdPosToInt(reinterpret_cast<u32>(&p));
  word(cd::kStatStopFailCount) = word(movie_start_sector);
  word(movie_shown_frame) = -1;
  const bool known = f >= 1 && f <= word(movie_end_frame);
  movie_restart(at<u16>(movie_file), word(movie_start_sector), at<u16>(movie_xa_channel),
                word(movie_cd_mode), known ? reinterpret_cast<u32>(&p) : 0);
}

// Whether the slices asked of the movie decoder take every macroblock of the decoded frame: as
// many blocks end in its run-level codes (six a macroblock) as the picture's columns of
// macroblocks as tall as a slice hold. A frame whose header gives a smaller picture than its
// codes would leave the decoder holding input that the next frame waits on for ever.
// The end codes among the halfwords from `from` up to `end`. Addresses in one 2 MiB window fold
// as a whole, so codes that lie in one are counted through one fold.
u32 end_codes(u32 from, u32 end) {
  const u32 count = (end - from + 1) / 2;
  u32 blocks = 0;
  if (count != 0 && (from >> 21) == ((from + 2 * (count - 1)) >> 21)) {
    const u32 codes = qel_fold(from);
    for (u32 i = 0; i < count; i++) blocks += at<u16>(codes + 2 * i) == kEndOfBlock;
    return blocks;
  }
  for (u32 code = from; code < end; code += 2) blocks += folded<u16>(code) == kEndOfBlock;
  return blocks;
}

bool slices_take_every_block() {
  const MovieDecoder& d = decoder();
  const u32 buffer = d.vlc_buffers[d.vlc_index & 1];
  const u32 end = at<u32>(kVlcOutput);
  if (end < buffer + 4) return false;
  const u32 blocks = end_codes(buffer + 4, end);
  const s32 rows = d.slice[d.decode_display & 1].h;
  if (rows % kMacroblock != 0) return false;
  const u32 macroblocks = static_cast<u32>(at<u16>(movie_frame_width) / kMacroblock) *
                          static_cast<u32>(rows / kMacroblock);
  return blocks == kBlocksPerMacroblock * macroblocks;
}

// Steps 9 and 10: the bitstream decoder's call, and the frame's slots once it is done; a frame
// the slices would not take whole is dropped there.
void decode(bool resume, u32 data) {
  if (resume) {
    bitstream_resume();
  } else {
    const MovieDecoder& d = decoder();
    bitstream_start(data, d.vlc_buffers[d.vlc_index & 1]);
  }
  if (word(movie_vlc_pending) != 0) return;
  release_frame();
  if (!slices_take_every_block()) byte(movie_frame_waiting) = 1;
}

// Whether the decoder's output, asked for in whole columns of macroblocks as tall as the
// picture, takes all of this picture: a picture of no pixels or of part of a macroblock leaves
// the decoder holding input that the next frame would wait on for ever.
bool whole_macroblocks(const MovieSectorHeader& h) {
  return h.width != 0 && h.height != 0 && h.width % kMacroblock == 0 && h.height % kMacroblock == 0;
}

void take_and_decode() {
  u32 data = 0;
  u32 header = 0;
  if (host_stream()) {
    take_from_host_ring(data, header);
  } else {
    take_from_disc_ring(data, header);
  }
  if (header != 0 && !whole_macroblocks(folded<MovieSectorHeader>(header))) {
    // Dropped: its slots go back and the pump waits for the next frame.
    word(movie_decoded_bitstream) = static_cast<s32>(header);
    word(movie_frame_bitstream) = static_cast<s32>(data);
    release_frame();
    byte(movie_frame_waiting) = 1;
    return;
  }
  if (header != 0) {
    follow_picture_size(folded<MovieSectorHeader>(header));
    word(movie_decoded_bitstream) = static_cast<s32>(header);
  }
  word(movie_frame_bitstream) = static_cast<s32>(data);
  if (data == 0) {
    byte(movie_frame_waiting) = 1;
    return;
  }
  byte(movie_frame_waiting) = 0;
  decode(false, data);
}

}  // namespace
}  // namespace movie

using namespace movie;

extern "C" {

void movie_poll() {
  if (state() != kPlayOnce && state() != kLoop) return;
  fade_and_end();
  if (word(movie_vlc_pending) != 0) {
    decode(true, 0);
  } else if (byte(movie_frame_waiting) != 0) {
    take_and_decode();
  } else if (byte(movie_mdec_idle) != 0) {
    send_to_decoder();
    take_and_decode();
  }
  recover_stall();
}

void data_ready_callback() {
  MovieSectorHeader& h = slot_header(word(cd::kStFrameFirstSlot));
  h.magic = kSlotReady;
  word(movie_completed_position) = static_cast<s32>(h.position);
  word(movie_completed_frame) = static_cast<s32>(h.frame);
  word(cd::kStFrameFirstSlot) = word(cd::kStWriteIndex);
  const u32 ready = static_cast<u32>(word(movie_frame_ready_callback));
  if (ready != 0) qel_icall_void__aa9e61f5(ready);
  word(cd::kStTransferBusy) = 0;
}

}  // extern "C"
