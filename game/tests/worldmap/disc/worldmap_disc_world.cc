// The world-map disc test module's doubles: the vertical blank, a wait that counts the frame
// and then hands it to the host, so that the host sees the count of the blank it waits in; and
// what the CD library and the area's files bring but the world map never reaches here (the
// host-file read error screen's console, the boot, the sound transfers, the sound driver's
// sequences), which stops the game if it is reached.
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "system/console.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "worldmap_disc_ids.h"

using namespace worldmap_disc_test;

namespace {

[[noreturn]] void not_here(u32 code) {
  qel_missing(code);
  __builtin_trap();
}

}  // namespace

extern "C" {

s32 VSync(s32) {
  at<u32>(kFrames) += 1;
  qel_wait_step(kYieldVsync);
  return 0;
}

void console_set_external_block(u32) {}

void boot_sequence() { not_here(0xD0); }
void qel_spu_transfer_done() { not_here(0xD1); }
void console_open(s32, s32, s32, s32, s32, u32, s32, s32, s32, s32) { not_here(0xDB); }
void console_flush(u32) { not_here(0xDC); }
void sound_stop_all_seqs() { not_here(0xDE); }
void sound_release_seq(u32) { not_here(0xDF); }
u32 sound_create_seq(u32) { not_here(0xE0); }
void sound_play_seq(u32, s32) { not_here(0xE1); }

}  // extern "C"
