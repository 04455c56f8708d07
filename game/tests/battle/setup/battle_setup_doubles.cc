// The battle set-up test module's doubles beyond the battle loads module's: the single-line
// text renderer's and the clamped byte sum's adapters convert as the program's adapters do
// (their file needs the whole program).
#include "battle_setup_ids.h"
#include "hooks/hooks.h"
#include "runtime/adapters.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "tests/shared/module/call_log_append.h"

extern "C" {
void qel_adapt_window_render_text_line_void_i32i32i32i32(u32 text, u32 image, u32, u32) {
  window_render_text_line(text, image, 2, 0);
}
u32 qel_adapt_sprite_add_clamp_byte_i32_i32i32(u32 value, u32 delta) {
  return sprite_add_clamp_byte(static_cast<u8>(value), delta);
}

// The battle sprite handlers' doubles: a sprite falls one unit a frame to the floor height; the
// ground query stands it on the floor. Weak, as the camera move below: the battle sprites' run
// links the real handlers.
__attribute__((weak)) void battle_sprite_task_update(u32 task) {
  Sprite& s = at<Sprite>(at<Task>(task).data);
  s.ground = static_cast<s16>(at<s32>(battle_setup_test::kFloorHeight));
  const s32 y = s.y >> 16;
  if (y < s.ground) s.y += 1 << 16;
  if (y > s.ground) s.y -= 1 << 16;
}
__attribute__((weak)) void battle_sprite_task_draw(u32) {}
// The turn layer's camera move, which the set-up never reaches.
__attribute__((weak)) void battle_camera_start_move(s32) {}
__attribute__((weak)) void battle_sprite_task_destroy(u32) {}
__attribute__((weak)) void battle_sprite_update_ground(u32 sprite) {
  Sprite& s = at<Sprite>(sprite);
  s.ground = static_cast<s16>(at<s32>(battle_setup_test::kFloorHeight));
  s.y = static_cast<s32>(static_cast<u32>(static_cast<s32>(s.ground)) << 16);
}

// The battle object maker's double logs its call: slot, flags, data, images, then the texture x
// in the low half and the palette row in the high half (the texture y is always 256).
void battle_create_object(u32 slot, u16 flags, u32 data, u32 images, s16 x, s16, s16 row) {
  append_call(
      battle_loads_test::kLog, battle_loads_test::kLogCapacity,
      {battle_setup_test::kTagEnemyObject, slot, flags, data, images,
       (static_cast<u32>(static_cast<u16>(x))) | static_cast<u32>(static_cast<u16>(row)) << 16});
}
}
