// The read error screen's console and geometry in the CD modules with the real graphics
// library: never reached there; they stop the game if they are.
#include "runtime/imports.h"
#include "system/console.h"
#include "system/geometry.h"

namespace {

[[noreturn]] void not_here(u32 code) {
  qel_missing(code);
  __builtin_trap();
}

}  // namespace

extern "C" {

void console_open(s32, s32, s32, s32, s32, u32, s32, s32, s32, s32) { not_here(0xC0); }
s32 console_printf(u32, u32) { not_here(0xC1); }
void console_flush(u32) { not_here(0xC2); }

}  // extern "C"

void InitGeom() { not_here(0xC3); }
