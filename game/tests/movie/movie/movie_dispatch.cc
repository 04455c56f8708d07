// The movie unit module's dispatch: the player's own callbacks by their code addresses, frame
// callbacks and frame-ready routines logged; any other address stops the game as unmapped.
#include "dispatch/dispatchers.h"
#include "movie/movie.h"
#include "movie_log.h"
#include "runtime/imports.h"

using namespace movie_test;

namespace {

[[noreturn]] void unmapped(u32 address, u32 number) {
  qel_bad_call(address, number);
  __builtin_trap();
}

}  // namespace

extern "C" {

void boot_sequence() { qel_missing(0xB007); }
void qel_spu_transfer_done() {}
void qel_dispatch_digests_init() {}
u32 sound_sync_transfer(u32) { return 0; }
void console_set_external_block(u32) {}

void qel_icall_i32__6bba4b70(u32 address) { unmapped(address, 0u); }

void qel_icall_void_i32_67cb7ab2(u32 address, u32) { unmapped(address, 10u); }

void qel_icall_void__aa9e61f5(u32 address) {
  switch (address) {
    case movie::kSliceDecodedCode:
      return movie_slice_decoded();
    case 0x801D5A04:
      return data_ready_callback();
  }
  if (address < kRecordingRoutine || address >= kRecordingRoutine + 0x100) unmapped(address, 9u);
  log(kReadyCallback, address);
}

void movie_slice_decoded_dispatch(u32 address, u32 frame, u32 x, u32 y) {
  if (address < kRecordingRoutine || address >= kRecordingRoutine + 0x100) {
    unmapped(address, 15u);
  }
  log(kFrameCallback, address, frame, x, y);
}

}  // extern "C"
