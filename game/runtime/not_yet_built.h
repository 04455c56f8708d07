// Routines of subsystems not built yet that the kernel calls. Each declaration moves to its
// subsystem's header, and its stand-in in not_yet_built.cc goes, when the routine lands.
#pragma once

#include "runtime/types.h"

extern "C" {

void cd_set_mode(u8 mode);

// The battle mode's parts no record gives yet: the single actions' own files, and the
// event-script interpreter for a formation with a script.
void battle_single_action_read_files();
void battle_event_script_interpret();
// The arena presentation's routines the arena mode's frame reaches.
void arena_sound_reset();
void arena_sound_age_voices();
void arena_glow_step();
void arena_glow_draw(u32 order_table, s32 level, s32 mode);
}
