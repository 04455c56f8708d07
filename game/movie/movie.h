// The movie player's records and globals: its decoder record `MovieDecoder`, the display area
// `MovieArea`, the movie sector header `MovieSectorHeader`, the player's
// globals in the movie overlay's area (addresses written in movie/globals.table), the
// bitstream decoder's state and tables, and the player's routines. The host's readers and the
// schema read the same offsets, so every offset is checked here.
#pragma once

#include "movie/global_addresses.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/cd.h"
#include "system/gpu.h"

// One display area in video memory; `x` and `right` in halfword units, ends exclusive.
struct MovieArea {
  s16 x;
  s16 y;
  s16 right;
  s16 bottom;
};
static_assert(sizeof(MovieArea) == 8);

struct MovieDecoder {
  s32 vlc_index;
  u32 vlc_buffers[2];
  s32 slice_index;
  u32 slice_buffers[2];
  s32 decode_display;
  MovieArea display[2];
  s32 load_display;
  RECT slice[2];
};
static_assert(sizeof(MovieDecoder) == 64);
static_assert(__builtin_offsetof(MovieDecoder, slice_index) == 12);
static_assert(__builtin_offsetof(MovieDecoder, decode_display) == 24);
static_assert(__builtin_offsetof(MovieDecoder, display) == 28);
static_assert(__builtin_offsetof(MovieDecoder, load_display) == 44);
static_assert(__builtin_offsetof(MovieDecoder, slice) == 48);

// The header of every movie stream sector; in a ring slot header `magic` is the slot status
// and `position` the frame's CD position.
struct MovieSectorHeader {
  u16 magic;
  u16 type;
  u16 sector;
  s16 sectors;
  u32 frame;
  u32 bytes;
  u16 width;
  u16 height;
  u32 reserved[2];
  u32 position;
};
static_assert(sizeof(MovieSectorHeader) == 32);
static_assert(__builtin_offsetof(MovieSectorHeader, frame) == 8);
static_assert(__builtin_offsetof(MovieSectorHeader, width) == 16);
static_assert(__builtin_offsetof(MovieSectorHeader, position) == 28);

