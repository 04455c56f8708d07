// The world of the movie mode's end-to-end module: the real mode switch, CD library, heap,
// movie player, movie-decoder and graphics libraries around the mode; the CD suite's dispatch
// takes the library's callbacks and passes the rest here, where the overlays' routines run once
// their code matches the digest the test installed. Doubles: the sound driver's CD volume, the
// pad (a script), the console (its text kept frame by frame), the vertical blank (a wait that
// counts frames, stopping at a limit), the soft reset and the heap report.
#include "dispatch/dispatchers.h"
#include "mode/mode.h"
#include "movie/movie.h"
#include "movie/movie_mode.h"
#include "movie_mode_disc_ids.h"
#include "movie_mode_screen_doubles.h"
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/boot.h"
#include "system/cd.h"
#include "system/console.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/system.h"
#include "tests/shared/module/call_log_append.h"

using namespace movie_mode_disc_test;

namespace {

constexpr u32 kFrameDoneCode = 0x800768D8;
constexpr u32 kMainCode = 0x800737EC;

void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0) {
  const u32 words[kLogWords] = {tag, a, b, c, d};
  append_call(kLog, kLogCapacity, words);
}

[[noreturn]] void stop(u32 code) {
  qel_missing(code);
  __builtin_trap();
}

// The code at a row matches the digest installed for it (FNV-1a 64 of its checked bytes).
bool code_matches(u32 address) {
  for (u32 k = 0; k < kDigestRows; k++) {
    const u32 row = kDigests + 12 * k;
    if (at<u32>(row) != address) continue;
    u64 hash = 0xCBF29CE484222325ull;
    for (u32 i = 0; i < kCheckedBytes; i++) hash = (hash ^ at<u8>(address + i)) * 0x100000001B3ull;
    return at<u32>(row + 4) == static_cast<u32>(hash) &&
           at<u32>(row + 8) == static_cast<u32>(hash >> 32);
  }
  return false;
}

}  // namespace

namespace cd_test {
bool world_void_call(u32 address) {
  if (address == gpu::kExeque) {
    _exeque();
    return true;
  }
  if (!code_matches(address)) return false;
  switch (address) {
    case movie::kSliceDecodedCode:
      movie_slice_decoded();
      return true;
    case cd::kMovieDataReady:
      data_ready_callback();
      return true;
    case kMainCode:
      log(kModeEntered, address);
      movie_mode_main();
      return true;
  }
  return false;
}
}  // namespace cd_test

// Never reached here: the fatal error screen and the read error screen's geometry.
void mode::show_fatal_error(s32 code) { stop(0xFA00 + static_cast<u32>(code)); }
void InitGeom() { stop(0xC3); }

extern "C" {

// The mode switch's pad housekeeping has no pad behind it here.
void pad_set_vblank_hook(u32) {}
void pad_clear_queue() {}

void movie_slice_decoded_dispatch(u32 address, u32 frame, u32 x, u32 y) {
  if (address != kFrameDoneCode || !code_matches(address)) {
    qel_bad_call(address, 15u);
    __builtin_trap();
  }
  const u32 result = movie_mode_frame_done(frame, x, y);
  at<u32>(kFramesShown) += 1;
  log(kFrameShown, frame, x, y, result);
}

void sound_set_cd_volume(s32 level, s32 ticks) {
  log(kCdVolume, static_cast<u32>(level), static_cast<u32>(ticks));
}
void boot_check_soft_reset() {
  at<u32>(kSoftResets) += 1;
  log(kSoftReset);
}
void heap_print_report(s32, u32, s32, s32) { log(kHeapReport); }

// One wait a vertical blank; the run stops once the limit is reached.
s32 VSync(s32) {
  const u32 frames = at<u32>(kFrames) + 1;
  at<u32>(kFrames) = frames;
  if (at<u32>(kFrameLimit) != 0 && frames >= at<u32>(kFrameLimit)) stop(kStopFrames);
  qel_wait_step(kYieldVsync);
  return 0;
}

// The pad script; a press after some frames shown comes first.
u32 pad_read_buttons(u32) {
  const u32 after = at<u32>(kPressAfterShown);
  if (after != 0 && at<u32>(kFramesShown) >= after) return at<u32>(kPressButton);
  return scripted_pad_word();
}

// The console: its text kept, the last flushed frame's apart.
void console_open(s32, s32, s32, s32, s32, u32, s32, s32, s32, s32) {
  at<u32>(console::kCurrent) = kConsoleText;
}
void console_output_char(s32 code) { keep_console_char(code); }
void console_flush(u32) { keep_console_frame(); }

}  // extern "C"

u32 movie_test_system_entry(u32 entry, u32 a, u32 b, u32 c);

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kEnterMode:
      // As the host enters qel_run again after the restart.
      qel_mode_notify() = 1;
      mode_select_next_mode(static_cast<s32>(a));
      mode_dispatch(0);
      return 0;
  }
  return movie_test_system_entry(entry, a, b, c);
}
