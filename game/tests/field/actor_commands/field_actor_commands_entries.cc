// The field actor commands test module's entry: one case per routine under test, its arguments
// from the argument block.
#include "field_actor_commands_entries.h"

#include "dispatch/dispatchers.h"
#include "field/actors/actors.h"
#include "field/script/script.h"
#include "system/system.h"

using namespace field_actor_commands_test;

namespace {

// The block holds eight words, so `i` must stay below 8; nothing here checks it.
u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

}  // namespace

// Only `entry` selects the work; the other parameters are ignored because arguments travel through
// the block. Routines without a result return 0, and an unknown entry falls through to 0xFFFFFFFF.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kInitDigests:
      qel_dispatch_digests_init();
      return 0;
    case kHeapInit:
      heap_init();
      return 0;
    case kStep:
      // The opcode byte indexes a table of 4-byte handler entries, so the running actor and its pc
      // must be set beforehand.
      qel_icall_void__aa9e61f5(at<u32>(field::kPrimaryHandlers +
                                       4 * field_script::code_byte(field_script::current().pc)));
      return 0;
    case kRunInstructions:
      field_event_run_instructions(sarg(0));
      return 0;
    case kPlaceOnFloor:
      field_event_place_actor_on_floor(sarg(0), sarg(1));
      return 0;
    case kSyncPosition:
      field_event_sync_actor_position();
      return 0;
    case kFacingOctant:
      return static_cast<u32>(field_event_get_facing_octant());
  }
  return 0xFFFFFFFF;
}
