// The movie stream's sector intake: gathers the sectors of each frame into consecutive ring
// slots and hands complete frames on; the first half-word of each slot is the hand-over.
#include "dispatch/dispatchers.h"
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "system/cd.h"

namespace {

using namespace cd;

// Takes one movie sector per call of StCdInterrupt, which CdRead2 installs as the ready callback.
// The 32-byte stream header goes into the slot at the write index and is checked there, then store
// puts the 2016 payload bytes into the matching payload area. A slot whose first half-word is not
// 0 is still in use and is not written. Sector count and current frame carry the state of an
// unfinished frame from call to call, and the last sector of a frame triggers the data callback.
constexpr u16 kStreamMagic = 0x0160;
constexpr u32 kHeaderSize = 32;
constexpr u32 kPayloadSize = 2016;
constexpr u32 kHeaderWords = 8;
constexpr u32 kPayloadWords = 504;
constexpr u32 kSectorHeaderWords = 3;
constexpr u16 kSlotWrap = 1;
constexpr u16 kSlotHolds = 3;

enum Event : u32 {
  kDecoderBusy = 1,
  kSeekFailed = 3,
  kSlotNotFree = 4,
  kNotOurs = 5,
  kFrameDropped = 6,
  kEndFrame = 7,
  kRingFull = 8,
  kRingFullNoWrap = 9,
  kStored = 10,
};

// Laid over the start of a slot header. The magic shares its half-word with the slot state, so it
// can be tested only until a state is written.
struct StreamHeader {
  u16 magic;
  u16 type;
  u16 sector;
  u16 sectors;
  u32 frame;
};

u32& st(u32 address) { return at<u32>(address); }
s16& sector_count() { return at<s16>(kStSectorCount); }
u16& slot_state(u32 header) { return folded<u16>(header); }
u32 slot_header(u32 index) { return st(kStRingHeaders) + index * kHeaderSize; }

void finish(Event event) { st(kStStatus) = event; }

void call_end_callback() {
  if (st(kStEndCallback)) qel_icall_void__aa9e61f5(st(kStEndCallback));
}

// Takes the drive's data event as the non-blocking ready wait does; false on an error event.
bool take_event(u32* result) {
  arm_deadline();
  if (qel_in_interrupt()) drain_interrupts();
  u32 event = 0;
  u32 source = 0;
  // A data end goes before a ready sector, and each is cleared as it is taken so it is seen once.
  // With neither waiting, the event is 0 and still counts as success.
  if (cd_byte(kDataEnd) != 0) {
    event = cd_byte(kDataEnd);
    cd_byte(kDataEnd) = 0;
    source = kDataEndResult;
  } else if (cd_byte(kReadyStatus) != 0) {
    event = cd_byte(kReadyStatus);
    cd_byte(kReadyStatus) = 0;
    source = kReadyResult;
  }
  if (source) libcd_copy_result(reinterpret_cast<u32>(result), source);
  return event != kStatusError;
}

// The first sector of a frame: the end frame, and room for the whole frame before the ring's
// end. Returns false when the sector is not to be stored.
bool start_frame(u32& header) {
  const StreamHeader& h = folded<StreamHeader>(header);
  const u32 frame = h.frame & 0xFFFF;
  st(kStCurrentFrame) = frame;
  if (st(kStEndFrame) != 0 && frame >= st(kStEndFrame)) {
    st_drop_frame();
    st(kStResync) = 1;
    call_end_callback();
    finish(kEndFrame);
    return false;
  }
  // One slot stays spare for the wrap mark. With 32 slots and index 27 the room is 4: a frame of 4
  // fills 27 to 30, while a frame of 5 has to start again at slot 0.
  const s32 room = static_cast<s32>(st(kStRingSlots)) - static_cast<s32>(st(kStWriteIndex)) - 1;
  if (room < static_cast<s32>(h.sectors)) {
    if (st(kStEndFrame) == 0) {
      slot_state(header) = kSlotWrap;
      st(kStResync) = 1;
      call_end_callback();
      finish(kRingFull);
      return false;
    }
    const u32 first = slot_header(0);
    // Slot 0 is still in use. The write index stays where it is, and this slot is freed for a
    // later sector.
    if (slot_state(first) != 0) {
      slot_state(header) = 0;
      finish(kRingFullNoWrap);
      return false;
    }
    slot_state(header) = kSlotWrap;
    st(kStWriteIndex) = 0;
    for (u32 i = 0; i < kHeaderSize; i += 4) folded<u32>(first + i) = folded<u32>(header + i);
    st(kStCurrentHeader) = first;
    // The caller goes on with the copy in slot 0, while h still refers to the old slot.
    header = first;
  }
  st(kStFrameFirstSlot) = st(kStWriteIndex);
  return true;
}

void store(const StreamHeader& h) {
  finish(kStored);
  sector_count() += 1;
  // Payloads lie behind the whole header table: with 32 slots, index 3 is at 3 * 2016 + 32 * 32 =
  // 7072 bytes from the ring's start.
  st(kStPayloadAddress) =
      st(kStRingHeaders) + st(kStWriteIndex) * kPayloadSize + st(kStRingSlots) * kHeaderSize;
  if (h.sector + 1 != h.sectors) {
    qel_cd_get_sector(st(kStPayloadAddress), kPayloadWords);
    return;
  }
  // Set before the copy, so StCdInterrupt turns further sectors away while the finished frame is
  // handed over.
  st(kStTransferBusy) = 1;
  qel_cd_get_sector(st(kStPayloadAddress), kPayloadWords);
  complete_transfer();
  sector_count() = 0;
  st(kStCurrentFrame) = 0;
  // A new channel takes effect only between frames, so one frame never mixes two.
  st(kStChannel) = st(kStNextChannel);
}

}  // namespace

