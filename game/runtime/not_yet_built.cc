// Stand-ins for routines of subsystems not built yet, so the whole game program links today.
// Each stops the game through `missing` with its own routine code; each is deleted here when
// its routine lands (its declaration moves out of not_yet_built.h with it). They are weak, so a
// test module that links this file can put its own doubles in place of some.
#include "runtime/not_yet_built.h"

#include "runtime/imports.h"

namespace {
// Routine codes of the stand-ins, in one run so the host's message tells them apart.
constexpr u32 kFirstStandIn = 0xF000;

[[noreturn]] void not_built(u32 index) {
  qel_missing(kFirstStandIn + index);
  __builtin_trap();
}
}  // namespace

#pragma clang attribute push(__attribute__((weak)), apply_to = function)
extern "C" {
void battle_create_object(u32, u16, u32, u32, s16, s16, s16) { not_built(6); }
u32 battle_get_slot_bit(u8) { not_built(7); }
void battle_init_text_quad_pair(u32, u8, u8) { not_built(8); }
u32 battle_is_target_at_lower_x(u8, u8) { not_built(9); }
void battle_screen_fade_start(u16, u32, u32, u32, u32) { not_built(10); }
void battle_window_close(u8) { not_built(11); }
void battle_window_open(u8, u16, u16, u16, u16, u8, u8) { not_built(12); }
// The battle objects' services the gear model animator uses, and its script commands.
void battle_create_effect_pool(u32, s32) { not_built(350); }
void battle_free_effect_pool(u32) { not_built(351); }
void battle_free_sprite_pool(u32) { not_built(352); }
void battle_free_effect_entry(u32, u32) { not_built(353); }
void battle_release_transient_effects(u32, u32) { not_built(354); }
void battle_release_effects_of_kind(u32, u32, u32) { not_built(355); }
void battle_build_model_table(u32, u32) { not_built(356); }
void battle_free_model_table(u32, u32) { not_built(357); }
u32 battle_build_model_hierarchy(u32, u32, u32, u32, s32, s32, s32) { not_built(358); }
void battle_free_model_hierarchy(u32) { not_built(359); }
void battle_alloc_object_color_fades(u32) { not_built(342); }
void battle_build_surface(u32, u32, s32, s32, s32, s32, s32, s32, s32, s32, s32, s32, s32, s32, u32, u32, u32, u32, u32, u32) { not_built(343); }
void battle_free_surface(u32) { not_built(344); }
void battle_stop_image_anim(u32) { not_built(345); }
s32 battle_get_distance_to_position(u32) { not_built(346); }
u32 gear_model_run_command(u32, u32) { not_built(347); }
u32 item_shop_test_bit(u16, u8) { not_built(15); }
void menu_detail_layout_tabs(u32, u8) { not_built(16); }
void sprite_vm_run_generic_command(u32, u8, u32) { not_built(24); }
void field_record_movement_history(s32) { not_built(82); }
void menu_main() { not_built(210); }
void member_change_main() { not_built(211); }
void name_entry_main() { not_built(212); }
void item_shop_main() { not_built(213); }
void gear_shop_main() { not_built(214); }
void battle_sprite_vm_run(u32) { not_built(220); }
void battle_sprite_update_ground(u32) { not_built(221); }
void field_run_follower_stage() { not_built(303); }
void field_run_host_camera_stage() { not_built(305); }
void field_run_distortion_stage() { not_built(309); }
void field_run_status_panel_stage() { not_built(310); }
void field_run_layer_stage() { not_built(311); }
void field_run_requests() { not_built(312); }
void field_event_save_map_and_variables() { not_built(313); }
void field_party_record_slot_position(s32) { not_built(314); }
void field_party_alloc_sprite_blocks() { not_built(315); }
void gear_model_set_instant_keyframes(s32) { not_built(319); }
void field_event_store_party_members() { not_built(326); }
void field_party_place_at_controlled() { not_built(327); }
void field_compass_build_grid_quad(u32, s32, s32, s32) { not_built(328); }
void field_snapshot_restore_records() { not_built(329); }
void field_snapshot_restore_after_layers() { not_built(330); }
void field_encounter_draw_steps() { not_built(370); }
void field_run_actor_view_step() { not_built(380); }
void field_run_wide_actor_redraw() { not_built(381); }
void battle_camera_register_sprite(u32) { not_built(340); }
void battle_tmd_draw_object(u32, u32, u32, s32, s32) { not_built(341); }
}
#pragma clang attribute pop
