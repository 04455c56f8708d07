// The draw-trace test module's stand-ins: the dispatch of the graphics library's queue runner,
// and the game routines the libraries name but these tests never reach, which stop the game.
#include "dispatch/dispatchers.h"
#include "runtime/imports.h"
#include "system/gpu.h"

namespace {

[[noreturn]] void not_here(u32 code) {
  qel_missing(code);
  __builtin_trap();
}

}  // namespace

extern "C" {

void boot_sequence() { not_here(0xB007); }
void mode_dispatch(s32) { not_here(0x30DE); }
void qel_spu_transfer_done() {}

void qel_icall_void__aa9e61f5(u32 address) {
  if (address == gpu::kExeque) {
    _exeque();
    return;
  }
  qel_bad_call(address, 9u);
  __builtin_trap();
}

void qel_icall_i32__6bba4b70(u32 address) {
  qel_bad_call(address, 0u);
  __builtin_trap();
}

}  // extern "C"
