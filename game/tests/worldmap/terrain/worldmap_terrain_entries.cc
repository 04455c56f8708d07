// The world-map terrain test module's entry: one case per routine under test, the callbacks
// reached as the CD library reaches them (through the dispatcher, by the address installed),
// and a camera move run as the frame runs the terrain's part of it.
#include "dispatch/dispatchers.h"
#include "system/system.h"
#include "tests/worldmap/shared/module/worldmap_steps.h"
#include "tests/worldmap/shared/worldmap_area_ids.h"
#include "worldmap/worldmap.h"
#include "worldmap_terrain_ids.h"

using namespace worldmap_terrain_test;

u32 worldmap_area_routine(u32 entry, u32 a, u32 b, u32 c);
// The terrain queries', actor slots' and headings' entries (worldmap_queries_entries.cc).
u32 worldmap_queries_entry(u32 entry, u32 a, u32 b, u32 c);

namespace {

using namespace worldmap;

u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

void heap_init_above_overlay() {
  heap_init();
  heap_alloc(kOverlayEnd - heap::kBootFirstBlock, heap::kFirstFit);
}

// The installed callback, called as the CD library calls it, with the drive status as the
// result's first byte; 0xFFFFFFFF when none is installed.
u32 callback(u32 installed, u32 status, u32 drive_status) {
  const u32 routine = at<u32>(installed);
  if (routine == 0) return 0xFFFFFFFF;
  at<u8>(kResult) = static_cast<u8>(drive_status);
  qel_icall_void_i32i32_76f1fa1f(routine, status, kResult);
  return 0;
}

u32 routine(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kAddDisc:
      worldmap_stream_add_disc_request(static_cast<s32>(a), static_cast<s32>(b), c);
      return 0;
    case kAddHost:
      worldmap_stream_add_host_request(arg(0), sarg(1), sarg(2), arg(3));
      return 0;
    case kSubmitDisc:
      worldmap_stream_submit_disc_list();
      return 0;
    case kSubmitHost:
      worldmap_stream_submit_host_list();
      return 0;
    case kStep:
      return static_cast<u32>(worldmap_stream_step());
    case kCountQueued:
      return static_cast<u32>(worldmap_stream_count_queued());
    case kWaitForSlot:
      worldmap_stream_wait_for_slot();
      return 0;
    case kDrain:
      worldmap_stream_drain();
      return 0;
    case kSyncAndFlush:
      worldmap_sync_and_flush_cache();
      return 0;
    case kCommandDone:
      return callback(kSyncInstalled, a, b);
    case kDataReady:
      return callback(kReadyInstalled, a, b);
    case kResetAt:
      worldmap_terrain_reset_at();
      return 0;
    case kUpdateGrid:
      worldmap_terrain_update_grid(a);
      return 0;
    case kWrapOrigin:
      worldmap_terrain_wrap_origin();
      return 0;
    case kLoadNewEdges:
      worldmap_terrain_load_new_edges();
      return 0;
    case kQueueMissing:
      worldmap_terrain_queue_missing_blocks();
      return 0;
    case kFreeBlocks:
      worldmap_terrain_free_blocks();
      return 0;
    case kWrapPosition:
      worldmap_wrap_position(a);
      return 0;
    case kWrapOffset:
      worldmap_wrap_offset(a);
      return 0;
    case kWrapWorldOffset:
      worldmap_wrap_world_offset(a);
      return 0;
    case kMove:
      return worldmap_steps::move(kCamera, static_cast<s32>(a), static_cast<s32>(b));
  }
  return worldmap_queries_entry(entry, a, b, c);
}

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kInitDigests:
      qel_dispatch_digests_init();
      return 0;
    case kHeapInit:
      heap_init_above_overlay();
      return 0;
    case kStreamSetUp:
      worldmap_steps::stream_set_up();
      return 0;
  }
  if (entry >= worldmap_area_test::kFirstAreaEntry) return worldmap_area_routine(entry, a, b, c);
  return routine(entry, a, b, c);
}
