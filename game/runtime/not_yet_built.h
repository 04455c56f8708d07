// Routines of subsystems not built yet that the kernel calls. Each declaration moves to its
// subsystem's header, and its stand-in in not_yet_built.cc goes, when the routine lands.
#pragma once

#include "runtime/types.h"

extern "C" {

void cd_set_mode(u8 mode);

// The routines behind the signature adapters, with the parameters they declare.
void battle_create_object(u32 a1, u16 a2, u32 a3, u32 a4, s16 a5, s16 a6, s16 a7);
void battle_screen_fade_start(u16 a1, u32 a2, u32 a3, u32 a4, u32 a5);
u32 item_shop_test_bit(u16 a1, u8 a2);
// The battle camera's registration of a marker sprite task.
void battle_camera_register_sprite(u32 task);
// The battle's own sprite script interpreter, and its ground search under a sprite.
void battle_sprite_vm_run(u32 sprite);
void battle_sprite_update_ground(u32 sprite);
// The save screens' file screen (mode 0 save, 1 load) and its clear of the file-info area,
// which the top command loop's save and load commands reach.
s32 menu_file_screen_run(s32 mode, s32 stays_open);
void menu_file_info_clear();
// The battle frame's steps that other battle parts own: the camera, the stage, the objects, the
// HUD by frame mode, the single actions and the wait for idle objects, and the total-damage
// popup's test.
void battle_camera_step();
void battle_camera_look_at(u32 matrix, u32 eye, u32 target);
void battle_apply_stage_lights();
void battle_draw_stage_scenery();  // texture scrolls, stage models and backdrops
void battle_draw_stage_sky();
void battle_keep_selected_object_clear();
void battle_update_objects(s32 stage_steps);
void battle_step_camera_channels(s32 stage_steps);
void battle_update_attached_objects();
void battle_update_party_panel();
void battle_draw_hud_prims();
void battle_draw_late_hud();
void battle_single_action_load(u32 request);
void battle_single_action_start();
void battle_wait_objects_idle();
u32 battle_is_total_popup_shown();
// The battle objects' build of a slot's gear object from the gear load's file list, with its
// images at (x, y) and its palettes on a row; and the follower task of the slot's object.
void battle_create_object_from_files(s32 slot, s32 x, s32 y, s32 palette_row);
void battle_object_follower_create(s32 slot);
// The battle HUD's services: a value's nine decimal digits into battle_decimal_digits.
void battle_split_decimal_digits(u32 value);
// The battle HUD's upload of an image into a video-memory rectangle, waiting for it to finish.
void battle_upload_image_and_wait(u32 rect, u32 image);
}
