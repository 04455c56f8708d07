// The movie's steps while a field movie plays: the player stepped with the sound cues that have
// come due, after the host's skip request and the soft-reset check; the field run until the disc
// is idle before the drive is set for the movie; and the player's frame routine.
#include "dispatch/routines.h"
#include "field/draw.h"
#include "field/frame.h"
#include "field/movie.h"
#include "movie/movie.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/boot.h"
#include "system/cd.h"

using namespace field_movie;

namespace {

constexpr s32 kWindowMode = 2;
constexpr s32 kFullScreenMode = 0;
constexpr s32 kSkipAllowed = 0x80;

s32& g(u32 address) { return at<s32>(address); }

// Fires every cue due at the current frame, in table order; a terminator is never due.
void fire_due_cues() {
  const u32 bank = at<u32>(kSoundBank);
  if (bank == 0) return;
  const u16 id = folded<SoundBank>(bank).id;
  s32& index = g(kSoundTimelineIndex);
  while (index >= 0 && static_cast<u32>(index) < kCueCapacity) {
    const FieldMovieCue& cue = at<FieldMovieCue>(kSoundCues + sizeof(FieldMovieCue) * index);
    if (cue.frame == FieldMovieCue::kTerminator) return;
    if (g(kMovieFrame) < cue.frame + request().sound_start) return;
    sound_play_effect_on_channel(static_cast<s32>((cue.code & 0xFFu) | static_cast<u32>(id) << 16),
                                 static_cast<s32>(2 * ((cue.code >> 8) & 7u)));
    index += 1;
  }
}

}  // namespace

extern "C" {

// The host's skip request allows the skip (the flow's end tests read that bit); a windowed movie
// does not ask the host.
void field_movie_run_frames(s32 n) {
  if (g(field::kMovieMode) != kWindowMode && qel_movie_skip() != 0)
    g(field_exits::kMovieFadeBits) |= kSkipAllowed;
  boot_check_soft_reset();
  if (g(field::kMovieStopped) != 0 || n <= 0) return;
  for (s32 i = 0; i < n; ++i) {
    movie_poll();
    if (request().sound_bank != kNoSoundBank) fire_due_cues();
    qel_loop_poll();
  }
}

void field_movie_wait_disc_idle() {
  do {
    field_run_pre_frame();
    field_run_frame();
    qel_loop_poll();
  } while (cd_get_pending_read_count() != 0 || field::draw_buffer_index() != 0);
  CdDataSync();
}

// The player's frame routine: the frame decoded into the other buffer than `buffer`. A
// full-screen movie without the staff roll shows the block of that buffer next.
void field_movie_on_frame(u32 frame, u32 buffer) {
  g(kMovieFrame) = static_cast<s32>(frame);
  g(kAwaitingFrame) = 0;
  const u32 decoded = buffer == 0 ? 1 : 0;
  g(kDecodedBlock) = static_cast<s32>(decoded);
  if (g(field::kMovieMode) != kFullScreenMode || g(kStaffRollDrawing) != 0) return;
  _sync();
  at<u32>(field::kCurrentDrawBlock) = address_of(&field::draw_block(decoded));
  if (request().depth24 == 1) field::draw_block(decoded).disp.isrgb24 = 1;
}

}  // extern "C"
