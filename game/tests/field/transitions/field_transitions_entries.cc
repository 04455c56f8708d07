// The field transitions test module's entry: one case per routine under test, its arguments from
// the argument block.
#include "field_transitions_entries.h"

#include "dispatch/dispatchers.h"
#include "dispatch/routines.h"
#include "field/exits.h"
#include "field/script/script.h"

using namespace field_transitions_test;

namespace {

// Word i of the argument block: arg(1) reads 0x80042004. The block holds eight words, so i must
// stay below 8.
u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }

void run_command(u32 command) {
  switch (command) {
// Each name in the shared command list becomes one case, so a name added there needs a matching
// field_event_ routine to link. An unlisted number runs nothing, yet the entry still returns 0.
#define FIELD_TRANSITIONS_CASE(name) \
  case kCommand_##name:              \
    field_event_##name();            \
    return;
    FIELD_TRANSITIONS_COMMANDS(FIELD_TRANSITIONS_CASE)
#undef FIELD_TRANSITIONS_CASE
  }
}

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kInitDigests:
      // The fixture's SetUp calls this entry before it runs others.
      qel_dispatch_digests_init();
      return 0;
    case kCommand:
      run_command(arg(0));
      return 0;
    case kDrawSteps:
      field_encounter_draw_steps();
      return 0;
    case kTransition:
      field_run_transition();
      return 0;
    case kMenuExit:
      field_run_menu_exit();
      return 0;
  }
  // Only an unknown entry number gets here.
  return 0xFFFFFFFF;
}