extern "C" void StCdInterrupt() {
  if (st(kStTransferBusy) == 1) return;
  if (st(kStCheckMdec) != 0 && qel_mdec_out_busy() != 0) {
    st(kStMdecBusySeen) = 1;
    finish(kDecoderBusy);
    return;
  }
  u32 result[2] = {0, 0};
  if (!take_event(result)) return;
  if (result[0] & kSeekError) {
    finish(kSeekFailed);
    return;
  }
  u32 header = slot_header(st(kStWriteIndex));
  st(kStCurrentHeader) = header;
  if (slot_state(header) != 0) {
    finish(kSlotNotFree);
    return;
  }
  u32 position[kSectorHeaderWords] = {0, 0, 0};
  if (cd_int(kStreamHeaderless) != 1) {
    qel_cd_get_sector(reinterpret_cast<u32>(position), kSectorHeaderWords);
  }
  qel_cd_get_sector(header, kHeaderWords);
  // Must follow the header read, which fills these bytes too. The word is 0 when sectors come
  // without a position.
  folded<u32>(header + 28) = position[0];
  const StreamHeader& h = folded<StreamHeader>(header);
  if (st(kStResync) == 1 && st(kStStartFrame) != 0) {
    slot_state(header) = 0;
    if ((h.frame & 0xFFFF) != st(kStStartFrame)) return;
    st(kStResync) = 0;
  }
  // The channel is bits 10 to 14 of the type: 0x8401 gives 0x21 & 0x1F = 1.
  if (h.magic != kStreamMagic || ((h.type >> 10) & 0x1F) != st(kStChannel)) {
    finish(kNotOurs);
    slot_state(header) = 0;
    return;
  }
  // A current frame of 0 means that none is open, so a new frame number is accepted then, but its
  // sector must still be number 0.
  const bool continues = h.sector == sector_count() &&
                         (st(kStCurrentFrame) == 0 || st(kStCurrentFrame) == (h.frame & 0xFFFF));
  if (!continues) {
    st_drop_frame();
    finish(kFrameDropped);
    return;
  }
  if (sector_count() == 0 && !start_frame(header)) return;
  store(folded<StreamHeader>(header));
  // Marked only once the payload is in. Within callback the data callback is deferred, so it finds
  // this mark and the new index in place.
  slot_state(st(kStCurrentHeader)) = kSlotHolds;
  st(kStWriteIndex) += 1;
}
