// The field script test module's doubles: the debug console's output routine, which keeps what
// it is given, the console's block that the heap's defaults reset, an exit request, and the gear
// model animator's node matrices.
#include "dispatch/routines.h"
#include "field/script/script.h"
#include "field_script_entries.h"
#include "runtime/not_yet_built.h"
#include "tests/shared/module/console_capture.h"

using namespace field_script_test;

extern "C" {

void console_output_char(s32 code) {
  capture_console_char(kConsoleCount, kConsoleText, kConsoleCapacity, code);
}

void console_set_external_block(u32) {}

void gear_model_get_node_matrix(u32 matrix, s32 actor, s32 node) {
  if (actor != kGearModelActor) return;
  const s16 rotation[9] = {0, 0, 4096, 0, 4096, 0, -4096, 0, 0};
  for (u32 i = 0; i < 9; i++) folded<s16>(matrix + 2 * i) = rotation[i];
  const s32 translation[3] = {kGearX + node, kGearY, kGearZ};
  for (u32 i = 0; i < 3; i++) folded<s32>(matrix + 20 + 4 * i) = translation[i];
}

// Stands for the instructions that request a battle, a world-map exit or a map change: clears
// the exit flag named in the cell and steps over its opcode.
void field_event_change_map() {
  at<s32>(at<u32>(kExitFlagCell)) = 0;
  field_script::advance(1);
}

}  // extern "C"
