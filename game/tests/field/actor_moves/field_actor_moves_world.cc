// The field actor movement test module's doubles: the actors' animation start and the departure
// record log their calls, rand answers from a list, the sprite's direction is dropped (the
// suite's actors are not animated), and the debug console's output routine.
#include "field/map_load.h"
#include "field_actor_moves_entries.h"
#include "mode/mode.h"
#include "runtime/not_yet_built.h"
#include "system/clib.h"
#include "tests/shared/module/call_log_append.h"
#include "tests/shared/module/console_capture.h"

using namespace field_actor_commands_test;

namespace {

void log_call(u32 tag, u32 a, u32 b = 0, u32 c = 0) {
  append_call(kCalls, kCallCapacity, {tag, a, b, c});
}

}  // namespace

extern "C" {

void field_actor_start_animation(u32 sprite, s32 animation, u32 descriptor) {
  log_call(kCallActorAnimation, sprite, static_cast<u32>(animation), descriptor);
}

void sprite_set_direction(u32, s16) {}

void field_event_record_departure() {
  log_call(kCallRecordDeparture, static_cast<u32>(at<s32>(mode::kFieldMapId)));
}

s32 libc_rand() {
  const u32 count = at<u32>(kRandValues);
  u32 next = at<u32>(kRandNext);
  if (count == 0) return 0;
  if (next >= count) next = count - 1;
  const s32 r = at<s32>(kRandValues + 4 + 4 * (next < kRandCapacity ? next : 0));
  at<u32>(kRandNext) = next + 1;
  log_call(kCallRand, static_cast<u32>(r));
  return r;
}

void console_output_char(s32 code) {
  capture_console_char(kConsoleCount, kConsoleText, kConsoleCapacity, code);
}

void console_set_external_block(u32) {}

}  // extern "C"
