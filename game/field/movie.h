// The field's movies, its staff roll and its area picture: the movie request as the movie flow
// reads it, the flow's globals and sound cues, the staff roll's globals and line records, and the
// area picture's table. Pointers are console addresses.
//
// The files: movie.cc, movie_steps.cc, staff_roll.cc, area_picture.cc.
#pragma once

#include "field/exits.h"
#include "field/global_addresses.h"
#include "field/map_load.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/gpu.h"

// The 28-byte movie request the movie commands fill.
struct FieldMovieRequest {
  s16 file;
  u16 x, y;
  u16 source_x, source_y;
  u16 unk2A;
  u16 sound_start;
  u16 unk2E;
  u16 mode;
  u16 width, height;
  u16 depth24;
  s16 sound_bank;
  u16 unk3A;
};
static_assert(sizeof(FieldMovieRequest) == 28);
static_assert(__builtin_offsetof(FieldMovieRequest, sound_start) == 12);
static_assert(__builtin_offsetof(FieldMovieRequest, sound_bank) == 24);

// A sound cue: a frame offset from `sound_start`, and the effect (low byte) with its channel
// (bits 8-10, doubled).
struct FieldMovieCue {
  static constexpr u16 kTerminator = 0xFFFF;
  u16 frame;
  u16 code;
};
static_assert(sizeof(FieldMovieCue) == 4);

// One staff-roll line (256 bytes): four draw modes and four sprites per draw buffer.
struct StaffRollLine {
  static constexpr u32 kSprites = 4;
  DR_MODE modes[2][kSprites];
  SPRT sprites[2][kSprites];
};
static_assert(sizeof(StaffRollLine) == 256);
static_assert(__builtin_offsetof(StaffRollLine, sprites) == 96);

namespace field_movie {

constexpr s32 kNoSoundBank = 255;
// The player's frame routine while the field plays a movie (field_movie_on_frame), by which the
// host tells the field's movie from the movie mode's.
constexpr u32 kFrameRoutine = 0x800A7120;

// The flow's globals (s32 unless noted).
constexpr u32 kMovieFrame = game_globals::field_movie_frame;                         // s32
constexpr u32 kAwaitingFrame = game_globals::field_movie_awaiting_frame;             // s32
constexpr u32 kDecodedBlock = game_globals::field_movie_decoded_block;               // s32
constexpr u32 kSoundBank = game_globals::field_sound_bank;                           // SoundBank*
constexpr u32 kSoundTimelineIndex = game_globals::field_movie_sound_timeline_index;  // s32
constexpr u32 kSoundCues =
    game_globals::field_movie_sound_cues;  // FieldMovieCue[512], overlay data
constexpr u32 kCueCapacity = 512;          // bound of the walk over the cue table
constexpr u32 kStaffRollDrawing = game_globals::field_staff_roll_drawing;  // s32

// The staff roll's globals.
constexpr u32 kRollText = game_globals::field_roll_text;          // u8*
constexpr u32 kRollLines = game_globals::field_roll_lines;        // StaffRollLine*
constexpr u32 kRollPosition = game_globals::field_roll_position;  // u8*
constexpr u32 kRollVramRow = game_globals::field_staff_roll_vram_row;
constexpr u32 kRollPassCount = game_globals::field_staff_roll_pass_count;
constexpr u32 kRollBytesLeft = game_globals::field_staff_roll_bytes_left;
constexpr u32 kRollFontTim = game_globals::field_roll_font_tim;  // u8*
constexpr u32 kRollFadeQuads =
    game_globals::field_roll_fade_quads;  // POLY_GT4[2][2]: band, then buffer

// The staff roll's frames within the movie: it starts with the first frame from kRollFirst and
// ends at kRollEnd; from kRollBlack on its frames are black.
constexpr s32 kRollFirst = 1671;
constexpr s32 kRollEnd = 6370;
constexpr s32 kRollBlack = 6366;

// The area picture's table (s32[81], overlay data): records of eight words.
constexpr u32 kPictureTable = game_globals::field_picture_table;
constexpr u32 kPictureRecordWords = 8;
constexpr u32 kPictureRecords = 10;
constexpr u32 kPictureFlaggedPieceRects =
    game_globals::field_picture_flagged_piece_rects;  // RECT[5]

inline FieldMovieRequest& request() { return at<FieldMovieRequest>(field::kMovieRequest); }

}  // namespace field_movie

extern "C" {
// The movie flow, run from the exit dispatch when a movie is requested with block 1 current.
void field_run_movie();
// The movie steps: n steps of the player with the sound cues due, after the skip and reset
// tests; and field frames until the disc is idle with block 0 current.
void field_movie_run_frames(s32 n);
void field_movie_wait_disc_idle();

// The staff roll: its set-up during the movie's preparation, and its frames from the first one
// in range to frame 6370.
void field_staff_roll_set_up();
void field_staff_roll_run();

// The area picture, run from the exit dispatch on its button.
void field_run_picture();
}
