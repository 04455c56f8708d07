// The field movies test module's entry: one case per routine under test, its arguments from the
// argument block.
#include "field_movies_entries.h"

#include "dispatch/dispatchers.h"
#include "dispatch/routines.h"
#include "field/movie.h"

using namespace field_movies_test;

namespace {
u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kRunPicture:
      field_run_picture();
      return 0;
    case kRunMovie:
      field_run_movie();
      return 0;
    case kRunFrames:
      field_movie_run_frames(static_cast<s32>(arg(0)));
      return 0;
    case kWaitDiscIdle:
      field_movie_wait_disc_idle();
      return 0;
    case kOnFrame:
      field_movie_on_frame(arg(0), arg(1));
      return 0;
    case kRollSetUp:
      field_staff_roll_set_up();
      return 0;
    case kRollRun:
      field_staff_roll_run();
      return 0;
  }
  return 0xFFFFFFFF;
}
