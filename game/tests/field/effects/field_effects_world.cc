// The field effects test module's doubles: the gear model's node matrix (written for one actor
// the test names, nothing for the others), the wait for drawing and a vertical blank (counted),
// a vector's length as its exact root truncated (the geometry library's table root is not
// always exact, and the light's arithmetic is what the suite checks), and the debug console's
// output routine.
#include "field/actors/actors.h"
#include "field/draw.h"
#include "field_effects_entries.h"
#include "gear_model/gear_model.h"
#include "tests/field/shared/module/exact_vector_length.h"
#include "tests/shared/module/console_capture.h"

using namespace field_effects_test;

extern "C" {

void gear_model_get_node_matrix(u32 matrix, s32 actor, s32 node) {
  const u32 n = at<u32>(kNodeCalls);
  if (n < kNodeCallCapacity) {
    at<s32>(kNodeCalls + 4 + 8 * n) = actor;
    at<s32>(kNodeCalls + 8 + 8 * n) = node;
  }
  at<u32>(kNodeCalls) = n + 1;
  if (actor == at<s32>(kNodeActor)) folded<MATRIX>(matrix) = at<MATRIX>(kNodeMatrix);
}

void field_sync_draw_and_vsync() { at<u32>(kSyncCount) += 1; }

s32 field_compute_vector_length(s32 a, s32 b, s32 c) { return exact_vector_length(a, b, c); }

void console_output_char(s32 code) {
  capture_console_char(kConsoleCount, kConsoleText, kConsoleCapacity, code);
}

void console_set_external_block(u32) {}

}  // extern "C"
