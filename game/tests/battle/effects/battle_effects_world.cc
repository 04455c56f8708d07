// The battle effects test module's doubles: the sprite script tick counts its calls and may end
// the script; the sprite draw matrix loads the matrix the host set.
#include "battle_effects_ids.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/geometry.h"

using namespace battle_effects_test;

extern "C" {
void sprite_vm_tick(u32 sprite) {
  at<u32>(kTicks) += 1;
  if (at<u32>(kTickEndsScript) != 0) folded<Sprite>(sprite).script = 0;
}
void sprite_set_draw_matrix(u32) {
  set_rotation(kDrawMatrix);
  qel_gte_SetTransMatrix(kDrawMatrix);
}
void console_output_char(s32) {}
void console_set_external_block(u32) {}
}

// The ground and object queries the motion routines and followers reach, unused by the effects:
// no ground, no object height, nothing in view.
extern "C" {
s32 battle_find_scene_triangle(u32) { return -1; }
s32 battle_find_scene_triangle_near(u32, s32, s32) { return -1; }
void battle_put_point_on_scene_triangle(u32, s32, u32) {}
s32 battle_get_object_height(u32) { return 0; }
void qel_spu_transfer_done() {}
}
namespace battle_sprites {
bool project_through_camera(u32, s32&) { return false; }
}  // namespace battle_sprites