namespace movie {

// The table's globals under the names the player's code reads them by.
constexpr u32 movie_split_display = game_globals::movie_split_display;
constexpr u32 movie_frame_width = game_globals::movie_frame_width;
constexpr u32 movie_frame_height = game_globals::movie_frame_height;
constexpr u32 movie_image_width = game_globals::movie_image_width;
constexpr u32 movie_image_height = game_globals::movie_image_height;
constexpr u32 movie_vlc_pending = game_globals::movie_vlc_pending;
constexpr u32 movie_vlc_limit = game_globals::movie_vlc_limit;
constexpr u32 movie_color_mode = game_globals::movie_color_mode;
constexpr u32 movie_end_frame = game_globals::movie_end_frame;
constexpr u32 movie_decoded_bitstream = game_globals::movie_decoded_bitstream;
constexpr u32 movie_frame_bitstream = game_globals::movie_frame_bitstream;
constexpr u32 movie_decoder = game_globals::movie_decoder;
constexpr u32 movie_mdec_idle = game_globals::movie_mdec_idle;
constexpr u32 movie_frame_waiting = game_globals::movie_frame_waiting;
constexpr u32 movie_restarted = game_globals::movie_restarted;
constexpr u32 movie_player_state = game_globals::movie_player_state;
constexpr u32 movie_host_stream = game_globals::movie_host_stream;
constexpr u32 movie_start_sector = game_globals::movie_start_sector;
constexpr u32 movie_cd_mode = game_globals::movie_cd_mode;
constexpr u32 movie_file = game_globals::movie_file;
constexpr u32 movie_xa_channel = game_globals::movie_xa_channel;
constexpr u32 movie_row_limit = game_globals::movie_row_limit;
constexpr u32 movie_loaded_frame = game_globals::movie_loaded_frame;
constexpr u32 movie_first_frame = game_globals::movie_first_frame;
constexpr u32 movie_shown_frame = game_globals::movie_shown_frame;
constexpr u32 movie_ring_buffer = game_globals::movie_ring_buffer;
constexpr u32 movie_frame_callback = game_globals::movie_frame_callback;
constexpr u32 movie_ring_frame = game_globals::movie_ring_frame;
constexpr u32 movie_load_enabled = game_globals::movie_load_enabled;
constexpr u32 movie_saved_directory = game_globals::movie_saved_directory;
constexpr u32 movie_saved_index = game_globals::movie_saved_index;
constexpr u32 movie_fade_in_pending = game_globals::movie_fade_in_pending;
constexpr u32 movie_fade_out_pending = game_globals::movie_fade_out_pending;
constexpr u32 movie_completed_position = game_globals::movie_completed_position;
constexpr u32 movie_completed_frame = game_globals::movie_completed_frame;
constexpr u32 movie_slice_width = game_globals::movie_slice_width;
constexpr u32 movie_frame_ready_callback = game_globals::movie_frame_ready_callback;
constexpr u32 movie_skipped_frames = game_globals::movie_skipped_frames;
constexpr u32 movie_load_restart = game_globals::movie_load_restart;
constexpr u32 movie_previous_frame = game_globals::movie_previous_frame;
constexpr u32 movie_stall_count = game_globals::movie_stall_count;
constexpr u32 movie_read_slot = game_globals::movie_read_slot;
constexpr u32 movie_stream_counter = game_globals::movie_stream_counter;

// The CD layer's globals the player reads and writes, and the stream intake's in the movie
// overlay's data, go by the CD layer's names (`cd::kErrorCount`, `cd::kStWriteIndex`); these two
// words of module data have none there.
constexpr u32 kCdDataCallback = 0x100C1214;   // the CD data callback word (module data)
constexpr u32 kCriticalSection = 0x100C11B0;  // EnterCriticalSection's flag byte

// Code addresses the player installs.
constexpr u32 kSliceDecodedCode = 0x801D30C4;

// The sector ring: 32 slot headers of 32 bytes, then 32 data areas of 2,016 bytes.
constexpr u32 kRingBytes = 65536;
constexpr s32 kRingSlots = 32;
constexpr u32 kSlotHeaderBytes = 32;
constexpr u32 kSlotDataBytes = 2016;
enum SlotStatus : u16 { kSlotFree = 0, kSlotWrap = 1, kSlotReady = 2, kSlotInUse = 4 };

// Player states (`movie_player_state`).
enum State : s8 { kNotReady = 0, kPlayOnce = 1, kLoop = 2, kStopped = -1 };

// `movie_color_mode` bits, `movie_start` flags and the read mode word's bits.
constexpr s32 kColor24 = 1;
constexpr s32 kColorMask = 2;
constexpr s32 kFlagXa = 1;
constexpr s32 kFlagXaSilent = 2;
constexpr s32 kModeStream = 0x100;
constexpr s32 kModeXaStream = 0x148;
constexpr s32 kModeHost = 0x200;
constexpr s32 kModeHostXa = 0x248;
constexpr s32 kModeXaPlay = 0x40;
constexpr s32 kModeDoubleSpeed = 0x80;
constexpr u8 kDriveModeAfterStop = 0xA0;

// Picture sizes and the run-level buffers' bytes a row.
constexpr u32 kWidth15 = 320;
constexpr u32 kWidth24 = 480;
constexpr u32 kVlcBytesPerRow = 320;
constexpr s32 kSlice15 = 16;
constexpr s32 kSlice24 = 24;
constexpr s32 kDefaultVlcLimit = 2048;
constexpr s32 kStallLimit = 2160;

// CD audio fades: the level and the sound driver's ticks.
constexpr s32 kFullVolume = 0x7FFF;
constexpr s32 kFadeTicks = 40;
constexpr s32 kFadeOutLead = 3;

// Drive commands.
constexpr u8 kSetloc = 2;
constexpr u8 kPause = 9;
constexpr u8 kSetfilter = 13;

// The bitstream decoder's state (movie overlay area) and tables (movie overlay data).
constexpr u32 kVlcBudget = game_globals::movie_vlc_budget;
constexpr u32 kVlcInput = game_globals::movie_vlc_input;
constexpr u32 kVlcOutput = game_globals::movie_vlc_output;
constexpr u32 kVlcBits = game_globals::movie_vlc_bits;
constexpr u32 kVlcBitCount = game_globals::movie_vlc_bit_count;
constexpr u32 kVlcScale = game_globals::movie_vlc_scale;
constexpr u32 kVlcBlock = game_globals::movie_vlc_block;
constexpr u32 kVlcPredictorCr = game_globals::movie_vlc_predictor_cr;
constexpr u32 kVlcPredictorCb = game_globals::movie_vlc_predictor_cb;
constexpr u32 kVlcPredictorY = game_globals::movie_vlc_predictor_y;
constexpr u32 kDcTableLuma = game_globals::movie_dc_table_luma;
constexpr u32 kDcTableChroma = game_globals::movie_dc_table_chroma;
constexpr u32 kAcTableA = game_globals::movie_ac_table_a;
constexpr u32 kAcTableB = game_globals::movie_ac_table_b;
constexpr u16 kEndOfBlock = 0xFE00;
constexpr u16 kEscape = 0x7C1F;
constexpr u32 kEndCodes = 65;

// Typed access to the player's globals.
inline MovieDecoder& decoder() { return at<MovieDecoder>(movie_decoder); }
inline s32& word(u32 address) { return at<s32>(address); }
inline u8& byte(u32 address) { return at<u8>(address); }
inline s8& state() { return at<s8>(movie_player_state); }
inline bool host_stream() { return byte(movie_host_stream) != 0; }
inline bool color24() { return (word(movie_color_mode) & kColor24) != 0; }
inline MovieSectorHeader& slot_header(s32 slot) {
  return folded<MovieSectorHeader>(static_cast<u32>(word(cd::kStRingHeaders)) +
                                   kSlotHeaderBytes * static_cast<u32>(slot));
}
inline u32 slot_data(s32 slot) {
  return static_cast<u32>(word(cd::kStRingHeaders)) +
         kSlotHeaderBytes * static_cast<u32>(word(cd::kStRingSlots)) +
         kSlotDataBytes * static_cast<u32>(slot);
}

// The bitstream decoder (the pump's steps 8 and 9): starts a frame's bitstream into a
// run-level buffer, or resumes the frame half done; leaves `movie_vlc_pending` 1 while the
// frame is not finished.
void bitstream_start(u32 bitstream, u32 output);
void bitstream_resume();

}  // namespace movie

extern "C" {
void movie_open(s32 height, s32 color_mode);
void movie_start(s32 file, s32 start_sector, s32 first_frame, s32 end_frame, s32 xa_channel,
                 s32 flags, s32 loop, s32 x0, s32 y0, s32 x1, s32 y1, s32 row_limit,
                 u32 frame_callback);
void movie_restart(s32 file, s32 start_sector, s32 xa_channel, s32 cd_mode, u32 position);
void movie_stop();
void movie_close();
void movie_poll();
void data_ready_callback();
void movie_slice_decoded();
}
