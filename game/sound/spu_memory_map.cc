// The sound memory map: the taken blocks of the sound processor's memory in one chain by
// address, placed first fit or at a fixed address, and the console library's own allocation
// table that the start-up prepares beside it.
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/sdk.h"

namespace {

using namespace sound_driver;

constexpr u8 kTaken = 0x80;
constexpr u8 kPermanent = 0x81;
constexpr u8 kPermanentMark = 5;
constexpr u32 kNone = 0;
constexpr u32 kLastEntry = kSpuMemoryMapEntries - 1;

// The library's allocation table: its end marker and the place the start-up gives it.
constexpr u32 kMallocEndMarker = 0x40000000;
constexpr u32 kMallocRecords = 4;

SpuMemBlock& entry(u32 index) {
  return at<SpuMemBlock>(kSpuMemoryMap + sizeof(SpuMemBlock) * index);
}
s64 start_of(u32 index) { return entry(index).address; }
s64 end_of(u32 index) { return static_cast<s64>(entry(index).address) + entry(index).size; }

// The entry after `index` in the chain: 0 at its end, -1 when the chain leaves the table.
s32 next_of(u32 index) {
  const s32 next = entry(index).next;
  return next >= 0 && static_cast<u32>(next) <= kLastEntry ? next : -1;
}

// Writes a block into a free entry and links it after `previous`; the address, or 0 when every
// entry is taken.
u32 take(u32 previous, u32 address, u32 size) {
  const u32 index = sound_find_free_spu_block();
  if (index == kNone) return 0;
  SpuMemBlock& block = entry(index);
  block.flags = kTaken;
  block.unk1 = 0;
  block.size = size;
  block.address = address;
  block.next = entry(previous).next;
  entry(previous).next = static_cast<s16>(index);
  return address;
}

}  // namespace

extern "C" {

void sound_init_spu_memory_map() {
  const u32 shift = at<u32>(sound::kAddressShift);
  at<u32>(kSpuMallocTable) = kMallocEndMarker | kPermanentBlockSize;
  at<u32>(sound::kAllocatorTable) = kSpuMallocTable;
  at<u32>(sound::kAllocatorCount) = 0;
  at<u32>(sound::kAllocatorLimit) = kMallocRecords;
  at<u32>(kSpuMallocTable + 4) = (sound::kSoundMemoryUnits << shift) - kPermanentBlockSize;
  for (u32 index = kSpuMemoryMapEntries; index-- > 0;) {
    entry(index).flags = 0;
    qel_loop_poll();
  }
  SpuMemBlock& first = entry(0);
  first.flags = kPermanent;
  first.unk1 = kPermanentMark;
  first.next = 0;
  first.address = 0;
  first.size = kPermanentBlockSize;
}

u32 sound_find_free_spu_block() {
  for (u32 index = 1; index <= kLastEntry; index++) {
    if (entry(index).flags == 0) return index;
    qel_loop_poll();
  }
  return kNone;
}

// The block must also end inside sound memory, so a fixed address near the top, or a size
// that would wrap, is refused rather than taken past the end.
u32 sound_alloc_spu_memory_at(u32 size, u32 address) {
  const s64 a = address;
  const s64 request_end = a + size;
  if (a <= start_of(0) || request_end > kSoundMemorySize) return 0;
  u32 current = 0;
  for (u32 steps = 0; steps <= kLastEntry; steps++) {
    const s32 x = next_of(current);
    if (x < 0) return 0;
    const s64 room_top = x == 0 ? kSoundMemorySize : start_of(static_cast<u32>(x));
    if (x == 0 || request_end <= room_top) {
      if (a < end_of(current) || room_top - end_of(current) < size) return 0;
      return take(current, address, size);
    }
    if (start_of(static_cast<u32>(x)) >= a) return 0;
    current = static_cast<u32>(x);
    qel_loop_poll();
  }
  return 0;
}

u32 sound_alloc_wave_bank_spu_memory(u32 bank) {
  const SoundSequence& header = folded<SoundSequence>(bank);
  const u32 size = static_cast<u32>(header.size);
  const u32 fixed = static_cast<u32>(header.address);
  if (fixed != 0) return sound_alloc_spu_memory_at(size, fixed);
  u32 current = 0;
  for (u32 steps = 0; steps <= kLastEntry; steps++) {
    const s32 x = next_of(current);
    if (x < 0) return 0;
    const s64 top = x == 0 ? kSoundMemorySize : start_of(static_cast<u32>(x));
    const s64 bottom = end_of(current);
    if (top - bottom >= size) return take(current, static_cast<u32>(bottom), size);
    if (x == 0) return 0;
    current = static_cast<u32>(x);
    qel_loop_poll();
  }
  return 0;
}

// The permanent first block is never freed: the walk starts after it.
u32 sound_free_spu_memory(u32 address) {
  u32 previous = 0;
  for (u32 steps = 0; steps < kLastEntry; steps++) {
    const s32 x = next_of(previous);
    if (x <= 0) return 0;
    SpuMemBlock& block = entry(static_cast<u32>(x));
    if (block.address == address) {
      entry(previous).next = block.next;
      block.flags = 0;
      block.unk1 = 0;
      block.address = 0;
      block.next = 0;
      return address;
    }
    previous = static_cast<u32>(x);
    qel_loop_poll();
  }
  return 0;
}

}  // extern "C"
