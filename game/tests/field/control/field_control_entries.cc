// The field control test module's entry: one case per routine under test, its arguments from
// the argument block.
#include "field_control_entries.h"

#include "dispatch/dispatchers.h"
#include "field/frame.h"
#include "field/script/script.h"
#include "system/system.h"

using namespace field_control_test;

namespace {

// Reads word i of the argument block as signed; the block holds eight words, so i must stay below
// 8.
s32 sarg(u32 i) { return at<s32>(kArguments + 4 * i); }

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kInitDigests:
      qel_dispatch_digests_init();
      return 0;
    case kHeapInit:
      heap_init();
      return 0;
    case kStep:
      // Runs one opcode: its byte at the current pc picks a 4-byte entry of the primary handler
      // table, so opcode 0x10 loads from offset 0x40. An actor must be current, with its pc set,
      // before this entry is called.
      qel_icall_void__aa9e61f5(at<u32>(field::kPrimaryHandlers +
                                       4 * field_script::code_byte(field_script::current().pc)));
      return 0;
    case kContactStage:
      field_run_contact_stage();
      return 0;
    case kPositionStage:
      field_run_position_stage();
      return 0;
    case kTriggerStage:
      field_run_trigger_stage();
      return 0;
    case kSurfaceHeight:
      return static_cast<u32>(field_platform_surface_height(sarg(0), sarg(1), sarg(2), kNormal));
  }
  // Reached only by an unlisted entry number.
  return 0xFFFFFFFF;
}
