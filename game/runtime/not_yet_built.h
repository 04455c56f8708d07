// Routines of subsystems not built yet that the kernel calls. Each declaration moves to its
// subsystem's header, and its stand-in in not_yet_built.cc goes, when the routine lands.
#pragma once

#include "runtime/types.h"

extern "C" {

void cd_set_mode(u8 mode);

// The routines behind the signature adapters, with the parameters they declare.
u32 item_shop_test_bit(u16 a1, u8 a2);
// The save screens' file screen (mode 0 save, 1 load) and its clear of the file-info area,
// which the top command loop's save and load commands reach.
s32 menu_file_screen_run(s32 mode, s32 stays_open);
void menu_file_info_clear();
// The battle frame's steps that other battle parts own: the single actions.
void battle_single_action_load(u32 request);
u32 battle_single_action_start();  // 1: started on the acting sprite itself
// Of the battle mode: the area events' controls and gear step, the single actions and the
// command file's first start (the value the sprite keeps at its word +80).
void battle_area_event_run_control(u32 sprite, u32 type);
void battle_area_event_step_gear();
void battle_request_single_action_start(u32 sprite);
void battle_single_action_set_actor(u32 sprite);
void battle_single_action_load_during_motion(u32 action, u32 sprite);
u32 battle_start_command_file_once();
// Of the battle mode: the event script for the current state, waiting frames while it runs.
void battle_run_event_script();
}
