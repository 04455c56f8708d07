// The game heap for the world-map disc test module, its calls logged: the heap's own routines,
// compiled here under inner names, behind an allocation and a release that log their arguments
// and block in order. The heap's own internal calls pass the log by.
#define heap_alloc worldmap_heap_inner_alloc
#define heap_free worldmap_heap_inner_free
#include "system/heap.cc"
#undef heap_alloc
#undef heap_free

#include "tests/shared/module/call_log_append.h"
#include "worldmap_display_ids.h"

using namespace worldmap_display_test;

namespace {

void log_call(u32 tag, u32 a, u32 b = 0, u32 c = 0) {
  const u32 words[kHeapLogWords] = {tag, a, b, c};
  append_call(kHeapLog, kHeapLogCapacity, words);
}

}  // namespace

extern "C" {

u32 heap_alloc(u32 size, s32 placement) {
  const u32 block = worldmap_heap_inner_alloc(size, placement);
  log_call(kHeapAlloc, size, static_cast<u32>(placement), block);
  return block;
}

void heap_free(u32 block) {
  log_call(kHeapFree, block);
  worldmap_heap_inner_free(block);
}

}  // extern "C"
