// The sprites-on-screen test module's world: the debug console's output routine, the sound
// transfer's end, which no test starts, and the generic script commands, which no script here
// reaches (they stop the game); every other routine the sprites reach is the game program's own
// or a stand-in that stops the game.
#include "sprite/sprite.h"
#include "sprite_screen_entries.h"
#include "tests/shared/module/console_capture.h"

using namespace sprite_screen_test;

extern "C" {

void console_output_char(s32 code) {
  capture_console_char(kConsoleCount, kConsoleText, kConsoleCapacity, code);
}

void console_set_external_block(u32) {}

void qel_spu_transfer_done() {}

void sprite_vm_run_generic_command(u32, u8, u32) { __builtin_trap(); }

}  // extern "C"
