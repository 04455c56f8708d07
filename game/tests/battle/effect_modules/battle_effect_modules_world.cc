// The effect modules test module's doubles: the sprite draw matrix loads the matrix the host set;
// the orientation, group entries, variable, camera move and deferred free record their calls.
#include "battle_effect_modules_ids.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/geometry.h"

using namespace battle_effect_modules_test;

extern "C" {
void sprite_set_draw_matrix(u32) {
  set_rotation(kDrawMatrix);
  qel_gte_SetTransMatrix(kDrawMatrix);
}
void sprite_update_orientation(u32) { at<u32>(kOrientations) += 1; }
void sprite_alloc_group_entries(u32) { at<u32>(kGroupEntries) += 1; }
u32 sprite_vm_resolve_variable(u32, u32 operand) {
  at<u32>(kResolvedFrom) = operand;
  return at<u32>(kResolved);
}
void battle_camera_start_move(s32 mask) {
  at<u32>(kCameraMoves) += 1;
  at<u32>(kCameraMask) = static_cast<u32>(mask);
}
void sprite_queue_free_later(u32 block) {
  const u32 n = at<u32>(kFreedLater);
  if (n < kFreedLaterMost) at<u32>(kFreedLater + 4 + 4 * n) = block;
  at<u32>(kFreedLater) = n + 1;
}
void sprite_vm_tick(u32) {}
void console_output_char(s32) {}
void console_set_external_block(u32) {}
s32 battle_find_scene_triangle(u32) { return -1; }
s32 battle_find_scene_triangle_near(u32, s32, s32) { return -1; }
void battle_put_point_on_scene_triangle(u32, s32, u32) {}
s32 battle_get_object_height(u32) { return 0; }
void qel_spu_transfer_done() {}
}
namespace battle_sprites {
bool project_through_camera(u32, s32&) { return false; }
}  // namespace battle_sprites
