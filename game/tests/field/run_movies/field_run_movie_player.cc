// The movie player's stand-in for the running-field movie scenes (the module wraps the player's
// open, start, step and close): each step decodes the next frame and reports it through the
// field's frame routine, naming the two buffers in turn, and the record tells the host what the
// player was asked to do.
#include "dispatch/routines.h"
#include "field/field.h"
#include "field_run_movies_ids.h"
#include "runtime/memory.h"

using namespace field_run_movies_test;

namespace {
u32& cell(u32 address) { return at<u32>(address); }
u32 counter() { return at<u16>(field::kEventVariables + 2 * kCounterVariable); }
}  // namespace

extern "C" {

void __wrap_movie_open(s32, s32) { cell(kOpens) += 1; }

void __wrap_movie_start(s32 file, s32, s32, s32 end_frame, s32, s32 flags, s32, s32, s32, s32, s32,
                        s32, u32) {
  cell(kStarts) += 1;
  cell(kFile) = static_cast<u32>(file);
  cell(kLastFrame) = static_cast<u32>(end_frame);
  cell(kFlags) = static_cast<u32>(flags);
  cell(kFrame) = 0;
  cell(kCounterAtStart) = counter();
}

void __wrap_movie_poll() {
  cell(kSteps) += 1;
  const u32 frame = cell(kFrame) + 1;
  cell(kFrame) = frame;
  field_movie_on_frame(frame, frame & 1);
}

void __wrap_movie_close() {
  cell(kCloses) += 1;
  cell(kCounterAtClose) = counter();
}

}  // extern "C"

// The screen transition (wrapped, so that it is this whether built or not) counts the request
// and takes it.
extern "C" void __wrap_field_run_transition() {
  cell(kTransitions) += 1;
  at<s32>(kTransitionKindAddress) = 0;
}
