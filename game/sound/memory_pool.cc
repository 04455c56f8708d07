// The driver's memory pool: zeroed blocks from either end of the free space of one fixed window,
// in one address-ordered list that the tick never sees half-linked.
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/system.h"

namespace {

using namespace sound_driver;

constexpr u32 kHeaderSize = sizeof(SoundMemoryBlock);
constexpr u16 kHeadKind = 0x8000;
constexpr u16 kBlockKind = 2;
// No list made by the pool holds more blocks than fit in its window; a longer one is not ours.
constexpr u32 kMaxBlocks = kPoolWindow / kHeaderSize;

SoundMemoryBlock& block(u32 header) { return folded<SoundMemoryBlock>(header); }
u32 head() { return at<u32>(kMemoryPoolHead); }
u32 pool_end() { return at<u32>(kMemoryPoolEnd); }

// The enable flag is a switch, not a count: this ends any outer hold-off too.
void hold_tick() { DisableEvent(at<u32>(kTickEvent)); }
void release_tick() { EnableEvent(at<u32>(kTickEvent)); }

// Room between an end address and the next header, signed so a list out of order offers none.
s32 room(u32 end, u32 top) { return static_cast<s32>(top - end); }

// Data rounded up to 16 bytes plus the header. A request larger than the window (whose
// rounding could wrap) needs more than any gap offers.
u32 space_needed(u32 size) {
  if (size > kPoolWindow) return kPoolWindow + kHeaderSize;
  return ((size + 15) & ~15u) + kHeaderSize;
}

// A gap: the block it follows (0 for none found) and the address it ends at.
struct Gap {
  u32 below;
  u32 top;
};

// The lowest gap of at least `need` bytes.
Gap lowest_gap(u32 need) {
  u32 current = head();
  for (u32 steps = 0; steps < kMaxBlocks; steps++) {
    const u32 next = block(current).next;
    const u32 top = next != 0 ? next : pool_end();
    if (room(block(current).end, top) >= static_cast<s32>(need)) return {current, top};
    if (next == 0) break;
    current = next;
    qel_loop_poll();
  }
  return {0, 0};
}

// The tail gap when it fits, else the highest inner gap that fits.
Gap highest_gap(u32 need) {
  Gap found = {0, 0};
  u32 current = head();
  for (u32 steps = 0; steps < kMaxBlocks; steps++) {
    const u32 next = block(current).next;
    if (next == 0) {
      if (room(block(current).end, pool_end()) >= static_cast<s32>(need)) {
        return {current, pool_end()};
      }
      return found;
    }
    if (room(block(current).end, next) >= static_cast<s32>(need)) found = {current, next};
    current = next;
    qel_loop_poll();
  }
  return {0, 0};
}

// Links a block at `header` after `below` and hands out its zeroed data.
u32 take(u32 size, u32 below, u32 header) {
  SoundMemoryBlock& added = block(header);
  added.end = header + kHeaderSize + size;
  added.next = 0;
  added.reserved4 = 0;
  added.kind = kBlockKind;
  added.reserved2 = 0;
  added.next = block(below).next;
  block(below).next = header;
  release_tick();
  sound_clear_memory(header + kHeaderSize, size);
  return header + kHeaderSize;
}

u32 refuse() {
  release_tick();
  return 0;
}

}  // namespace

extern "C" {

void sound_init_memory_pool() {
  at<u32>(kMemoryPoolEnd) = kPoolLimit;
  at<SoundMemoryBlock>(kPoolHeadBlock) = {kHeadKind, 0, 0, kPoolHeadBlock + kHeaderSize, 0};
  at<u32>(kMemoryPoolHead) = kPoolHeadBlock;
  at<s32>(kUnreadMemoryPoolSize) = static_cast<s32>(kPoolWindow);
}

u32 sound_alloc_memory_low(u32 size) {
  hold_tick();
  const Gap gap = lowest_gap(space_needed(size));
  if (gap.below == 0) return refuse();
  return take(size, gap.below, (block(gap.below).end + 15) & ~15u);
}

u32 sound_alloc_memory_high(u32 size) {
  hold_tick();
  const u32 need = space_needed(size);
  const Gap gap = highest_gap(need);
  if (gap.below == 0) return refuse();
  return take(size, gap.below, (gap.top - need) & ~15u);
}

// The head block is never freed. An address the pool never handed out ends the walk at the
// list's end and changes nothing.
void sound_free_memory(u32 data) {
  hold_tick();
  const u32 header = data - kHeaderSize;
  u32 previous = head();
  for (u32 steps = 0; header != head() && steps < kMaxBlocks; steps++) {
    const u32 current = block(previous).next;
    if (current == 0) break;
    if (current == header) {
      block(previous).next = block(current).next;
      break;
    }
    previous = current;
    qel_loop_poll();
  }
  release_tick();
}

void sound_clear_memory(u32 address, u32 n) {
  u32 a = address;
  for (u32 group = n / 16; group > 0; group--, a += 16) {
    folded<u32>(a) = 0;
    folded<u32>(a + 4) = 0;
    folded<u32>(a + 8) = 0;
    folded<u32>(a + 12) = 0;
  }
  for (u32 word = (n / 4) % 4; word > 0; word--, a += 4) folded<u32>(a) = 0;
  for (u32 byte = n % 4; byte > 0; byte--, a += 1) folded<u8>(a) = 0;
}

void sound_copy_memory(u32 destination, u32 source, u32 n) {
  u32 d = destination;
  u32 s = source;
  for (u32 group = n / 16; group > 0; group--, d += 16, s += 16) {
    const u32 w0 = folded<u32>(s);
    const u32 w1 = folded<u32>(s + 4);
    const u32 w2 = folded<u32>(s + 8);
    const u32 w3 = folded<u32>(s + 12);
    folded<u32>(d) = w0;
    folded<u32>(d + 4) = w1;
    folded<u32>(d + 8) = w2;
    folded<u32>(d + 12) = w3;
  }
  for (u32 word = (n / 4) % 4; word > 0; word--, d += 4, s += 4) folded<u32>(d) = folded<u32>(s);
  for (u32 byte = n % 4; byte > 0; byte--, d += 1, s += 1) folded<u8>(d) = folded<u8>(s);
}

}  // extern "C"
