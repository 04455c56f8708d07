// The movie mode (mode 6): the movie request other modes leave for it, its globals in the
// movie overlay's area (addresses written in movie/globals.table), its drawing record
// `MovieBuffer`, the overlay's texts and the routines of its playback, debug menu and test
// screens. The host's readers and the schema read the same offsets, so they are checked here.
#pragma once

#include "movie/global_addresses.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/gpu.h"

struct CVECTOR {
  u8 r, g, b, cd;
};
static_assert(sizeof(CVECTOR) == 4);

// A Gouraud-shaded quad.
using PolyG4 = POLY_G4;

// One of the movie mode's two display buffers.
struct MovieBuffer {
  DRAWENV draw;
  DISPENV disp;
  u32 ot[32];
  PolyG4 box;
  PolyG4 frame;
};
static_assert(sizeof(MovieBuffer) == 312);
static_assert(__builtin_offsetof(MovieBuffer, ot) == 112);
static_assert(__builtin_offsetof(MovieBuffer, box) == 240);
static_assert(__builtin_offsetof(MovieBuffer, frame) == 276);

namespace movie_mode {

// The table's globals under the names the movie mode's code reads them by.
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

// The CD layer's counters the screens show, with the one no other table places.
constexpr u32 kStatLesmemCount = game_globals::cd_stat_lesmem_count;

// Pad buttons of port 0.
enum Button : u32 {
  kL2 = 0x0001,
  kR2 = 0x0002,
  kL1 = 0x0004,
  kR1 = 0x0008,
  kTriangle = 0x0010,
  kCircle = 0x0020,
  kCross = 0x0040,
  kSquare = 0x0080,
  kSelect = 0x0100,
  kStart = 0x0800,
  kUp = 0x1000,
  kRight = 0x2000,
  kDown = 0x4000,
  kLeft = 0x8000,
};

// The request's kind byte.
constexpr u8 kNoMovie = 0xFF;
constexpr u8 kOwnLastFrame = 0x80;
enum Kind : s32 { kPictureOnly = 0, kPictureAudio = 1, kAudioOnly = 2 };

// The movie directories and their count entries.
constexpr u32 kMovieGroup = 24;
constexpr u32 kPictureSub = 0;  // kind 0: count in file 2, movies from file 3
constexpr u32 kAudioSub = 1;    // kind 1: count in file 1, movies from file 2
constexpr s32 kPlayerImageFile = 1;
constexpr u32 kPlayerImageBase = 0x1D3008;  // console offset of the player's image
// The player's frame routine while the movie mode plays (movie_mode_frame_done), by which the
// host tells the movie mode's movie from the field's.
constexpr u32 kFrameDoneCode = 0x800768D8;
constexpr s32 kAbsentMovieBytes = 24;
constexpr s32 kDefaultLastFrame = 233;
constexpr s32 kMaxFrame = 8191;
constexpr s32 kStopFadeFrames = 5;

// Menu rows and the debug screens.
constexpr s32 kMenuRows = 14;
constexpr s32 kFatLastEntry = 4661;
constexpr s32 kMonitorLastRow = 116;

// Playback auto-repeat and the menu's.
constexpr s32 kPlaybackRepeatFrames = 90;
constexpr s32 kMenuRepeatFrames = 16;

// Stream sector header of a picture sector.
constexpr u16 kSectorMagic = 0x0160;

// Typed access to the mode's globals.
inline s32& word(u32 address) { return at<s32>(address); }
inline MovieBuffer& buffer(u32 index) {
  return at<MovieBuffer>(movie_mode_buffers + sizeof(MovieBuffer) * (index & 1));
}
inline MovieBuffer& current_buffer() {
  return folded<MovieBuffer>(word(movie_mode_current_buffer));
}

// A button set in this frame's word and clear in the previous one.
inline bool pressed(u32 button) {
  return (word(movie_mode_buttons) & button) != 0 &&
         (word(movie_mode_previous_buttons) & button) == 0;
}
inline bool held(u32 button) { return (word(movie_mode_buttons) & button) != 0; }

// The pad word of port 0 into `movie_mode_buttons`, the previous one kept; a word held past the
// timer at `timer` (first `first_delay` frames, then every second frame) counts as pressed again.
void read_pad_repeating(u32 hold, u32 timer, s32 first_delay);

// Shared by the screens: the double buffer at a width, with the screen rectangle and
// background clear; a frame's start (swap and clear the table) and its end (heap report,
// console, backdrop and frame quads, then the buffer put up and drawn).
void set_up_double_buffer(s32 width);
void begin_screen_frame();
void end_screen_frame(s32 x, s32 y, s32 w, s32 h);
void print(const char* format);
void print(const char* format, const u32* arguments);
// Whether movie `index` of a kind exists by its directory's count entry, with the directory
// selected; kind 2 never does, kinds of 3 or more are not checked.
bool movie_listed(s32 kind, s32 index);
void start_menu_fades();

// The debug menu and its screens; none returns but by coming back to the menu.
[[noreturn]] void run_menu();
void run_fat_viewer();
void run_cd_check();
void run_disc_change();
void run_sector_monitor();
// The start-sector search and last-frame read of the menu's rows 2 and 3.
s32 find_start_sector(s32 kind, s32 index, s32 frame);
void read_last_frame();

}  // namespace movie_mode

extern "C" {
void movie_mode_main();
void movie_mode_play_movie();
u32 movie_mode_frame_done(u32 frame, u32 x, u32 y);
u32 movie_mode_next_random();
void movie_mode_clear_vram();
void movie_mode_draw_backdrop(u32 entry, u32 quad, s32 x, s32 y, s32 w, s32 h);
void movie_mode_draw_menu_frame(u32 entry, u32 quad, s32 x, s32 y, s32 w, s32 h);
s32 movie_mode_read_menu_input(s32 max, u32 action_out);
s32 movie_mode_get_file_index_size(s32 entry);
void movie_mode_start_cd_check_command(s32 command);
void movie_mode_start_cd_check_sector_read();
void movie_mode_read_host_file(u32 table);
}
