// The movie mode module's entry: one case per routine under test.
#include "movie/movie_mode.h"
#include "movie_mode_ids.h"
#include "runtime/memory.h"

using namespace movie_mode_test;

namespace {

// Routines that take more than the three words a, b and c find the rest here: word k lies at kArgs
// + 4 * k, so set_args({5, -1}) on the host makes arg(1) read back as -1.
s32 arg(u32 k) { return at<s32>(kArgs + 4 * k); }

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kMain:
      movie_mode_main();
      return 0;
    case kPlay:
      movie_mode_play_movie();
      return 0;
    case kFrameDone:
      return movie_mode_frame_done(a, b, c);
    case kNextRandom:
      return movie_mode_next_random();
    case kDrawBackdrop:
      // The first two arguments travel in the call and the last four in the argument cells, so the
      // host has to fill those before it calls this entry.
      movie_mode_draw_backdrop(a, b, arg(0), arg(1), arg(2), arg(3));
      return 0;
    case kDrawMenuFrame:
      movie_mode_draw_menu_frame(a, b, arg(0), arg(1), arg(2), arg(3));
      return 0;
    case kStartFades:
      movie_mode::start_menu_fades();
      return 0;
    case kReadMenuInput:
      return static_cast<u32>(movie_mode_read_menu_input(static_cast<s32>(a), kAction));
    case kFileIndexSize:
      return static_cast<u32>(movie_mode_get_file_index_size(static_cast<s32>(a)));
    case kFindStartSector:
      return static_cast<u32>(movie_mode::find_start_sector(
          static_cast<s32>(a), static_cast<s32>(b), static_cast<s32>(c)));
    case kReadLastFrame:
      movie_mode::read_last_frame();
      return 0;
    case kSetUpBuffers:
      movie_mode::set_up_double_buffer(static_cast<s32>(a));
      return 0;
  }
  // An entry without a case gives the same value that the fixture's call() returns for a failed
  // run.
  return 0xDEADDEAD;
}
