// The field actor movement test module's entry: the digests, the heap, one step of the
// interpreter and a run of instructions, as the actor commands suite's fixture calls them, and
// the unit vector of the system layer.
#include "field_actor_moves_entries.h"

#include "dispatch/dispatchers.h"
#include "field/script/script.h"
#include "system/geometry.h"
#include "system/system.h"

using namespace field_actor_commands_test;

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kInitDigests:
      qel_dispatch_digests_init();
      return 0;
    case kHeapInit:
      heap_init();
      return 0;
    case kStep:
      qel_icall_void__aa9e61f5(at<u32>(field::kPrimaryHandlers +
                                       4 * field_script::code_byte(field_script::current().pc)));
      return 0;
    case kRunInstructions:
      field_event_run_instructions(at<s32>(kArguments));
      return 0;
    case kVectorNormal:
      VectorNormal(kArguments, kArguments);
      return 0;
  }
  return 0xFFFFFFFF;
}
