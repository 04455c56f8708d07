// The transfer queue: every upload into sound memory waits in one ring of eight entries and
// starts when the one before it has completed; the completion interrupt runs the entry's own
// routine and starts the next. Also the sound processor's interrupt handler.
#include "dispatch/dispatchers.h"
#include "dispatch/routines.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/sdk.h"
#include "system/system.h"

namespace {

using namespace sound;
using namespace sound_driver;

constexpr u16 kUpload = 1;
constexpr u32 kIndexMask = kTransferRingEntries - 1;
constexpr u32 kMostWaiting = 5;  // more than this many waiting is full
constexpr u32 kTargetMask = 0x7FFF8;
constexpr u32 kLowestTarget = 0x1010;
constexpr u32 kHighestTarget = 0x7FFF8;
constexpr u32 kLongestTransfer = 0x7EFF0;
constexpr u32 kBlock = 64;
constexpr u16 kTransferBits = 0x30;
constexpr u16 kDmaWrite = 0x20;
constexpr u32 kWrite = 0;
constexpr u32 kTransferEventClass = 0xF0000009;

u16& flags() { return at<u16>(kFlags); }
u16& write_index() { return at<u16>(kTransferRingWriteIndex); }
u16& read_index() { return at<u16>(kTransferRingReadIndex); }
u16 after(u16 index) { return static_cast<u16>((index + 1) & kIndexMask); }

// The index is masked, so a stray value in a loaded state still names one of the eight.
SoundTransfer& entry(u32 index) {
  return folded<SoundTransfer>(at<u32>(kTransferRing) +
                               sizeof(SoundTransfer) * (index & kIndexMask));
}

u16& reg(u32 offset) { return folded<u16>(at<u32>(kWindowPointer) + offset); }
u16 transfer_bits() { return reg(kControl) & kTransferBits; }
// Kept below the word's width, whatever a loaded state holds.
u32 shift() { return at<u32>(kAddressShift) & 31; }

// The library's start unit for a sound address it accepts as a target; others keep the start.
void set_transfer_start(u32 target) {
  if (target < kLowestTarget || target > kHighestTarget) return;
  u32 address = target;
  if (at<u32>(kAlignmentMode) != 0) {
    const u32 mask = at<u32>(kAddressUnitMask);
    address = (address + mask) & ~mask;
  }
  at<u16>(kTransferStart) = static_cast<u16>(address >> shift());
}

// The library's DMA write: the start goes to the transfer address register, and the device
// takes the data once it reports write mode in the control register.
void start_upload(const SoundTransfer& transfer) {
  const u16 start = static_cast<u16>(at<u16>(kTransferStart) & (0xFFFFFFFFu >> shift()));
  at<u16>(kTransferStart) = start;
  reg(kTransferAddress) = start;
  at<u32>(kTransferDirection) = kWrite;
  qel_spu_sync();
  if (reg(kTransferAddress) == start) reg(kControl) = (reg(kControl) & ~kTransferBits) | kDmaWrite;
  qel_spu_sync();
  if (transfer_bits() != kDmaWrite) return;
  at<u32>(kTransferSource) = transfer.source;
  const u32 count = transfer.count < kLongestTransfer ? transfer.count : kLongestTransfer;
  const u32 blocks = (count + kBlock - 1) / kBlock;
  at<u32>(kTransferBlocks) = blocks;
  qel_spu_transfer(static_cast<u32>(start) * 8, transfer.source, blocks * kBlock, kWrite);
}

}  // namespace

extern "C" {

// A producer inside the completion or the interrupt hook neither waits (no completion could
// come while it runs) nor takes the critical section (interrupt delivery is already held).
void sound_queue_transfer(u32 target, u32 source, u32 count, u32 completion) {
  const bool main_line = (flags() & kInHandler) == 0;
  if (main_line) {
    while (sound_is_transfer_ring_full()) qel_loop_poll();
    EnterCriticalSection();
  }
  const u16 index = after(write_index());
  write_index() = index;
  entry(index) = {kUpload, 0, source, target & kTargetMask, count, completion};
  if ((flags() & kTransferBusy) == 0) sound_start_next_transfer();
  if (main_line) ExitCriticalSection();
}

void sound_start_next_transfer() {
  const u16 index = after(read_index());
  read_index() = index;
  flags() |= kTransferBusy;
  const u32 previous = SpuSetTransferCallback(kCompleteTransfer);
  at<u32>(kTransferFlag) = 0;
  at<u32>(kTransferWord) = 0;
  const SoundTransfer& transfer = entry(index);
  set_transfer_start(transfer.target);
  start_upload(transfer);
  if (previous != kCompleteTransfer) sound_report_error(kErrorForeignTransferCallback);
}

// Runs with the busy bit still set, so whatever the routine queues waits for the start below.
void sound_complete_transfer() {
  const u32 completion = entry(read_index()).completion;
  flags() |= kInHandler;
  if (completion != 0) qel_icall_void__aa9e61f5(completion);
  flags() &= static_cast<u16>(~kTransferBusy);
  if (read_index() == write_index()) {
    flags() &= static_cast<u16>(~(kTransferBusy | kInHandler));
    return;
  }
  sound_start_next_transfer();
  flags() &= static_cast<u16>(~kInHandler);
}

// Each poll may hand the frame to the host, whose completion interrupt ends the wait.
u32 sound_sync_transfer(u32 mode) {
  if ((mode & kSyncWait) == 0) {
    if ((flags() & kTransferBusy) == 0) return 0;
    return entry(read_index()).kind;
  }
  while ((flags() & kTransferBusy) != 0) qel_loop_poll();
  return 0;
}

u32 sound_is_transfer_ring_full() {
  const u32 waiting = static_cast<u32>(write_index() - read_index()) & kIndexMask;
  return waiting > kMostWaiting ? 1 : 0;
}

void sound_transfer_wave_bank_part(u32 source, u32 limit) {
  s32& left = at<s32>(kWaveBankStreamBytesLeft);
  if (left == 0) return;
  const s32 n = left < static_cast<s32>(limit) ? left : static_cast<s32>(limit);
  s32& target = at<s32>(kWaveBankStreamAddress);
  sound_queue_transfer(static_cast<u32>(target), source, static_cast<u32>(n), 0);
  target += n;
  left -= n;
}

void sound_dispatch_spu_irq() {
  flags() |= kInHandler;
  at<s32>(kUnreadSpuIrqCount) += 1;
  if (const u32 hook = at<u32>(kSpuIrqHook)) qel_icall_void__aa9e61f5(hook);
  flags() &= static_cast<u16>(~kInHandler);
}

// Without a library callback the transfer's end reaches the library's transfer event.
void qel_spu_transfer_done() {
  if (at<u32>(kTransferDirection) == kWrite) qel_spu_sync();
  reg(kControl) &= static_cast<u16>(~kTransferBits);
  if (const u32 callback = at<u32>(kTransferCallback)) {
    qel_icall_void__aa9e61f5(callback);
    return;
  }
  qel_deliver_class_events(kTransferEventClass);
}

}  // extern "C"
