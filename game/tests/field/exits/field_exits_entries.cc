// The field exits test module's entry: one case per routine under test, its arguments from the
// argument block.
#include "field_exits_entries.h"

#include "dispatch/dispatchers.h"
#include "dispatch/routines.h"
#include "field/exits.h"

using namespace field_exits_test;

namespace {

// The host writes the arguments as consecutive words before the call; the block has room for
// eight.
u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }

void run_command(u32 command) {
  switch (command) {
// The list that numbers the commands also builds these cases, so a command added there needs a
// routine named field_event_ plus its name. An unknown number does nothing.
#define FIELD_EXITS_CASE(name) \
  case kCommand_##name:        \
    field_event_##name();      \
    return;
    FIELD_EXITS_COMMANDS(FIELD_EXITS_CASE)
#undef FIELD_EXITS_CASE
  }
}

}  // namespace

// Runs one routine and returns its result, or 0 where it has none. Only the pass and the command
// read the argument block.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kInitDigests:
      qel_dispatch_digests_init();
      return 0;
    case kSaveSnapshot:
      field_save_snapshot();
      return 0;
    case kRestoreRecords:
      field_snapshot_restore_records();
      return 0;
    case kRestoreAfterLayers:
      field_snapshot_restore_after_layers();
      return 0;
    case kTeardown:
      field_teardown();
      return 0;
    case kIsExitBlocked:
      return static_cast<u32>(field_is_exit_blocked());
    case kSaveMapAndVariables:
      field_event_save_map_and_variables();
      return 0;
    case kRecordDeparture:
      field_event_record_departure();
      return 0;
    case kRunRequests:
      return static_cast<u32>(field_run_requests(arg(0)));
    case kCommand:
      run_command(arg(0));
      return 0;
  }
  // An unknown entry returns the same bits as the -1 of a blocked exit.
  return 0xFFFFFFFF;
}
