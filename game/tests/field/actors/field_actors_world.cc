// The field actors test module's doubles: the routines of subsystems not built yet that the
// actors call, each logging its arguments, and the debug console's output routine.
#include "field_actors_entries.h"
#include "runtime/not_yet_built.h"
#include "sprite/sprite.h"
#include "tests/shared/module/console_capture.h"

using namespace field_actors_test;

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

}  // namespace

extern "C" {

void sprite_set_direction(u32 sprite, s16 direction) {
  log_call(kCallSetDirection, sprite, static_cast<u32>(static_cast<s32>(direction)));
}

u32 sprite_start_animation(u32 sprite, s32 animation) {
  log_call(kCallSpriteAnimation, sprite, static_cast<u32>(animation));
  return 0;
}

void field_actor_start_animation(u32 sprite, s32 animation, u32 descriptor) {
  log_call(kCallActorAnimation, sprite, static_cast<u32>(animation), descriptor);
}

void field_record_movement_history(s32 index) {
  log_call(kCallMovementHistory, static_cast<u32>(index));
}

void console_output_char(s32 code) {
  capture_console_char(kConsoleCount, kConsoleText, kConsoleCapacity, code);
}

void console_set_external_block(u32) {}

}  // extern "C"
