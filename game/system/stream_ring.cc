// The sector stream ring: a heap block of slots, each with a 2,048-byte buffer, that the CD
// library's callbacks fill sector by sector in file order while the game goes on. A full ring
// sends the drive back to the sector, so nothing is ever dropped.
#include "dispatch/routines.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/system.h"

namespace {

using namespace cd;

constexpr u32 kSectorWords = 512;
constexpr u32 kHeaderWords = 3;
constexpr u8 kDataReady = 1;

u16& sequence(u32 address) { return cd_half(address); }

// A stop request ends the read at this sector; slots already complete stay complete.
void stop_now() {
  CdReadyCallback(0);
  end_streamed_read();
}

void last_sector_stored() {
  CdReadyCallback(0);
  cd_int(kReadBytesLeft) = 0;
}

// The sector at the drive is not the one expected: its data goes to the scratch buffer.
void reject_sector() {
  cd_word(kStreamOutOfOrderCount) += 1;
  CdGetSector(kSectorBuffer, kSectorWords);
  read_error();
}

void store_in(u32 index) {
  StreamSlot& slot = stream_slot(index);
  slot.sequence = sequence(kStreamNextStoreSequence);
  slot.state = kSlotStored;
  sequence(kStreamNextStoreSequence) += 1;
  CdGetSector(cd_word(kReadDestination) + kRingBufferBytes * index, kSectorWords);
  cd_int(kReadBytesLeft) -= static_cast<s32>(kRingBufferBytes);
  cd_int(kNextSector) += 1;
}

}  // namespace

namespace cd {

// Probes from the read cursor on, at most once round the ring; false when every slot is busy.
bool take_free_slot(u32& index) {
  const s32 count = cd_int(kStreamSlotCount);
  for (s32 probe = 0; probe < count; probe++) {
    const u32 i = static_cast<u32>(cd_int(kReadCursor));
    cd_int(kReadCursor) = static_cast<s32>(i + 1) < count ? static_cast<s32>(i + 1) : 0;
    if (stream_slot(i).state == kSlotFree) {
      index = i;
      return true;
    }
    qel_loop_poll();
  }
  return false;
}

// The first of `count` slots from `slots` in the state with the sequence number; `count` when
// none is.
u32 find_slot(u32 slots, u32 count, u16 state, u16 wanted) {
  for (u32 i = 0; i < count; i++) {
    const StreamSlot& slot = folded<StreamSlot>(slots + kRingSlotSize * i);
    if (slot.state == state && slot.sequence == wanted) return i;
    qel_loop_poll();
  }
  return count;
}

}  // namespace cd

extern "C" {

u32 stream_create_ring(s32 count, s32 placement) {
  if (count <= 0) return 0;
  const u32 bytes = (kRingSlotSize + kRingBufferBytes) * static_cast<u32>(count) + kRingBuffers;
  const u32 ring = heap_alloc(bytes, placement);
  if (ring == 0) return 0;
  folded<s32>(ring) = count;
  stream_select_ring(ring);
  stream_reset_ring();
  return ring;
}

void stream_select_ring(u32 ring) { cd_word(kStreamCurrentRing) = ring; }

// The whole ring becomes one free run.
void stream_reset_ring() {
  const u32 ring = cd_word(kStreamCurrentRing);
  if (ring == 0) return;
  const s32 count = stream_ring_count(ring);
  for (s32 i = 0; i < count; i++) {
    stream_ring_slot(ring, static_cast<u32>(i)) = StreamSlot{0, 0, 0, 0};
    qel_loop_poll();
  }
  stream_ring_slot(ring, 0).length = static_cast<u16>(count);
}

void stream_store_sector(u8 intr) {
  if (intr != kDataReady) return read_error();
  if (cd_int(kStopRequested) > 0) return stop_now();
  if (cd_int(kReadBytesLeft) <= 0) return last_sector_stored();
  u32 index = 0;
  // A full ring is no error: the drive reads the sector again once a consumer frees a slot.
  if (!take_free_slot(index)) return retry_read();
  CdGetSector(kSectorHeader, kHeaderWords);
  if (CdPosToInt(kSectorHeader) != cd_int(kNextSector)) return reject_sector();
  store_in(index);
  // The data-transfer callback stays, so the last sector is still marked and ends the read.
  if (cd_int(kReadBytesLeft) <= 0) last_sector_stored();
}

void stream_mark_sector_complete() {
  const u32 count = static_cast<u32>(cd_int(kStreamSlotCount));
  const u32 i =
      find_slot(cd_word(kStreamSlots), count, kSlotStored, sequence(kStreamNextCompleteSequence));
  if (i >= count) return;
  stream_slot(i).state = kSlotComplete;
  sequence(kStreamNextCompleteSequence) += 1;
  if (cd_int(kReadBytesLeft) <= 0 && cd_int(kPendingReadCount) <= 1) end_streamed_read();
}

// One step: the run at `index` takes in the free run that follows it.
void stream_merge_free_slots(s32 index) {
  StreamSlot& slot = stream_slot(static_cast<u32>(index));
  const s32 next = index + slot.length;
  if (next >= cd_int(kStreamSlotCount)) return;
  const StreamSlot& following = stream_slot(static_cast<u32>(next));
  if (following.state != kSlotFree) return;
  slot.length = static_cast<u16>(slot.length + following.length);
}

void stream_release_chunk(u32 chunk) {
  const u32 ring = cd_word(kStreamCurrentRing);
  if (ring == 0 || chunk == 0) return;
  const u32 index = (chunk - stream_ring_buffers(ring)) / kRingBufferBytes;
  stream_ring_slot(ring, index).state = kSlotFree;
}

}  // extern "C"
