// The game's entry point as a code address: the restart import starts the module again at
// its boot. Kind 0 with code 0 is the soft reset.
#include "dispatch/routines.h"
#include "runtime/imports.h"
#include "system/boot.h"

extern "C" void boot_entry_point() {
  qel_restart(0, 0);
  // The host never lets the restart return into the game.
  __builtin_trap();
}
