// The battle sprites run's doubles beyond the set-up module's: an object's own script is logged;
// the generic sprite commands, the battle sprite commands and the results display, which the
// run's scripts never reach, stop it.
#include "battle_sprites_run_ids.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "tests/battle/loads/battle_loads_ids.h"
#include "tests/shared/module/call_log_append.h"

namespace {
[[noreturn]] void not_here(u32 code) {
  qel_missing(code);
  __builtin_trap();
}
}  // namespace

extern "C" {
void sprite_vm_run_generic_command(u32, u32, u32) { not_here(0xB900); }
void battle_sprite_command_run(u32, u32, u32) { not_here(0xB903); }
void battle_show_results() { not_here(0xB901); }
void battle_start_slot_object_own_script(u32 slot, u32 mask, u32 script) {
  append_call(battle_loads_test::kLog, battle_loads_test::kLogCapacity,
              {battle_sprites_run_test::kTagObjectScript, slot, mask, script});
}
}
