// The movie player's records and globals: its decoder record `MovieDecoder`, the display area
// `MovieArea`, the movie sector header `MovieSectorHeader`, the player's and the sector ring's
// globals in the movie overlay's area (addresses written in movie/globals.table), the
// bitstream decoder's state and tables, and the player's routines. The host's readers and the
// schema read the same offsets, so every offset is checked here.
#pragma once

#include "movie/global_addresses.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/global_addresses.h"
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
constexpr u32 movie_stream_frame = game_globals::movie_stream_frame;
constexpr u32 movie_stream_sector = game_globals::movie_stream_sector;
constexpr u32 movie_slice_width = game_globals::movie_slice_width;
constexpr u32 movie_stream_24bit = game_globals::movie_stream_24bit;
constexpr u32 movie_frame_ready_callback = game_globals::movie_frame_ready_callback;
constexpr u32 movie_sector_callback = game_globals::movie_sector_callback;
constexpr u32 movie_sector_deferred = game_globals::movie_sector_deferred;
constexpr u32 movie_skipped_frames = game_globals::movie_skipped_frames;
constexpr u32 movie_stream_next_channel = game_globals::movie_stream_next_channel;
constexpr u32 movie_stream_start_frame = game_globals::movie_stream_start_frame;
constexpr u32 movie_load_restart = game_globals::movie_load_restart;
constexpr u32 movie_stream_channel = game_globals::movie_stream_channel;
constexpr u32 movie_sector_transfer_busy = game_globals::movie_sector_transfer_busy;
constexpr u32 movie_previous_frame = game_globals::movie_previous_frame;
constexpr u32 movie_stall_count = game_globals::movie_stall_count;
constexpr u32 movie_write_slot = game_globals::movie_write_slot;
constexpr u32 movie_frame_slot = game_globals::movie_frame_slot;
constexpr u32 movie_read_slot = game_globals::movie_read_slot;
constexpr u32 movie_stream_counter = game_globals::movie_stream_counter;
constexpr u32 movie_stream_end_frame = game_globals::movie_stream_end_frame;
constexpr u32 movie_stream_start_pending = game_globals::movie_stream_start_pending;
constexpr u32 movie_sector_ring = game_globals::movie_sector_ring;
constexpr u32 movie_sector_ring_size = game_globals::movie_sector_ring_size;
constexpr u32 cd_movie_request_kind = game_globals::cd_movie_request_kind;
constexpr u32 cd_movie_request_index = game_globals::cd_movie_request_index;
constexpr u32 cd_movie_request_next_mode = game_globals::cd_movie_request_next_mode;
constexpr u32 cd_movie_request_unskippable = game_globals::cd_movie_request_unskippable;
constexpr u32 cd_movie_request_last_frame = game_globals::cd_movie_request_last_frame;
constexpr u32 movie_mode_screen_area = game_globals::movie_mode_screen_area;
constexpr u32 movie_mode_newline_text = game_globals::movie_mode_newline_text;
constexpr u32 movie_mode_monitor_newline_text = game_globals::movie_mode_monitor_newline_text;
constexpr u32 movie_mode_push_circle_text = game_globals::movie_mode_push_circle_text;
constexpr u32 movie_mode_push_start_text = game_globals::movie_mode_push_start_text;
constexpr u32 movie_mode_fat_size_format = game_globals::movie_mode_fat_size_format;
constexpr u32 movie_mode_cd_check_file_data_format =
    game_globals::movie_mode_cd_check_file_data_format;
