// The battle sprite commands run's doubles and entries, beside the battle objects run's: the
// sprite task a test starts for a slot, and the routines that only commands and opcodes this
// run's script never issues reach, which stop it.
#include "battle/battle.h"
#include "battle/mode/event_script.h"
#include "battle/sprites/sprites.h"
#include "battle_sprite_objects_run_ids.h"
#include "runtime/adapters.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/task.h"
#include "tests/battle/loads/battle_loads_ids.h"

using namespace battle_sprite_objects_run_test;

namespace {

[[noreturn]] void not_here(u32 code) {
  qel_missing(code);
  __builtin_trap();
}

u32 arg(u32 i) { return at<u32>(battle_loads_test::kArgs + 4 * i); }

constexpr u32 kSpriteTaskUpdate = 0x800BAC50;
constexpr u32 kSpriteTaskDraw = 0x800BAB0C;
constexpr u32 kSpriteTaskDestroy = 0x800BABDC;

// A battle sprite task without images for `slot`, running `script`.
u32 start_sprite(u32 slot, u32 script) {
  const u32 block = task_alloc_two_node_task(battle_sprites::kSpriteTaskBytes, 0, kSpriteTaskUpdate,
                                             kSpriteTaskDraw, kSpriteTaskDestroy);
  const u32 sprite = block + battle_sprites::kSpriteInTask;
  folded<Task>(block).data = sprite;
  folded<Task>(block + task::kDrawNodeOffset).data = sprite;
  sprite_reset_defaults(sprite);
  sprite_attach_inline_storage(sprite);
  Sprite& s = at<Sprite>(sprite);
  s.block = block;
  s.frame_bits = (s.frame_bits & 0x3FFFFFFFu) | (slot & 3) << 30;
  s.motion = (s.motion & ~3u) | ((slot >> 2) & 3);
  s.script = script;
  battle::area().sprites[slot] = sprite;
  battle::area().tasks[slot] = block;
  at<u32>(game_globals::battle_acting_sprite) = sprite;
  return sprite;
}

}  // namespace

extern "C" {

u32 battle_object_run_more(u32 entry) {
  switch (entry) {
    case kStartSprite:
      return start_sprite(arg(0), arg(1));
  }
  return 0xFFFFFFFF;
}

// The sprite has no images: its drawing is left out.
void sprite_draw(u32, u32) {}
// The effect modules' band and strip draws, never started here, take the sprite's matrices
// from these.
void sprite_set_draw_matrix(u32) {}
void sprite_update_orientation(u32) {}

// Reached only by opcodes, commands and frames this run's script never has.
void sprite_remove_pending(u32) { not_here(0xB400); }
void battle_show_results() { not_here(0xB401); }
void battle_screen_fade_start(s32, u8, u8, u8, u8) { not_here(0xB402); }
void battle_quake_start(u32, s32) { not_here(0xB403); }
void sprite_queue_free_later(u32) { not_here(0xB404); }
void battle_camera_start_move(s32) { not_here(0xB405); }
void battle_show_slot_result(s32) { not_here(0xB406); }
void qel_adapt_model_load_image_list_void_i32i32i32i32i32i32i32(u32, u32, u32, u32, u32, u32, u32) {
  not_here(0xB407);
}
void sprite_request_frame(u32, u16) { not_here(0xB408); }
void sprite_show_indexed_frame(u32) { not_here(0xB409); }
void sprite_vm_run_generic_command(u32, u8, u32) { not_here(0xB40A); }
void battle_request_single_action_start(u32) { not_here(0xB40B); }

}  // extern "C"
