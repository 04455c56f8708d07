// The game heap: a chain of blocks in address order with 8-byte headers, first-fit, top-fit and
// best-fit allocation, protected blocks, delayed frees and the fatal errors 130 and 131.
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/console.h"
#include "system/system.h"

namespace {

using namespace heap;

u16& next_class() { return at<u16>(kNextClass); }
u16& owner_tag() { return at<u16>(kOwnerTag); }
u32& first_block() { return at<u32>(kFirstBlock); }
s32& needs_coalescing() { return at<s32>(kNeedsCoalescing); }
s32& quiet_failures() { return at<s32>(kQuietFailures); }
u32& delayed_head() { return at<u32>(kDelayedFrees); }

HeapBlockHeader& header(u32 block) { return folded<HeapBlockHeader>(block - 8); }
u32 tag_of(u32 info) { return (info >> kTagShift) & kTagMask; }
u32 tag_of_block(u32 block) { return tag_of(header(block).info); }
u32 size_of(u32 block) { return header(block).next - block - 8; }

// The address the caller's caller field comes from; this system always supplies 0.
u32 return_address() {
  u32 word;
  qel_asm_get_return_address(reinterpret_cast<u32>(&word));
  return word;
}

u32 stamp(u32 caller) {
  return ((owner_tag() & kTagMask) << kTagShift) | ((next_class() & kClassMask) << kClassShift) |
         caller;
}

// The fatal error screen reads these through heap_get_last_request.
void raise_bad_free() {
  at<s32>(kLastRequestSize) = 0;
  at<u32>(kLastRequestCaller) = return_address() - 8;
  mode_dispatch(kErrorBadFree);
}

u32 split_bottom(u32 block, u32 need, u32 caller) {
  HeapBlockHeader& free_block = header(block);
  HeapBlockHeader& rest = header(block + need + 8);
  rest.next = free_block.next;
  rest.info = free_block.info;
  free_block.next = block + need + 8;
  free_block.info = stamp(caller);
  return block;
}

u32 split_top(u32 block, u32 need, u32 caller) {
  HeapBlockHeader& free_block = header(block);
  const u32 taken = free_block.next - need - 8;
  HeapBlockHeader& used = header(taken);
  used.next = free_block.next;
  used.info = stamp(caller);
  free_block.next = taken;
  return taken;
}

u32 take_whole(u32 block, u32 caller) {
  header(block).info = stamp(caller);
  return block;
}

// The walk of heap_alloc; returns the block or 0 when nothing fits.
u32 find_and_take(u32 need, s32 policy, u32 caller) {
  u32 best_size = 0x800000;
  u32 exact = 0;
  u32 split = 0;
  for (u32 block = first_block();; block = header(block).next) {
    qel_loop_poll();
    const u32 tag = tag_of_block(block);
    if (tag == kTagSentinel) break;
    if (tag != kTagFree) continue;
    const u32 size = size_of(block);
    if (size == need || (size >= need + 4 && size < need + 8)) {
      // Spare bytes too few for a header go with the block. (Only blocks shrunk to an odd size
      // have 5 to 7 spare; splitting those would lay the new header over the next one.)
      if (policy != kFromTop) return take_whole(block, caller);
      exact = block;
    } else if (size >= need + 8) {
      if (policy == kFromTop) {
        split = block;
      } else if (policy == kBestFit) {
        if (size < best_size) {
          split = block;
          best_size = size;
        }
      } else {
        return split_bottom(block, need, caller);
      }
    }
  }
  if (policy == kBestFit) return split ? split_bottom(split, need, caller) : 0;
  if (policy == kFromTop) {
    // Always the highest block that can hold the request.
    if (exact && split < exact) return take_whole(exact, caller);
    return split ? split_top(split, need, caller) : 0;
  }
  return 0;
}

}  // namespace