constexpr u32 movie_mode_cd_check_cancel_format = game_globals::movie_mode_cd_check_cancel_format;
constexpr u32 movie_mode_cd_check_class_format = game_globals::movie_mode_cd_check_class_format;
constexpr u32 movie_mode_cd_check_now_label = game_globals::movie_mode_cd_check_now_label;
constexpr u32 movie_mode_cd_check_before_label = game_globals::movie_mode_cd_check_before_label;
constexpr u32 movie_mode_cd_check_total_format = game_globals::movie_mode_cd_check_total_format;
constexpr u32 movie_mode_disc_mode = game_globals::movie_mode_disc_mode;
constexpr u32 movie_mode_movie_kind = game_globals::movie_mode_movie_kind;
constexpr u32 movie_mode_movie_index = game_globals::movie_mode_movie_index;
constexpr u32 movie_mode_first_frame = game_globals::movie_mode_first_frame;
constexpr u32 movie_mode_last_frame = game_globals::movie_mode_last_frame;
constexpr u32 movie_mode_stop_timer = game_globals::movie_mode_stop_timer;
constexpr u32 movie_mode_start_sector = game_globals::movie_mode_start_sector;
constexpr u32 movie_mode_xa_channel = game_globals::movie_mode_xa_channel;
constexpr u32 movie_mode_library_output_mode = game_globals::movie_mode_library_output_mode;
constexpr u32 movie_mode_draw_rows = game_globals::movie_mode_draw_rows;
constexpr u32 movie_mode_unskippable = game_globals::movie_mode_unskippable;
constexpr u32 movie_mode_rewind_enabled = game_globals::movie_mode_rewind_enabled;
constexpr u32 movie_mode_current_buffer = game_globals::movie_mode_current_buffer;
constexpr u32 movie_mode_buffer_index = game_globals::movie_mode_buffer_index;
constexpr u32 movie_mode_loaded_buffer = game_globals::movie_mode_loaded_buffer;
constexpr u32 movie_mode_shown_buffer = game_globals::movie_mode_shown_buffer;
constexpr u32 movie_mode_first_buffer_y = game_globals::movie_mode_first_buffer_y;
constexpr u32 movie_mode_buttons = game_globals::movie_mode_buttons;
constexpr u32 movie_mode_previous_buttons = game_globals::movie_mode_previous_buttons;
constexpr u32 movie_mode_playback_hold_frames = game_globals::movie_mode_playback_hold_frames;
constexpr u32 movie_mode_playback_repeat_timer = game_globals::movie_mode_playback_repeat_timer;
constexpr u32 movie_mode_random_state_a = game_globals::movie_mode_random_state_a;
constexpr u32 movie_mode_random_state_b = game_globals::movie_mode_random_state_b;
constexpr u32 movie_mode_menu_cursor = game_globals::movie_mode_menu_cursor;
constexpr u32 movie_mode_menu_hold_frames = game_globals::movie_mode_menu_hold_frames;
constexpr u32 movie_mode_menu_repeat_timer = game_globals::movie_mode_menu_repeat_timer;
constexpr u32 movie_mode_start_frame_state = game_globals::movie_mode_start_frame_state;
constexpr u32 movie_mode_end_frame_state = game_globals::movie_mode_end_frame_state;
constexpr u32 movie_mode_heap_report_shown = game_globals::movie_mode_heap_report_shown;
constexpr u32 movie_mode_player_block = game_globals::movie_mode_player_block;
constexpr u32 movie_mode_backdrop_from_colors = game_globals::movie_mode_backdrop_from_colors;
constexpr u32 movie_mode_backdrop_to_colors = game_globals::movie_mode_backdrop_to_colors;
constexpr u32 movie_mode_backdrop_fade_elapsed = game_globals::movie_mode_backdrop_fade_elapsed;
constexpr u32 movie_mode_backdrop_fade_durations = game_globals::movie_mode_backdrop_fade_durations;
constexpr u32 movie_mode_menu_frame_from_colors = game_globals::movie_mode_menu_frame_from_colors;
constexpr u32 movie_mode_menu_frame_to_colors = game_globals::movie_mode_menu_frame_to_colors;
constexpr u32 movie_mode_menu_frame_fade_elapsed = game_globals::movie_mode_menu_frame_fade_elapsed;
constexpr u32 movie_mode_menu_frame_fade_durations =
    game_globals::movie_mode_menu_frame_fade_durations;
constexpr u32 movie_mode_cd_check_command = game_globals::movie_mode_cd_check_command;
constexpr u32 movie_mode_cd_check_phase = game_globals::movie_mode_cd_check_phase;
constexpr u32 movie_mode_cd_check_error_count = game_globals::movie_mode_cd_check_error_count;
constexpr u32 movie_mode_cd_check_error_address = game_globals::movie_mode_cd_check_error_address;
constexpr u32 movie_mode_cd_check_error_size = game_globals::movie_mode_cd_check_error_size;
constexpr u32 movie_mode_cd_check_error_file_out_of_order =
    game_globals::movie_mode_cd_check_error_file_out_of_order;
constexpr u32 movie_mode_cd_check_error_list_out_of_order =
    game_globals::movie_mode_cd_check_error_list_out_of_order;
constexpr u32 movie_mode_cd_check_error_stream_out_of_order =
    game_globals::movie_mode_cd_check_error_stream_out_of_order;
constexpr u32 movie_mode_cd_check_read_buffer = game_globals::movie_mode_cd_check_read_buffer;
constexpr u32 movie_mode_cd_check_verify_buffer = game_globals::movie_mode_cd_check_verify_buffer;
constexpr u32 movie_mode_cd_check_file_table = game_globals::movie_mode_cd_check_file_table;
constexpr u32 movie_mode_cd_check_verify_file_table =
    game_globals::movie_mode_cd_check_verify_file_table;
