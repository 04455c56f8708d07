// For test modules built without the battle objects (game/battle/objects/) and the scene's
// ground (game/battle/scene/): their routines as
// weak stand-ins that stop the test with a routine code, so a module's own doubles replace the
// ones it exercises and any other call shows. The codes are the ones these routines stopped the
// game with before they were built.
#include "battle/objects/objects.h"
#include "battle/scene/scene.h"
#include "runtime/imports.h"

namespace {
constexpr u32 kFirstStandIn = 0xF000;

[[noreturn]] void absent(u32 index) {
  qel_missing(kFirstStandIn + index);
  __builtin_trap();
}
}  // namespace

#pragma clang attribute push(__attribute__((weak)), apply_to = function)
extern "C" {
void battle_build_model_table(u32, u32) { absent(356); }
void battle_free_model_table(u32, u32) { absent(357); }
u32 battle_build_model_hierarchy(u32, u32, u32, u32, s32, s32, s32) { absent(358); }
void battle_free_model_hierarchy(u32) { absent(359); }
void battle_pose_model_hierarchy(u32, s32) { absent(388); }
void battle_pose_model_hierarchy_scaled(u32, s32) { absent(388); }
void battle_build_surface(u32, u32, s32, s32, s32, s32, s32, s32, s32, s32, s32, s32, s32, s32, u32,
                          u32, u32, u32, u32, u32) {
  absent(343);
}
void battle_free_surface(u32) { absent(344); }
s32 battle_dot_with_cross_normal(u32, u32, u32, s32) { absent(389); }
void battle_tmd_draw_object(u32, u32, u32, s32, s32) { absent(341); }
void battle_create_effect_pool(u32, s32) { absent(350); }
u32 battle_alloc_effect_entry(u32) { absent(386); }
void battle_free_effect_entry(u32, u32) { absent(353); }
void battle_free_effect_pool(u32) { absent(351); }
void battle_release_effects_of_kind(u32, u32, u32) { absent(355); }
void battle_release_part_effects(u32, u32, u32, u32) { absent(386); }
void battle_release_transient_effects(u32, u32) { absent(354); }
u32 battle_step_part_tweens(u32, u32, u32, s32) { absent(440); }
void battle_turn_part_to(u32, u32, s32, s32, s32, s32) { absent(386); }
void battle_start_homing_turn(u32, u32, u32, s32, s32, s32, s32, s32, s32) { absent(386); }
s32 battle_get_distance_to_position(u32) { absent(346); }
void battle_start_object_animation(u32, u32, u32) { absent(387); }
void battle_stop_object_animation(u32) { absent(387); }
void battle_apply_animation_frame(u32, u32) { absent(387); }
void battle_start_animation_tracks(u32, u32, u32, u32, u32) { absent(387); }
void battle_tween_to_animation_frame(u32, u32, u32, u32, u32, u32, u32) { absent(387); }
void battle_stop_image_anim(u32) { absent(345); }
void battle_step_image_anim(u32, s32) { absent(441); }
void battle_start_image_anim(u32, u32, u32, u32, u32, s32, s32, s32, s32, s32, s32, s32, s32, s32,
                             s32, s32, s32, s32, u32) {
  absent(442);
}
void battle_free_sprite_pool(u32) { absent(352); }
void battle_draw_sprite_pool(u32, u32, s32, u32, u32) { absent(444); }
u32 battle_alloc_effect_sprite(u32, u32) { absent(445); }
void battle_alloc_object_color_fades(u32) { absent(342); }
void battle_stop_color_fade(u32) { absent(443); }
}
#pragma clang attribute pop
