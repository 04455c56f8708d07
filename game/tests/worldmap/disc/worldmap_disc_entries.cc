// The world-map disc test module's entry: the CD library's start and the file tables as boot
// leaves them, the stream set up and the terrain reset as an area start does them, camera moves
// as the frame runs the terrain's part of them, and the drains before another mode; the area's
// entries and the display's (worldmap_display_entries.cc) after them.
#include "dispatch/dispatchers.h"
#include "runtime/imports.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/system.h"
#include "tests/worldmap/shared/module/worldmap_steps.h"
#include "tests/worldmap/shared/worldmap_area_ids.h"
#include "worldmap/worldmap.h"
#include "worldmap_disc_ids.h"
#include "worldmap_display_ids.h"

using namespace worldmap_disc_test;

u32 worldmap_area_routine(u32 entry, u32 a, u32 b, u32 c);
u32 worldmap_display_routine(u32 entry, u32 a, u32 b, u32 c);

namespace {

using namespace worldmap;

// The reset, then the area start's wait: a frame at a time until at most one list is queued.
void reset_at() {
  at<VECTOR>(kCamera) = at<VECTOR>(worldmap_player_position);
  worldmap_terrain_reset_at();
  while (worldmap_stream_count_queued() > 1) {
    VSync(0);
    worldmap_stream_step();
  }
}

[[noreturn]] void not_here(u32 entry) {
  qel_missing(0xE000 + entry);
  __builtin_trap();
}

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kCdInitEntry:
      return static_cast<u32>(CdInit());
    case kSelectDirectoryEntry:
      cd_select_directory(a, b);
      return 0;
    case kReadRawSectorsEntry:
      cd_read_raw_sectors(static_cast<s32>(a), b, static_cast<s32>(c));
      return 0;
    case kSyncReadsEntry:
      return static_cast<u32>(cd_sync_reads(static_cast<s32>(a)));
    case kSetModeEntry:
      cd_set_mode(static_cast<u8>(a));
      return 0;
    case kHeapInitEntry:
      heap_init();
      heap_alloc(kOverlayEnd - heap::kBootFirstBlock, heap::kFirstFit);
      return 0;
    case kInitDigests:
      qel_dispatch_digests_init();
      return 0;
    case kStreamSetUp:
      worldmap_steps::stream_set_up();
      return 0;
    case kResetAt:
      reset_at();
      return 0;
    case kMove:
      return worldmap_steps::move(kCamera, static_cast<s32>(a), static_cast<s32>(b));
    case kDrain:
      worldmap_stream_drain();
      return 0;
    case kCountQueued:
      return static_cast<u32>(worldmap_stream_count_queued());
    case kFreeBlocks:
      worldmap_terrain_free_blocks();
      return 0;
    case kResetAndDrain:
      worldmap_terrain_free_blocks();
      reset_at();
      worldmap_stream_drain();
      return 0;
    case kGraphicsReset:
      ResetGraph(0);
      return 0;
    case kTerrainUploadImage:
      worldmap_terrain_upload_image();
      return 0;
    case kUploadAreaImage:
      worldmap_upload_area_image();
      return 0;
    case kPlaceImages:
      cell(worldmap_terrain_image) = heap_alloc(a, heap::kFromTop);
      cell(worldmap_area_image) = heap_alloc(b, heap::kFromTop);
      return 0;
  }
  if (entry >= worldmap_display_test::kFirstDisplayEntry) {
    return worldmap_display_routine(entry, a, b, c);
  }
  if (entry >= worldmap_area_test::kFirstAreaEntry) return worldmap_area_routine(entry, a, b, c);
  not_here(entry);
}
