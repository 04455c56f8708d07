// The world of the movie player's end-to-end module: the real CD library, heap, movie-decoder
// and graphics libraries around the player; the CD suite's dispatch takes the library's
// callbacks and passes the player's (and the GPU queue's runner) here. The caller's frame
// routines and the CD volume are logged.
#include "dispatch/dispatchers.h"
#include "movie/movie.h"
#include "runtime/imports.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/system.h"
#include "tests/cd_log.h"
#include "tests/movie_log.h"

using namespace movie_test;

namespace {

[[noreturn]] void not_here(u32 code) {
  qel_missing(code);
  __builtin_trap();
}

}  // namespace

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

u32 movie_test_system_entry(u32 entry, u32 a, u32 b, u32 c) {
  const s32 sa = static_cast<s32>(a);
  switch (entry) {
    case kCdInitEntry:
      return static_cast<u32>(CdInit());
    case kSelectDirectoryEntry:
      cd_select_directory(a, b);
      return 0;
    case kReadRawSectorsEntry:
      cd_read_raw_sectors(sa, b, static_cast<s32>(c));
      return 0;
    case kSyncReadsEntry:
      return static_cast<u32>(cd_sync_reads(sa));
    case kSetModeEntry:
      cd_set_mode(static_cast<u8>(a));
      return 0;
    case kHeapInitEntry:
      heap_init();
      return 0;
    case kGraphicsResetEntry:
      ResetGraph(sa);
      return 0;
    case kDrawSyncEntry:
      return static_cast<u32>(_sync());
  }
  not_here(0xE0);
}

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