constexpr u32 movie_mode_cd_check_read_size = game_globals::movie_mode_cd_check_read_size;
constexpr u32 movie_mode_cd_check_stream_ring = game_globals::movie_mode_cd_check_stream_ring;
constexpr u32 movie_mode_cd_check_stream_chunk = game_globals::movie_mode_cd_check_stream_chunk;
constexpr u32 movie_mode_cd_check_write_pointer = game_globals::movie_mode_cd_check_write_pointer;
constexpr u32 movie_mode_cd_check_stream_bytes_left =
    game_globals::movie_mode_cd_check_stream_bytes_left;
constexpr u32 movie_mode_cd_check_file_table_index =
    game_globals::movie_mode_cd_check_file_table_index;
constexpr u32 movie_mode_cd_check_stream_mode = game_globals::movie_mode_cd_check_stream_mode;
constexpr u32 movie_mode_cd_check_random_mode = game_globals::movie_mode_cd_check_random_mode;
constexpr u32 movie_mode_cd_check_sector_buffer = game_globals::movie_mode_cd_check_sector_buffer;
constexpr u32 movie_mode_cd_check_class_counts = game_globals::movie_mode_cd_check_class_counts;
constexpr u32 movie_mode_cd_check_now_class = game_globals::movie_mode_cd_check_now_class;
constexpr u32 movie_mode_cd_check_before_class = game_globals::movie_mode_cd_check_before_class;
constexpr u32 movie_mode_cd_check_cancel_count = game_globals::movie_mode_cd_check_cancel_count;
constexpr u32 movie_mode_cd_check_total_reads = game_globals::movie_mode_cd_check_total_reads;
constexpr u32 movie_mode_vblank_count = game_globals::movie_mode_vblank_count;
constexpr u32 movie_mode_elapsed_seconds = game_globals::movie_mode_elapsed_seconds;
constexpr u32 movie_mode_cd_check_host_frame = game_globals::movie_mode_cd_check_host_frame;
constexpr u32 movie_mode_cd_check_host_frame_data =
    game_globals::movie_mode_cd_check_host_frame_data;
constexpr u32 movie_mode_cd_monitor_sector = game_globals::movie_mode_cd_monitor_sector;
constexpr u32 movie_mode_cd_monitor_row = game_globals::movie_mode_cd_monitor_row;
constexpr u32 movie_mode_cd_command_result = game_globals::movie_mode_cd_command_result;
constexpr u32 movie_mode_disc_title = game_globals::movie_mode_disc_title;
constexpr u32 movie_mode_buffers = game_globals::movie_mode_buffers;
constexpr u32 cd_pc_file_names = game_globals::cd_pc_file_names;
constexpr u32 cd_error_count = game_globals::cd_error_count;
constexpr u32 cd_stat_stop_ok_count = game_globals::cd_stat_stop_ok_count;
constexpr u32 cd_stat_stop_fail_count = game_globals::cd_stat_stop_fail_count;

// The CD layer's globals the player reads and writes.
constexpr u32 kPcFileNames = game_globals::cd_pc_file_names;  // cd_pc_file_names
constexpr u32 kStreamHeaderless =
    game_globals::cd_stream_headerless;  // commons_libcd_stream_headerless, s32
constexpr u32 kStreamFrameNumber =
    game_globals::cd_stream_frame_number;                              // stream_frame_number, s16
constexpr u32 kCdErrorCount = game_globals::cd_error_count;            // cd_error_count
constexpr u32 kStatStopOkCount = game_globals::cd_stat_stop_ok_count;  // cd_stat_stop_ok_count
constexpr u32 kStatStopFailCount =
    game_globals::cd_stat_stop_fail_count;                         // cd_stat_stop_fail_count
constexpr u32 kCdReadyCallback = game_globals::cd_ready_callback;  // the CD ready callback word
constexpr u32 kCdDataCallback = 0x100C1214;     // the CD data callback word (module data)
constexpr u32 kCriticalSection = 0x100C11B0;    // EnterCriticalSection's flag byte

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
  return folded<MovieSectorHeader>(static_cast<u32>(word(movie_sector_ring)) +
                                   kSlotHeaderBytes * static_cast<u32>(slot));
}
inline u32 slot_data(s32 slot) {
  return static_cast<u32>(word(movie_sector_ring)) +
         kSlotHeaderBytes * static_cast<u32>(word(movie_sector_ring_size)) +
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
