// The field view test module's doubles: the sprite routines the facing pass calls, each logging
// its arguments, and the debug console's output routine.
#include "field_view_entries.h"
#include "runtime/not_yet_built.h"
#include "sprite/sprite.h"
#include "tests/shared/module/console_capture.h"

using namespace field_view_test;

namespace {

void log_call(u32 tag, u32 a, u32 b) {
  const u32 n = at<u32>(kCalls);
  if (n < kCallCapacity) {
    const u32 entry = kCalls + 4 + 12 * n;
    at<u32>(entry) = tag;
    at<u32>(entry + 4) = a;
    at<u32>(entry + 8) = b;
  }
  at<u32>(kCalls) = n + 1;
}

u32 widened(s16 v) { return static_cast<u32>(static_cast<s32>(v)); }

}  // namespace

extern "C" {

void sprite_set_facing(u32 sprite, s16 facing) {
  log_call(kCallSetFacing, sprite, widened(facing));
}

void sprite_set_direction(u32 sprite, s16 direction) {
  log_call(kCallSetDirection, sprite, widened(direction));
}

void console_output_char(s32 code) {
  capture_console_char(kConsoleCount, kConsoleText, kConsoleCapacity, code);
}

void console_set_external_block(u32) {}

}  // extern "C"
