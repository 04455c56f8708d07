// The movie mode's entry and playback: it plays the movie another mode requested full screen,
// three player polls a frame, with the pad's skip and a fade-out, on a double buffer whose last
// picture stays on screen, then enters the requested mode. Without a request it runs the debug
// menu instead.
#include "mode/mode.h"

#include "dispatch/routines.h"
#include "movie/movie.h"
#include "movie/movie_mode.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/boot.h"
#include "system/cd.h"
#include "system/pad.h"
#include "system/system.h"

using namespace movie_mode;

namespace {

constexpr s32 kEntryLastFrame = 3200;
constexpr s32 kPollTenths = 30;
constexpr s32 kTenthsPerPoll = 10;
constexpr s32 kFadeTicks = 10;

u8& request(u32 address) { return at<u8>(address); }

// The block from the player's image up to the heap's top end, which file 1 fills.
void place_player_image() {
  // The four-byte probe finds the heap's top end; masking its address leaves a value that can be
  // measured against kPlayerImageBase. The real block is taken while the probe still holds the
  // top, and the probe is freed after that.
  const u32 probe = heap_alloc(4, heap::kFromTop);
  const u32 size = (probe & 0xFFFFFF) - kPlayerImageBase;
  const u32 block = heap_alloc(size, heap::kFromTop);
  heap_free(probe);
  word(movie_mode_player_block) = static_cast<s32>(block);
  // The file number counts in the directory movie_mode_main selected beforehand, and the image
  // must be complete before movie_open follows.
  cd_read_file(kPlayerImageFile, block, 0, 0);
  cd_sync_reads(0);
}

void set_entry_defaults() {
  word(movie_mode_disc_mode) = at<s32>(cd::kPcFileNames);
  word(movie_mode_heap_report_shown) = 0;
  word(movie_mode_library_output_mode) = 1;
  word(movie_mode_draw_rows) = -1;
  word(movie_mode_last_frame) = kEntryLastFrame;
  word(movie_mode_movie_kind) = kPictureAudio;
  word(movie_mode_movie_index) = 0;
  word(movie_mode_first_frame) = 1;
  word(movie_mode_xa_channel) = 1;
  word(movie_mode_start_frame_state) = 2;
  word(movie_mode_end_frame_state) = 0;
  word(movie_mode_start_sector) = 0;
  word(movie_mode_rewind_enabled) = 0;
  set_up_double_buffer(320);
  word(movie_mode_current_buffer) = static_cast<s32>(address_of(&buffer(0)));
  word(movie_mode_buffer_index) = 0;
  PutDrawEnv(address_of(&buffer(0).draw));
  PutDispEnv(address_of(&buffer(0).disp));
}

// On a host-file source the pad is read after two vertical blanks; a disc reads nothing.
u32 entry_buttons() {
  if (word(movie_mode_disc_mode) == 0) return 0;
  VSync(2);
  return pad_read_buttons(0);
}

// The low seven bits of the request byte are the kind; its kOwnLastFrame flag says whether the
// request brings a last frame. Settings not touched here, such as colour depth and height, keep
// their entry defaults.
void take_request() {
  const u8 kind = request(cd_movie_request_kind);
  word(movie_mode_xa_channel) = 1;
  word(movie_mode_first_frame) = 1;
  word(movie_mode_movie_kind) = kind & 0x7F;
  word(movie_mode_movie_index) = request(cd_movie_request_index);
  word(movie_mode_last_frame) =
      (kind & kOwnLastFrame) != 0 ? at<u16>(cd_movie_request_last_frame) : kDefaultLastFrame;
  word(movie_mode_unskippable) = request(cd_movie_request_unskippable);
  word(movie_mode_buttons) = -1;
}

void clear_screen_area() {
  ClearImage(movie_mode_screen_area, 0, 0, 0);
  _sync();
}

// Uses the same numbering as choose_file in the menu. The number counts within the directory
// movie_listed has selected, so that call must come first.
s32 requested_file() {
  const s32 index = word(movie_mode_movie_index);
  return word(movie_mode_movie_kind) == kPictureOnly ? index + 3 : index + 2;
}

void start_player(s32 file) {
  movie_close();
  const s32 rows = word(movie_mode_draw_rows);
  // Centres the picture: 200 rows start at (240 - 200) / 2 = 20, while ALL, stored as -1, starts
  // at 0. movie_mode_frame_done compares against this top to tell the two buffers apart.
  const s32 top = rows < 1 ? 0 : qel_mips_div(240 - rows, 2);
  word(movie_mode_first_buffer_y) = top;
  movie_open(240, word(movie_mode_library_output_mode));
  movie::word(movie::movie_split_display) = 0;
  movie_start(file, word(movie_mode_start_sector), word(movie_mode_first_frame),
              word(movie_mode_last_frame), word(movie_mode_xa_channel), word(movie_mode_movie_kind),
              word(movie_mode_rewind_enabled) != 0 ? 1 : 0, 0, top, 0, top + 240, rows,
              kFrameDoneCode);
}

// One frame of playback; false once the movie is to stop.
bool playback_frame(s32& tenths) {
  // Starting at 30 tenths and taking 10 a poll gives three polls; 30 are then added for the next
  // frame.
  for (; tenths >= kTenthsPerPoll; tenths -= kTenthsPerPoll) movie_poll();
  tenths += kPollTenths;
  if (qel_movie_skip() != 0) word(movie_mode_unskippable) = 0;
  read_pad_repeating(movie_mode_playback_hold_frames, movie_mode_playback_repeat_timer,
                     kPlaybackRepeatFrames);
  if ((pressed(kCross) || pressed(kStart)) && word(movie_mode_unskippable) == 0) {
    sound_set_cd_volume(0, kFadeTicks);
    word(movie_mode_stop_timer) = kStopFadeFrames;
  }
  boot_check_soft_reset();
  VSync(0);
  PutDispEnv(address_of(&buffer(static_cast<u32>(word(movie_mode_shown_buffer))).disp));
  word(movie_mode_shown_buffer) = word(movie_mode_loaded_buffer);
  // 0 means play on and 1 stop now. A timer set to 3 by a press would drop to 2 in this frame and
  // 1 in the next, and the frame after that returns false; the volume fade runs meanwhile.
  const s32 timer = word(movie_mode_stop_timer);
  if (timer == 1) return false;
  if (timer >= 2) word(movie_mode_stop_timer) = timer - 1;
  return true;
}

// A last picture in rows 240..479 is copied up to rows 0..239 and shown there.
void keep_last_picture() {
  // Buffer 1 already displays row 0, so nothing needs moving when it is the one shown. The copy
  // below is 480 wide because 320 pixels of 24 bits fill 320 * 3 / 2 = 480 of VRAM's 16-bit units.
  if (word(movie_mode_shown_buffer) != 0) return;
  _sync();
  VSync(0);
  RECT lower = {0, 240, 480, 240};
  MoveImage(address_of(&lower), 0, 0);
  _sync();
  VSync(0);
  PutDispEnv(address_of(&buffer(1).disp));
}

void set_movie_display(bool on) {
  for (u32 k = 0; k < 2; k++) {
    buffer(k).draw.isbg = on ? 0 : 1;
    buffer(k).disp.isrgb24 = on ? 1 : 0;
  }
}

// The fading colours of the menu's quads, one entry per corner.
struct Fade {
  u32 from, to, elapsed, durations;
};

constexpr Fade kBackdrop = {movie_mode_backdrop_from_colors, movie_mode_backdrop_to_colors,
                            movie_mode_backdrop_fade_elapsed, movie_mode_backdrop_fade_durations};
constexpr Fade kMenuFrame = {movie_mode_menu_frame_from_colors, movie_mode_menu_frame_to_colors,
                             movie_mode_menu_frame_fade_elapsed,
                             movie_mode_menu_frame_fade_durations};

CVECTOR& colour(u32 table, u32 k) { return at<CVECTOR>(table + 4 * k); }
s32& fade_word(u32 table, u32 k) { return at<s32>(table + 4 * k); }

// A new corner colour: dim blues for the backdrop, pale yellows for the frame.
CVECTOR next_colour(const Fade& fade) {
  CVECTOR c = {0, 0, 0, 0};
  if (fade.from == kBackdrop.from) {
    c.r = static_cast<u8>(((movie_mode_next_random() >> 5) & 7) | 8);
    c.g = 8;
    c.b = static_cast<u8>((movie_mode_next_random() & 0xFF) / 3 + 16);
  } else {
    c.r = 255;
    c.g = 255;
    c.b = static_cast<u8>((movie_mode_next_random() & 0x3F) + 190);
  }
  return c;
}

// Gives 32 to 287 steps, never 0, so blend can divide by it.
s32 next_duration() { return static_cast<s32>(movie_mode_next_random() & 0xFF) + 32; }

u8 blend(u8 from, u8 to, s32 elapsed, s32 duration) {
  // The difference is signed, so a channel can fade down too: 40 to 10 at step 8 of 32 gives 40 +
  // (-240 / 32) = 40 - 7 = 33, the division dropping the fraction.
  return static_cast<u8>(from + qel_mips_div((to - from) * elapsed, duration));
}

void step_corner(const Fade& fade, u32 k) {
  s32& elapsed = fade_word(fade.elapsed, k);
  s32& duration = fade_word(fade.durations, k);
  elapsed += 1;
  // At elapsed equal to duration the corner shows its target exactly. The step after that makes
  // the target the new start with elapsed at 0, so the colour does not jump.
  if (duration >= elapsed) return;
  elapsed = 0;
  duration = next_duration();
  colour(fade.from, k) = colour(fade.to, k);
  colour(fade.to, k) = next_colour(fade);
}

// One fade step, the quad filled and linked at the head of the entry.
void draw_fading_quad(const Fade& fade, u32 entry, u32 quad, s32 x, s32 y, s32 w, s32 h) {
  PolyG4& q = folded<PolyG4>(quad);
  u8* corners[4] = {&q.r0, &q.r1, &q.r2, &q.r3};
  for (u32 k = 0; k < 4; k++) {
    step_corner(fade, k);
    const CVECTOR& from = colour(fade.from, k);
    const CVECTOR& to = colour(fade.to, k);
    const s32 elapsed = fade_word(fade.elapsed, k);
    const s32 duration = fade_word(fade.durations, k);
    corners[k][0] = blend(from.r, to.r, elapsed, duration);
    corners[k][1] = blend(from.g, to.g, elapsed, duration);
    corners[k][2] = blend(from.b, to.b, elapsed, duration);
  }
  q.x0 = static_cast<s16>(x);
  q.y0 = static_cast<s16>(y);
  q.x1 = static_cast<s16>(x + w);
  q.y1 = static_cast<s16>(y);
  q.x2 = static_cast<s16>(x);
  q.y2 = static_cast<s16>(y + h);
  q.x3 = static_cast<s16>(x + w);
  q.y3 = static_cast<s16>(y + h);
  AddPrim(entry, quad);
}

// Must run before the first draw, as it gives the corners the durations blend divides by.
void start_fade(const Fade& fade) {
  for (u32 k = 0; k < 4; k++) {
    colour(fade.from, k) = next_colour(fade);
    colour(fade.to, k) = next_colour(fade);
    fade_word(fade.elapsed, k) = 0;
    fade_word(fade.durations, k) = next_duration();
  }
}

}  // namespace

