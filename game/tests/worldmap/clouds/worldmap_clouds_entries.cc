// The world-map clouds test module's entry: the clouds' routines as the mode and the frame
// drawers call them, over a heap that notes its calls.
#include "system/system.h"
#include "worldmap/worldmap.h"
#include "worldmap_clouds_ids.h"

using namespace worldmap_clouds_test;

namespace {
void note(u32 kind, u32 a, u32 b, u32 c) {
  u32& count = at<u32>(kHeapLog);
  if (count >= kHeapLogCalls) return;
  const u32 entry = kHeapLog + 4 + 16 * count;
  at<u32>(entry) = kind, at<u32>(entry + 4) = a, at<u32>(entry + 8) = b, at<u32>(entry + 12) = c;
  count += 1;
}
u32 next_block = kHeapBase;
}  // namespace

extern "C" {
u32 heap_alloc(u32 size, s32 policy) {
  const u32 block = next_block;
  next_block += (size + 15) & ~15u;
  note(1, size, static_cast<u32>(policy), block);
  return block;
}
void heap_free(u32 block) { note(2, block, 0, 0); }
}

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32, u32) {
  switch (entry) {
    case kScatter:
      worldmap_clouds_scatter();
      return 0;
    case kMove:
      worldmap_clouds_move();
      return 0;
    case kDraw:
      worldmap_clouds_draw();
      return 0;
    case kFree:
      worldmap_clouds_free();
      return 0;
    case kBenchDraws:
      for (u32 f = 0; f < a; f++) worldmap_clouds_draw();
      return 0;
  }
  return 0xFFFFFFFF;
}
