// The world of the CD test module with the real graphics library: the GPU queue's runner
// behind the dispatch, for the real GPU device. The read error screen's console and geometry
// are never reached here; they stop the game if they are.
#include "dispatch/dispatchers.h"
#include "runtime/imports.h"
#include "system/console.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "tests/cd_log.h"

namespace {

[[noreturn]] void not_here(u32 code) {
  qel_missing(code);
  __builtin_trap();
}

}  // namespace

namespace cd_test {
bool world_void_call(u32 address) {
  if (address != gpu::kExeque) return false;
  _exeque();
  return true;
}
}  // namespace cd_test

extern "C" {

void console_open(s32, s32, s32, s32, s32, u32, s32, s32, s32, s32) { not_here(0xC0); }
s32 console_printf(u32, u32) { not_here(0xC1); }
void console_flush(u32) { not_here(0xC2); }

}  // extern "C"

void InitGeom() { not_here(0xC3); }
