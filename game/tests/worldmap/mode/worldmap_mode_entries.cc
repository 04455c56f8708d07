// The world-map mode test module's entry: the set-up (the heap above the overlay, the actor
// slots, the GPU and both display buffers as the display set-up lays them out), and the main
// routine, the frame loop and the menu visit, each run as the game runs it.
#include "dispatch/dispatchers.h"
#include "runtime/memory.h"
#include "system/gpu.h"
#include "system/system.h"
#include "worldmap/worldmap.h"
#include "worldmap_mode_ids.h"

using namespace worldmap_mode_test;
using namespace worldmap;

namespace {
constexpr u32 kOverlayEnd = 0x8009E000;
constexpr u32 kMainCode = 0x80070CFC;

void set_up() {
  heap_init();
  heap_alloc(kOverlayEnd - heap::kBootFirstBlock, heap::kFirstFit);
  worldmap_actor_alloc_slots();
  ResetGraph(0);
  SetDefDrawEnv(address_of(&display_buffer(0).draw), 0, kScreenWidth, kScreenHeight);
  SetDefDrawEnv(address_of(&display_buffer(1).draw), kScreenHeight, kScreenWidth, kScreenHeight);
  SetDefDispEnv(address_of(&display_buffer(0).disp), kScreenHeight, kScreenWidth, kScreenHeight);
  SetDefDispEnv(address_of(&display_buffer(1).disp), 0, kScreenWidth, kScreenHeight);
  for (s32 b = 0; b < 2; b++) {
    display_buffer(b).ot = heap_alloc(4 * kOtEntries, heap::kFirstFit);
    display_buffer(b).packets = heap_alloc(0x1000, heap::kFirstFit);
  }
}
}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kInitDigests:
      qel_dispatch_digests_init();
      return 0;
    case kSetUp:
      set_up();
      return cell(worldmap_actor_slots);
    case kMain:
      worldmap_main();
      return 0;
    case kMainByCode:
      qel_icall_void__aa9e61f5(kMainCode);
      return 0;
    case kFrameLoop:
      worldmap_run_frame_loop();
      return 0;
    case kMenuVisit:
      worldmap_menu_visit();
      return 0;
    case kPaint: {
      const u32 place = at<u32>(kArgs), size = at<u32>(kArgs + 4);
      RECT r = {static_cast<s16>(place & 0xFFFF), static_cast<s16>(place >> 16),
                static_cast<s16>(size & 0xFFFF), static_cast<s16>(size >> 16)};
      LoadImage(address_of(&r), at<u32>(kArgs + 8));
      _sync();
      return 0;
    }
  }
  return 0xFFFFFFFF;
}
