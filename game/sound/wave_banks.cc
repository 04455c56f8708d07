// Wave banks: a bank's samples go to sound memory by a queued upload, and the driver keeps its
// own copy of the header in its pool, listed in load order, so the file's memory can be reused
// once the upload has run.
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/system.h"

namespace {

using namespace sound_driver;

// Every listed copy is a pool block of at least a header, so a longer list is not ours.
constexpr u32 kMostListed = kPoolWindow / (sizeof(SoundMemoryBlock) + sizeof(SoundSequence));

SoundSequence& bank(u32 address) { return folded<SoundSequence>(address); }
u32& list_head() { return at<u32>(kWaveBankList); }

void hold_tick() { DisableEvent(at<u32>(kTickEvent)); }
void release_tick() { EnableEvent(at<u32>(kTickEvent)); }

// The link that points at `copy`: the list head or the `next` of the copy before it; 0 when
// the copy is not listed.
u32 link_to(u32 copy) {
  u32 link = kWaveBankList;
  for (u32 steps = 0; steps < kMostListed; steps++) {
    const u32 current = folded<u32>(link);
    if (current == 0) return 0;
    if (current == copy) return link;
    link = current + __builtin_offsetof(SoundSequence, next);
    qel_loop_poll();
  }
  return 0;
}

// The link at the list's end; a list too long to be ours ends where the walk stops.
u32 tail_link() {
  u32 link = kWaveBankList;
  for (u32 steps = 0; steps < kMostListed; steps++) {
    const u32 current = folded<u32>(link);
    if (current == 0) break;
    link = current + __builtin_offsetof(SoundSequence, next);
    qel_loop_poll();
  }
  return link;
}

// Never smaller than the head record, whose `address` and `next` the driver writes.
u32 copy_size(u32 header_size) {
  return header_size < sizeof(SoundSequence) ? sizeof(SoundSequence) : header_size;
}

}  // namespace

extern "C" {

// The upload reads the file when it runs: the caller keeps the file until the transfer sync.
u32 sound_load_wave_bank(u32 file) {
  const u32 address = sound_alloc_wave_bank_spu_memory(file);
  if (address == 0) {
    sound_report_error(kErrorNoSoundMemory);
    return 0;
  }
  const SoundSequence& header = bank(file);
  sound_queue_transfer(address, file + static_cast<u32>(header.offset),
                       static_cast<u32>(header.size), 0);
  const u32 header_size = static_cast<u32>(header.header_size);
  const u32 copy = sound_alloc_memory_high(copy_size(header_size));
  if (copy == 0) {
    sound_free_spu_memory(address);
    sound_report_error(kErrorNoPoolMemory);
    return 0;
  }
  sound_copy_memory(copy, file, header_size);
  bank(copy).address = static_cast<s32>(address);
  hold_tick();
  folded<u32>(tail_link()) = copy;
  bank(copy).next = 0;
  release_tick();
  return copy;
}

u32 sound_find_wave_bank(s32 id) {
  u32 current = list_head();
  for (u32 steps = 0; current != 0 && steps < kMostListed; steps++) {
    if (static_cast<s32>(bank(current).key) == id) return current;
    current = bank(current).next;
    qel_loop_poll();
  }
  return 0;
}

// Channels still playing from the bank keep its address: callers stop them first.
void sound_release_wave_bank(u32 copy) {
  const u32 link = copy != 0 ? link_to(copy) : 0;
  if (link == 0) {
    sound_report_error(kErrorWaveBankNotListed);
    return;
  }
  hold_tick();
  folded<u32>(link) = bank(copy).next;
  release_tick();
  const u32 address = static_cast<u32>(bank(copy).address);
  if (sound_free_spu_memory(address) != address) sound_report_error(kErrorWaveBankNotMapped);
  sound_free_memory(copy);
}

}  // extern "C"
