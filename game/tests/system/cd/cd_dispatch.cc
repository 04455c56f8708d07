// The CD test modules' dispatch of the CD library's callbacks and the stream ring's routines;
// a code address in the recording range logs its call, one the module's world does not take
// stops the game as unmapped.
#include "cd_log.h"
#include "dispatch/dispatchers.h"
#include "runtime/imports.h"
#include "runtime/not_yet_built.h"
#include "system/cd.h"

using namespace cd_test;

namespace {

// The range is half-open: kRecordingCallbacksEnd lies outside it, and an address inside it that is
// not a multiple of 4 is refused as well.
bool recording(u32 address) {
  return address >= kRecordingCallbacks && address < kRecordingCallbacksEnd && address % 4 == 0;
}

// The trap keeps the noreturn promise even if qel_bad_call comes back, so a caller can never fall
// through to log_call with an address it refused.
[[noreturn]] void unmapped(u32 address, u32 number) {
  qel_bad_call(address, number);
  __builtin_trap();
}

// Each call leaves exactly four words. Arguments that a signature does not have are passed as
// zero, so records keep one length whichever dispatcher wrote them, and `number` in the first word
// tells the dispatchers apart.
void log_call(u32 number, u32 address, u32 a, u32 b) {
  log(kTagCallback | number);
  log(address);
  log(a);
  log(b);
}

}  // namespace

extern "C" {

void boot_sequence() { qel_missing(0xB007); }
void qel_spu_transfer_done() {}
void qel_dispatch_digests_init() {}
u32 sound_sync_transfer(u32) { return 0; }
void console_set_external_block(u32) {}

void qel_icall_i32__6bba4b70(u32 address) {
  if (!recording(address)) unmapped(address, 0u);
  log_call(0u, address, 0, 0);
}

void qel_icall_void__aa9e61f5(u32 address) {
  switch (address) {
    case cd::kCallbackCode:
      return callback();
    case cd::kUpdatePendingReadCount:
      return cd_update_pending_read_count();
    case cd::kStreamMarkSectorComplete:
      return stream_mark_sector_complete();
    case cd::kStreamLoadImageStrip:
      return stream_load_image_strip();
  }
  // The world is asked before the recording range is checked, so an address it takes is not logged
  // here.
  if (world_void_call(address)) return;
  if (!recording(address)) unmapped(address, 9u);
  log_call(9u, address, 0, 0);
}

// No address is accepted for this signature; even one in the recording range stops the game.
void qel_icall_void_i32_67cb7ab2(u32 address, u32) { unmapped(address, 10u); }

void qel_icall_void_i32i32_76f1fa1f(u32 address, u32 a, u32 b) {
  // The routines get only the low byte of `a`, so 0x102 arrives as status 2, while the log below
  // keeps the whole word.
  const u8 status = static_cast<u8>(a);
  switch (address) {
    case cd::kAdvanceCommandState:
      return cd_advance_command_state(status, b);
    case cd::kCopyFileSector:
      return cd_copy_file_sector(status);
    case cd::kCopyListSector:
      return cd_copy_list_sector(status);
    case cd::kStreamStoreSector:
    case cd::kStreamStoreImageSector:
      return stream_store_sector(status);
    case cd::kDefCbsync:
      return def_cbsync();
    case cd::kDefCbready:
      return def_cbready();
    case cd::kStCdInterrupt:
      return StCdInterrupt();
  }
  if (!recording(address)) unmapped(address, 12u);
  log_call(12u, address, a, b);
}

}  // extern "C"
