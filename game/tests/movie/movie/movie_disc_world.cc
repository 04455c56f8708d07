// The world of the movie player's end-to-end module: the real CD library, heap, movie-decoder
// and graphics libraries around the player; the CD suite's dispatch takes the library's
// callbacks and passes the player's (and the GPU queue's runner) here. The caller's frame
// routines and the CD volume are logged.
#include "dispatch/dispatchers.h"
#include "movie/movie.h"
#include "movie_log.h"
#include "runtime/imports.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/system.h"
#include "tests/system/cd/cd_log.h"

using namespace movie_test;

namespace cd_test {
bool world_void_call(u32 address) {
  switch (address) {
    case gpu::kExeque:
      _exeque();
      return true;
    case movie::kSliceDecodedCode:
      movie_slice_decoded();
      return true;
    case cd::kMovieDataReady:
      data_ready_callback();
      return true;
  }
  return false;
}
}  // namespace cd_test

extern "C" {

void movie_slice_decoded_dispatch(u32 address, u32 frame, u32 x, u32 y) {
  if (address < kRecordingRoutine || address >= kRecordingRoutine + 0x100) {
    qel_bad_call(address, 15u);
    __builtin_trap();
  }
  log(kFrameCallback, address, frame, x, y);
}

void sound_set_cd_volume(s32 level, s32 ticks) {
  log(kSoundCdVolume, static_cast<u32>(level), static_cast<u32>(ticks));
}

}  // extern "C"
