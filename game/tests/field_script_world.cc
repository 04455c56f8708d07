// The field script test module's doubles: the debug console's output routine, which keeps what
// it is given, the console's block that the heap's defaults reset, and an exit request.
#include "dispatch/routines.h"
#include "field/script/script.h"
#include "tests/field_script_entries.h"

using namespace field_script_test;

extern "C" {

void console_output_char(s32 code) {
  const u32 n = at<u32>(kConsoleCount);
  if (n < kConsoleCapacity) at<u8>(kConsoleText + n) = static_cast<u8>(code);
  at<u32>(kConsoleCount) = n + 1;
}

void console_set_external_block(u32) {}

// Stands for the instructions that request a battle, a world-map exit or a map change: clears
// the exit flag named in the cell and steps over its opcode.
void field_event_change_map() {
  at<s32>(at<u32>(kExitFlagCell)) = 0;
  field_script::advance(1);
}

}  // extern "C"
