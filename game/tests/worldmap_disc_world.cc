// The world-map disc test module's doubles: the vertical blank, a wait that hands the frame to
// the host and counts it; the drawing sync, with no GPU here, at once; and what the CD library
// brings but the world map never reaches (the host-file read error screen, the boot, the sound
// transfers), which stops the game if it is reached.
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "system/console.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "tests/worldmap_disc_ids.h"

using namespace worldmap_disc_test;

namespace {

[[noreturn]] void not_here(u32 code) {
  qel_missing(code);
  __builtin_trap();
}

}  // namespace

extern "C" {

s32 VSync(s32) {
  qel_wait_step(kYieldVsync);
  at<u32>(kFrames) += 1;
  return 0;
}

s32 _sync() { return 0; }

// The interrupt callbacks of a module just made are clear already.
void ResetCallback() {}

void console_set_external_block(u32) {}

void boot_sequence() { not_here(0xD0); }
void qel_spu_transfer_done() { not_here(0xD1); }
void ResetGraph(s32) { not_here(0xD2); }
void ClearImage(u32, u32, u32, u32) { not_here(0xD3); }
void SetDefDrawEnv(u32, s32, s32, s32) { not_here(0xD4); }
void SetDefDispEnv(u32, s32, s32, s32) { not_here(0xD5); }
void PutDrawEnv(u32) { not_here(0xD6); }
void PutDispEnv(u32) { not_here(0xD7); }
void SetDispMask(s32) { not_here(0xD8); }
void ClearOTagR(u32, s32) { not_here(0xD9); }
void DrawOTag(u32) { not_here(0xDA); }
void console_open(s32, s32, s32, s32, s32, u32, s32, s32, s32, s32) { not_here(0xDB); }
void console_flush(u32) { not_here(0xDC); }

}  // extern "C"

void InitGeom() { not_here(0xDD); }
