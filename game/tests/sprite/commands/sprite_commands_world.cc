// The sprite-command test module's doubles: the battle camera's registration, the battle object
// drawer, the battle's ground search (which leaves the ground the test set) and interpreter,
// each logging what it was given; the wide view's reveals, which this suite never turns on; and
// the debug console's output routine.
#include "battle/objects/objects.h"
#include "hooks/reveals.h"
#include "runtime/not_yet_built.h"
#include "sprite/sprite.h"
#include "sprite_commands_entries.h"
#include "system/task.h"
#include "tests/shared/module/console_capture.h"

using namespace sprite_commands_test;

namespace {

void log_call(u32 tag, const u32 (&words)[kCallWords - 1]) {
  const u32 n = at<u32>(kCalls);
  if (n < kCallCapacity) {
    const u32 entry = kCalls + 4 + 4 * kCallWords * n;
    at<u32>(entry) = tag;
    for (u32 i = 0; i + 1 < kCallWords; i++) at<u32>(entry + 4 + 4 * i) = words[i];
  }
  at<u32>(kCalls) = n + 1;
}

}  // namespace

extern "C" {

void battle_camera_register_sprite(u32 task) { log_call(kCallRegister, {task, 0, 0, 0, 0, 0, 0}); }

void battle_tmd_draw_object(u32 object, u32 packet, u32 ot, s32 depth_offset, s32 blend) {
  log_call(kCallTmd,
           {object, packet, ot, static_cast<u32>(depth_offset), static_cast<u32>(blend), 0, 0});
}

void battle_sprite_update_ground(u32 sprite) { log_call(kCallGround, {sprite, 0, 0, 0, 0, 0, 0}); }

void battle_sprite_vm_run(u32 sprite) { log_call(kCallBattleRun, {sprite, 0, 0, 0, 0, 0, 0}); }

void qel_reveal_kept(u32, u32, u32, u32, u32, u32, u32, u32, u32, u32) {}
void qel_reveal_dropped(u32, u32, u32, u32, u32, u32, u32, u32, u32) {}
void qel_reveal_dropped_quad(u32, u32, u32, u32, u32) {}
void qel_reveal_model(u32, u32, u32, u32, u32) {}

void console_output_char(s32 code) {
  capture_console_char(kConsoleCount, kConsoleText, kConsoleCapacity, code);
}

void console_set_external_block(u32) {}

void qel_spu_transfer_done() {}

}  // extern "C"
