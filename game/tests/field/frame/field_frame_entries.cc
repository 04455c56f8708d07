// The field frame test module's entry: one case per routine under test, its arguments from the
// argument block.
#include "field_frame_entries.h"

#include "dispatch/dispatchers.h"
#include "field/draw.h"
#include "field/frame.h"

using namespace field_frame_test;

namespace {

// Reads argument i as a signed word, four bytes apart; the block holds eight, so i runs from 0 to
// 7.
s32 sarg(u32 i) { return at<s32>(kArguments + 4 * i); }

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kInitDigests:
      qel_dispatch_digests_init();
      return 0;
    case kMain:
      // A run of the main loop is ended from inside by a double, which stops the module with
      // kStopFrameLimit or kStopSoftReset.
      field_main();
      return 0;
    case kPreFrame:
      field_run_pre_frame();
      return 0;
    case kPostFrame:
      field_run_post_frame();
      return 0;
    case kRecordGpuTime:
      field_record_gpu_time();
      return 0;
    case kSyncDrawAndVsync:
      field_sync_draw_and_vsync();
      return 0;
    case kSyncAndFlushCache:
      field_sync_and_flush_cache();
      return 0;
    case kScratchpadAlloc:
      // The one case that hands back its routine's result, the block's address; the other known
      // entries answer 0.
      return field_scratchpad_alloc(sarg(0));
    case kScratchpadFree:
      field_scratchpad_free(sarg(0));
      return 0;
    case kPadDrain:
      field_pad_drain_queue();
      return 0;
    case kPlayRecord:
      field_update_play_record();
      return 0;
    case kGearRidingLock:
      field_update_gear_riding_lock();
      return 0;
    case kRunFrame:
      field_run_frame();
      return 0;
  }
  // An entry number without a case gives all ones, which sets it apart from the 0 of a routine
  // that ran.
  return 0xFFFFFFFF;
}