extern "C" {

void heap_init() {
  first_block() = kBootFirstBlock;
  HeapBlockHeader& first = header(kBootFirstBlock);
  first.next = kBootEnd;
  first.info = (first.info & (kCallerMask | kProtected)) | (kClassFree << kClassShift);
  HeapBlockHeader& sentinel = header(kBootEnd);
  sentinel.next = kBootEnd;
  sentinel.info = (sentinel.info & (kCallerMask | kProtected)) | (kTagSentinel << kTagShift) |
                  (kClassUnclassified << kClassShift);
  next_class() = kClassUnclassified;
  owner_tag() = kDefaultOwnerTag;
  needs_coalescing() = 0;
  at<u32>(kSymbolData) = 0;
  at<u32>(kSymbolDataEnd) = 0;
  delayed_head() = 0;
  heap_reset_defaults();
}

u32 heap_alloc(u32 size, s32 policy) {
  const u32 caller_address = return_address() - 8;
  at<u32>(kLastRequestCaller) = caller_address;
  const u32 caller = (caller_address >> 2) & kCallerMask;
  if (needs_coalescing()) heap_coalesce();
  at<u32>(kLastRequestSize) = size;
  const u32 block = find_and_take((size + 3) & ~3u, policy, caller);
  if (block) {
    next_class() = kClassUnclassified;
    return block;
  }
  if (quiet_failures()) return 0;
  mode_dispatch(kErrorAllocation);
  return 0;
}

void heap_free(u32 block) {
  if (block == 0) {
    if (!quiet_failures()) raise_bad_free();
    return;
  }
  HeapBlockHeader& h = header(block);
  if (h.info & kProtected) return;
  // Neighbours merge later, in heap_coalesce.
  h.info = kFreeMark;
  needs_coalescing() = 1;
}

void heap_coalesce() {
  for (u32 block = first_block();; block = header(block).next) {
    qel_loop_poll();
    HeapBlockHeader& h = header(block);
    const u32 tag = tag_of(h.info);
    if (tag == kTagSentinel) break;
    if (tag != kTagFree) continue;
    while (tag_of_block(h.next) == kTagFree) h.next = header(h.next).next;
  }
  needs_coalescing() = 0;
}

void heap_delay_free(u32 block, s32 frames) {
  if (block == 0) {
    raise_bad_free();
    return;
  }
  if (frames == 0) {
    heap_free(block);
    return;
  }
  const u16 chosen_class = next_class();
  next_class() = kClassDelayedFree;
  const u32 node = heap_alloc(sizeof(DelayedFree), kFromTop);
  if (node == 0) {
    // Only a quiet failure gets here: without a node the block cannot wait, so it goes now.
    next_class() = chosen_class;
    heap_free(block);
    return;
  }
  DelayedFree& entry = folded<DelayedFree>(node);
  entry.next = delayed_head();
  entry.data = block;
  entry.frames = frames;
  delayed_head() = node;
}

void heap_update_delayed_frees() {
  u32 link = kDelayedFrees;
  while (const u32 node = folded<u32>(link)) {
    qel_loop_poll();
    DelayedFree& entry = folded<DelayedFree>(node);
    const s32 left = entry.frames;
    entry.frames = left - 1;
    if (left != 0) {
      link = node;  // the node's `next` is its first word
      continue;
    }
    heap_free(entry.data);
    folded<u32>(link) = entry.next;
    heap_free(node);
  }
}

void heap_flush_delayed_frees() {
  while (const u32 node = delayed_head()) {
    qel_loop_poll();
    DelayedFree& entry = folded<DelayedFree>(node);
    heap_free(entry.data);
    delayed_head() = entry.next;
    heap_free(node);
  }
}

void heap_move_start(u32 address) {
  for (u32 block = first_block(); tag_of_block(block) != kTagSentinel; block = header(block).next) {
    qel_loop_poll();
    heap_free(block);
  }
  if (needs_coalescing()) heap_coalesce();
  const u32 start = address & ~3u;
  const u32 first = first_block();
  // The new first block reaches up to the first block still in use. When that is the old
  // first block itself (protected), it must not be swallowed.
  const u32 next = tag_of_block(first) == kTagFree ? header(first).next : first;
  HeapBlockHeader& h = folded<HeapBlockHeader>(start);
  h.next = next;
  h.info = (h.info & (kCallerMask | kProtected)) | (kClassFree << kClassShift);
  first_block() = start + 8;
  delayed_head() = 0;
}

void heap_shrink_block(u32 block, u32 new_size) {
  HeapBlockHeader& h = header(block);
  if (new_size + 16 >= h.next - block - 8) return;
  HeapBlockHeader& tail = header(block + new_size + 8);
  tail.next = h.next;
  tail.info = kFreeMark;
  h.next = block + new_size + 8;
  needs_coalescing() = 1;
}

s32 heap_get_block_size(u32 block) { return static_cast<s32>(size_of(block)); }

void heap_protect_block(u32 block) { header(block).info |= kProtected; }
void heap_unprotect_block(u32 block) { header(block).info &= ~kProtected; }

void heap_set_next_class(u16 block_class) { next_class() = block_class; }
void heap_set_owner_tag(u16 tag) { owner_tag() = tag; }

void heap_select_owner_tag(u16 tag, u32 class_names) {
  owner_tag() = tag;
  if (tag <= 9) at<u32>(kTagClassNameTables + 4 * tag) = class_names;
  quiet_failures() = 0;
}

s32 heap_set_quiet_failures(s32 flag) {
  const s32 previous = quiet_failures();
  quiet_failures() = flag;
  return previous;
}

void heap_reset_defaults() {
  console_set_external_block(0);
  next_class() = kClassUnclassified;
  owner_tag() = kDefaultOwnerTag;
  at<u32>(kSymbolData) = 0;
  at<u32>(kSymbolDataEnd) = 0;
}

void heap_get_last_request(u32 caller_out, u32 size_out) {
  folded<u32>(caller_out) = at<u32>(kLastRequestCaller);
  folded<u32>(size_out) = at<u32>(kLastRequestSize);
}

// Frees every block of one owner; tags above 15 match nothing, protected blocks stay.
void qel_adapt_heap_free_tag_void_i32(u32 tag) {
  for (u32 block = first_block(); tag_of_block(block) != kTagSentinel; block = header(block).next) {
    qel_loop_poll();
    if (tag_of_block(block) == (tag & 0xFF)) heap_free(block);
  }
}

}  // extern "C"
