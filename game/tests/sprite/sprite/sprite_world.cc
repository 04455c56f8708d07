// The sprite test module's doubles: the routines of subsystems not built yet that the sprite
// routines call, each logging its arguments; the generic command's push (0xB4), which the
// counted loops need; the completion callback behind its dispatch row, which may start an
// animation; and the debug console's output routine.
#include "dispatch/routines.h"
#include "runtime/not_yet_built.h"
#include "sprite/sprite.h"
#include "sprite_entries.h"
#include "tests/shared/module/console_capture.h"

using namespace sprite_test;

namespace {

void log_call(u32 tag, u32 a, u32 b = 0, u32 c = 0) {
  const u32 n = at<u32>(kCalls);
  if (n < kCallCapacity) {
    const u32 entry = kCalls + 4 + 16 * n;
    at<u32>(entry) = tag;
    at<u32>(entry + 4) = a;
    at<u32>(entry + 8) = b;
    at<u32>(entry + 12) = c;
  }
  at<u32>(kCalls) = n + 1;
}

constexpr u32 kPushOpcode = 0xB4;

}  // namespace

extern "C" {

void sprite_build_frame(u32 sprite, s32 frame, u32 image) {
  log_call(kCallBuildFrame, sprite, static_cast<u32>(frame), image);
}

void sprite_vm_run_generic_command(u32 sprite, u8 opcode, u32 operand) {
  log_call(kCallGeneric, sprite, opcode, operand);
  if (opcode == kPushOpcode) sprite_stack_push_byte(sprite, folded<u8>(operand));
}

void battle_sprite_vm_run(u32 sprite) { log_call(kCallBattleRun, sprite); }

void battle_sprite_update_ground(u32 sprite) { log_call(kCallGround, sprite); }

void battle_object_follower_destroy(u32 sprite) {
  log_call(kCallCallback, sprite);
  const s32 animation = at<s32>(kCallbackAnimation);
  if (animation != kCallbackStartsNothing) sprite_start_animation(sprite, animation);
}

void console_output_char(s32 code) {
  capture_console_char(kConsoleCount, kConsoleText, kConsoleCapacity, code);
}

void console_set_external_block(u32) {}

}  // extern "C"
