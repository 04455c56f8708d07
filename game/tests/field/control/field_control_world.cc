// The field control test module's doubles: the per-frame motion update, the scratchpad, rand,
// the overlay read-ahead, the encounter window's draw and the pad queue's clearing, each logging
// its call (rand answers from its cells), and the debug console's output routine.
#include "field/actors/actors.h"
#include "field/frame.h"
#include "field_control_entries.h"
#include "mode/mode.h"
#include "runtime/not_yet_built.h"
#include "system/clib.h"
#include "system/pad.h"
#include "tests/shared/module/console_capture.h"

using namespace field_control_test;

namespace {

constexpr u32 kScratchpad = 0x1F800000;

void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0) {
  const u32 n = at<u32>(kCalls);
  if (n < kCallCapacity) {
    const u32 entry = kCalls + 4 + 4 * kCallWords * n;
    at<u32>(entry) = tag;
    at<u32>(entry + 4) = a;
    at<u32>(entry + 8) = b;
    at<u32>(entry + 12) = c;
    at<u32>(entry + 16) = d;
  }
  at<u32>(kCalls) = n + 1;
}

}  // namespace

extern "C" {

void field_actor_update_position(s32 index, s32 ground, u32 actor, u32 mode) {
  log_call(kCallUpdatePosition, static_cast<u32>(index), static_cast<u32>(ground), actor, mode);
}

u32 field_scratchpad_alloc(s32 words) {
  log_call(kCallScratchAlloc, static_cast<u32>(words));
  const u32 address = kScratchpad + 4 * at<u32>(kScratchUsed);
  at<u32>(kScratchUsed) += static_cast<u32>(words);
  return address;
}

void field_scratchpad_free(s32 words) {
  log_call(kCallScratchFree, static_cast<u32>(words));
  at<u32>(kScratchUsed) -= static_cast<u32>(words);
}

s32 libc_rand() {
  log_call(kCallRand);
  const u32 count = at<u32>(kRandAnswers), next = at<u32>(kRandAnswers + 4);
  if (count == 0) return 0;
  const u32 k = next < count ? next : count - 1;
  at<u32>(kRandAnswers + 4) = next + 1;
  return at<s32>(kRandAnswers + 8 + 4 * (k < kRandCapacity ? k : kRandCapacity - 1));
}

u32 mode_load_overlay_block(s32 mode) {
  log_call(kCallLoadOverlay, static_cast<u32>(mode));
  return 0;
}

void field_encounter_draw_steps() { log_call(kCallDrawSteps); }

void pad_clear_queue() { log_call(kCallPadClearQueue); }

void console_output_char(s32 code) {
  capture_console_char(kConsoleCount, kConsoleText, kConsoleCapacity, code);
}

void console_set_external_block(u32) {}

}  // extern "C"
