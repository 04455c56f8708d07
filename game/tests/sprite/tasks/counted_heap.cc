// The game heap for test modules that check every block is freed exactly once: the heap's own
// routines, compiled here under inner names, behind a ledger of the blocks handed out and given
// back by address (tests/heap_ledger.h). The heap's own delayed frees and frees by tag call the
// inner routines and pass the ledger by.
#define heap_alloc counted_heap_inner_alloc
#define heap_free counted_heap_inner_free
#include "system/heap.cc"
#undef heap_alloc
#undef heap_free

#include "heap_ledger.h"

using namespace heap_ledger;

namespace {

void fault(u32 block) {
  if (at<u32>(kFaults) == 0) at<u32>(kFirstFault) = block;
  at<u32>(kFaults) += 1;
}

// The entry of a block, made when it has none; none when the ledger is full.
u32 entry_of(u32 block) {
  const u32 count = at<u32>(kCount);
  for (u32 i = 0; i < count; i++) {
    if (at<u32>(kEntries + 8 * i) == block) return kEntries + 8 * i;
  }
  if (count == kCapacity) return 0;
  at<u32>(kCount) = count + 1;
  const u32 entry = kEntries + 8 * count;
  at<u32>(entry) = block;
  at<u32>(entry + 4) = 0;
  return entry;
}

// Enters a block going out (true) or coming back; a block already in that state is a fault.
void enter(u32 block, bool out) {
  const u32 entry = entry_of(block);
  if (entry == 0 || at<u32>(entry + 4) == (out ? 1u : 0u)) {
    fault(block);
    return;
  }
  at<u32>(entry + 4) = out ? 1 : 0;
}

}  // namespace

extern "C" {

u32 heap_alloc(u32 size, s32 policy) {
  const u32 block = counted_heap_inner_alloc(size, policy);
  if (at<u32>(kOn) != 0 && block != 0) enter(block, true);
  return block;
}

void heap_free(u32 block) {
  if (at<u32>(kOn) != 0 && block != 0 && (header(block).info & kProtected) == 0) {
    enter(block, false);
  }
  counted_heap_inner_free(block);
}

}  // extern "C"