namespace movie_mode {

void start_menu_fades() {
  start_fade(kBackdrop);
  start_fade(kMenuFrame);
}

bool movie_listed(s32 kind, s32 index) {
  if (kind == kPictureAudio) {
    cd_select_directory(kMovieGroup, kAudioSub);
    return index < cd_get_directory_file_count(1);
  }
  if (kind == kPictureOnly) {
    cd_select_directory(kMovieGroup, kPictureSub);
    return index < cd_get_directory_file_count(2);
  }
  return kind != kAudioOnly;
}

}  // namespace movie_mode

extern "C" {

void movie_mode_main() {
  heap_select_owner_tag(4, 0);
  cd_select_directory(kMovieGroup, kPictureSub);
  sound_set_cd_volume(0, 0);
  VSync(0);
  SetDispMask(0);
  place_player_image();
  movie_open(256, 3);
  set_entry_defaults();
  word(movie_mode_buttons) = static_cast<s32>(entry_buttons());
  // run_menu does not return, so what follows has a request to work with. On a disc entry_buttons
  // gives 0, so holding Select reaches the menu from a host-file source alone.
  if (request(cd_movie_request_kind) == kNoMovie || held(kSelect)) run_menu();
  take_request();
  if (movie_listed(word(movie_mode_movie_kind), word(movie_mode_movie_index))) {
    set_movie_display(true);
    movie_mode_play_movie();
  }
  // The player is closed before its block is freed. The next mode is read after playback because
  // movie_mode_play_movie can set it to 0.
  movie_close();
  heap_free(static_cast<u32>(word(movie_mode_player_block)));
  mode_select_next_mode(request(cd_movie_request_next_mode));
  mode_dispatch(0);
  __builtin_trap();
}

void movie_mode_play_movie() {
  word(movie_mode_stop_timer) = 0;
  const s32 file = requested_file();
  // A file of exactly kAbsentMovieBytes counts as no movie: the display comes on, nothing plays,
  // and the next mode becomes 0.
  if (cd_get_file_size(file) == kAbsentMovieBytes) {
    SetDispMask(1);
    request(cd_movie_request_next_mode) = 0;
    return;
  }
  VSync(0);
  clear_screen_area();
  VSync(0);
  word(movie_mode_loaded_buffer) = 0;
  word(movie_mode_shown_buffer) = 0;
  start_player(file);
  const MovieBuffer& loaded = buffer(static_cast<u32>(word(movie_mode_loaded_buffer)));
  PutDrawEnv(address_of(&loaded.draw));
  PutDispEnv(address_of(&loaded.disp));
  SetDispMask(1);
  s32 tenths = kPollTenths;
  while (playback_frame(tenths)) {
  }
  movie_stop();
  keep_last_picture();
}

// Buffer 1 displays row 0, so a picture at the first top belongs to it. Frames below the last
// return 1; from the last on the rewind setting is returned, and with rewind off a stop timer of 1
// ends playback_frame's loop.
u32 movie_mode_frame_done(u32 frame, u32 x, u32 y) {
  (void)x;
  const s32 loaded = static_cast<s32>(y) == word(movie_mode_first_buffer_y) ? 1 : 0;
  word(movie_mode_loaded_buffer) = loaded;
  if (movie::word(movie::movie_split_display) != 1) word(movie_mode_shown_buffer) = loaded;
  if (static_cast<s32>(frame) < word(movie_mode_last_frame)) return 1;
  const s32 rewind = word(movie_mode_rewind_enabled);
  if (rewind == 0) word(movie_mode_stop_timer) = 1;
  return static_cast<u32>(rewind);
}

// Two sequences are mixed by xor, and the result is the magnitude of x + 1, since ~x equals -(x +
// 1). From a = 1 and b = 1 they become 6 and 10, x is 12 and the result 13. It is fed back into a,
// while b runs on by itself.
u32 movie_mode_next_random() {
  u32& a = at<u32>(movie_mode_random_state_a);
  u32& b = at<u32>(movie_mode_random_state_b);
  a = a * 5 + 1;
  b = b * 7 + 3;
  const u32 x = b ^ a;
  const u32 r = static_cast<s32>(x + 1) < 0 ? ~x : x + 1;
  a = r;
  return r;
}

void movie_mode_draw_backdrop(u32 entry, u32 quad, s32 x, s32 y, s32 w, s32 h) {
  draw_fading_quad(kBackdrop, entry, quad, x, y, w, h);
}

void movie_mode_draw_menu_frame(u32 entry, u32 quad, s32 x, s32 y, s32 w, s32 h) {
  draw_fading_quad(kMenuFrame, entry, quad, x, y, w, h);
}

// Covers 640 by 480, both halves of the double buffer, and waits for the clear to finish before
// returning.
void movie_mode_clear_vram() {
  RECT all = {0, 0, 640, 480};
  ClearImage(address_of(&all), 0, 0, 0);
  _sync();
}

}  // extern "C"
