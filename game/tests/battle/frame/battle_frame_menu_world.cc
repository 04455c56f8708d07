// The battle frame test module's doubles of what the battle menu's update asks of the battle
// mode, sprites, camera, HUD and loads: its gear step logs the open menu and the frame nesting
// and can run frames inside itself, which shows the frame calling the real update at its
// outermost level only; the rest stop the game, as the frame's tests never reach them.
#include "battle/battle.h"
#include "battle/mode/event_script.h"
#include "battle/scene/scene.h"
#include "battle/turn/turn.h"
#include "battle_frame_ids.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/system.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_frame_test;

namespace {

void log(u32 tag, u32 a = 0, u32 b = 0) {
  append_call(kLog, kLogCapacity, {tag, a, b, 0u, 0u, 0u});
}

[[noreturn]] void not_here(u32 code) {
  qel_missing(code);
  __builtin_trap();
}

}  // namespace

extern "C" {

void battle_area_event_step_gear() {
  log(kTagGearStep, at<u32>(battle::kCurrentMenu), static_cast<u32>(battle::frame_nesting()));
  for (; at<u32>(kNestFrames) != 0; at<u32>(kNestFrames) -= 1) battle_run_frame();
}

// Never reached here.
void battle_command_menu_release_file3_block() { not_here(0xF184); }
void battle_command_menu_release_module_block() { not_here(0xF185); }
void battle_end_turn_and_preload_slot(s32) { not_here(0xF186); }
s32 battle_get_ground_distance(s32, s32) { not_here(0xF187); }
void battle_restart_party_gears() { not_here(0xF188); }
void battle_stop_reads_finish_loads() { not_here(0xF189); }
u32 heap_alloc(u32, s32) { not_here(0xF18A); }
s32 heap_get_block_size(u32) { not_here(0xF18B); }
void sound_set_seq_fade(u32, s32, s32) { not_here(0xF18C); }
u32 sprite_is_cell_directory(u32) { not_here(0xF18D); }
void sprite_set_alternate_resource(u32, u32) { not_here(0xF18E); }
void sprite_set_completion_callback(u32, u32) { not_here(0xF18F); }
void battle_camera_frame_slots(s32) { not_here(0xF190); }
void battle_camera_set_resume_mode(s32) { not_here(0xF191); }
void battle_camera_set_framing_pitch() { not_here(0xF192); }
void battle_sprite_arrive_at_target(u32, u32) { not_here(0xF193); }
void battle_sprites_face_each_other(u32, u32) { not_here(0xF194); }
void battle_walk_next_path_point(u32) { not_here(0xF195); }
void battle_walk_beside_target(u32, u32) { not_here(0xF196); }
void battle_face_first_target(u32) { not_here(0xF197); }
void battle_slot_sprite_face_side(u8) { not_here(0xF198); }
void battle_wait_sprites_settled() { not_here(0xF199); }
void battle_area_event_run_control(u32, u32) { not_here(0xF19A); }
void battle_request_single_action_start(u32) { not_here(0xF19B); }
void battle_single_action_set_actor(u32) { not_here(0xF19C); }
void battle_single_action_load_during_motion(u32, u32) { not_here(0xF19D); }
u32 battle_start_command_file_once() { not_here(0xF19E); }

}  // extern "C"
