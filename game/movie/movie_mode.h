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

using namespace game_globals;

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
inline MovieBuffer& current_buffer() { return folded<MovieBuffer>(word(movie_mode_current_buffer)); }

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
