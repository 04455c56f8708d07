// The movie test modules' entry: one case per routine under test, and a caller that plays a
// movie as the movie mode does, three polls a wait.
#include "movie/movie.h"
#include "movie_ids.h"
#include "runtime/runtime.h"

using namespace movie_test;

namespace {

s32 arg(u32 k) { return at<s32>(kArgs + 4 * k); }

void start_from_args() {
  movie_start(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5), arg(6), arg(7), arg(8), arg(9),
              arg(10), arg(11), static_cast<u32>(arg(12)));
}

// Polls as the movie mode's loop does, a wait after every `per_wait` polls, until `polls`
// have run, the player has stopped, or `last` is shown. Returns the polls run.
u32 play(u32 polls, u32 per_wait, s32 last) {
  u32 n = 0;
  while (n < polls) {
    movie_poll();
    n++;
    if (movie::state() == movie::kStopped) break;
    if (last != 0 && movie::word(movie::movie_shown_frame) >= last) break;
    if (n % per_wait == 0) qel_wait_step(kYieldVsync);
  }
  return n;
}

}  // namespace

// The entries the end-to-end module adds (its CD library, heap and graphics library).
u32 movie_test_system_entry(u32 entry, u32 a, u32 b, u32 c);

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kOpen:
      movie_open(static_cast<s32>(a), static_cast<s32>(b));
      return 0;
    case kStart:
      start_from_args();
      return 0;
    case kRestart:
      movie_restart(arg(0), arg(1), arg(2), arg(3), static_cast<u32>(arg(4)));
      return 0;
    case kStop:
      movie_stop();
      return 0;
    case kClose:
      movie_close();
      return 0;
    case kPoll:
      for (u32 i = 0; i < a; i++) movie_poll();
      return 0;
    case kDataReady:
      data_ready_callback();
      return 0;
    case kSliceDecoded:
      movie_slice_decoded();
      return 0;
    case kBitstreamStart:
      movie::bitstream_start(a, b);
      return 0;
    case kBitstreamResume:
      movie::bitstream_resume();
      return 0;
    case kPlay:
      return play(a, b, static_cast<s32>(c));
    default:
      return movie_test_system_entry(entry, a, b, c);
  }
}
