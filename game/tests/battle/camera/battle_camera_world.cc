// The battle camera test module's doubles of what other subsystems build: the sprite script tick
// ends the script at a byte kScriptEnd and otherwise steps past one byte; the move adds the
// speeds; both count their calls. The console's output, the reveals and the sound transfer
// completion do nothing.
#include "battle_camera_ids.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"

using namespace battle_camera_test;

extern "C" {
void sprite_vm_tick(u32 sprite) {
  at<u32>(kTickCount) += 1;
  Sprite& s = folded<Sprite>(sprite);
  if (s.script == 0) return;
  s.script = folded<u8>(s.script) == kScriptEnd ? 0 : s.script + 1;
}
void sprite_move(u32 sprite) {
  at<u32>(kMoveCount) += 1;
  Sprite& s = folded<Sprite>(sprite);
  s.x += s.speed_x;
  s.y += s.speed_y;
  s.z += s.speed_z;
}
void qel_spu_transfer_done() {}
void console_output_char(s32) {}
void console_set_external_block(u32) {}
void qel_reveal_kept(u32, u32, u32, u32, u32, u32, u32, u32, u32, u32) {}
void qel_reveal_dropped(u32, u32, u32, u32, u32, u32, u32, u32, u32) {}
void qel_reveal_dropped_quad(u32, u32, u32, u32, u32) {}
void qel_reveal_model(u32, u32, u32, u32, u32) {}
}
