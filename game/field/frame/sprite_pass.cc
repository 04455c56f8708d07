// The actor sprite stage: the sprite system pointed at this frame's block and view, the frames
// requested since the last frame built, the draw and main task lists run once, then, with the
// host's pass word raised, the actors' sprites and the wide-view steps, and last the sprite
// animation step with the shadows, which lowers the word again. The frame skips the whole stage
// while the field's characters are hidden.
#include "field/frame/drawing.h"
#include "runtime/not_yet_built.h"
#include "sprite/sprite.h"
#include "system/task.h"

using namespace field_drawing;

extern "C" {

void field_run_sprite_stages() {
  sprite_queue_start_fill(field::draw_buffer_index());
  sprite_set_ot(scene_ot());
  sprite_set_view_matrix(field::kView + __builtin_offsetof(FieldView, scaled_world));
  sprite_build_pending_frames();
  task_run_draw_list();
  task_run_main_list();
  at<s32>(kActorSpritePass) = 1;
  field_draw_actor_sprites();
  field_run_actor_view_step();
  field_run_wide_actor_redraw();
  field_run_sprite_animation_and_shadows();
}

}  // extern "C"
