// The GPU command queue: each transfer or list becomes a worker call that runs at once when the
// transfer channel is idle, or later from the transfer-completion interrupt; and the drawing
// sync that waits for the queue and the GPU to go idle.
#include "dispatch/dispatchers.h"
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace gpu;

// Orders work for the GPU through a ring of worker calls. _addque2 runs a call directly or stores
// it, and _exeque takes stored calls out, both from ordinary code and as the transfer channel's
// completion callback. The workers _cwc, _dws, _drs and _clr send commands and may leave a
// transfer running, which holds back the next entry until it ends. Queue indices and slots are
// changed with interrupts masked, because the interrupt works on the same state.
constexpr u32 kGpuChannel = 2;
constexpr u32 kTransferBusy = 0x01000000;
constexpr u32 kReadyToSend = 0x08000000;
constexpr u32 kReadyForCommand = 0x04000000;
constexpr u32 kDmaOff = 0x04000000;
constexpr u32 kDmaToGpu = 0x04000002;
constexpr u32 kDmaFromGpu = 0x04000003;
constexpr u32 kClearCache = 0x01000000;
constexpr u32 kCopyToVram = 0xA0000000;
constexpr u32 kCopyFromVram = 0xC0000000;
constexpr u32 kListTransfer = 0x01000401;
constexpr u32 kBlockToGpu = 0x01000201;
constexpr u32 kBlockFromGpu = 0x01000200;
// Bit 23 of a link; the end mark 0xFFFFFF has it set.
constexpr u32 kListEnd = 0x800000;

u32& queue_write() { return at<u32>(kQueueWrite); }
u32& queue_read() { return at<u32>(kQueueRead); }
u32& sync_pending() { return at<u32>(kSyncPending); }
u32 drawsync_callback() { return at<u32>(kDrawSyncCallback); }
GpuQueueEntry& entry(u32 index) {
  return at<GpuQueueEntry>(kQueueEntries + kQueueEntrySize * index);
}

bool transfer_busy() { return (qel_gpu_dma_control() & kTransferBusy) != 0; }
bool queue_empty() { return queue_read() == queue_write(); }
// One slot stays free, since equal indices mean empty; the ring therefore holds kQueueLength - 1
// entries.
bool queue_full() { return (queue_write() + 1) % kQueueLength == queue_read(); }

u32 mask_interrupts() {
  const u32 saved = qel_intr_mask();
  qel_intr_mask() = 0;
  return saved;
}

// Data on the game program's own stack cannot be reached by the device's transfers.
bool on_stack(u32 address) {
  const u32 stack_pointer = reinterpret_cast<u32>(__builtin_frame_address(0));
  // The unsigned subtraction makes addresses further below the stack pointer wrap to huge values,
  // so one compare checks both ends of a window of about 1 MB.
  return address + 1 - stack_pointer <= 0xFFFFF;
}

u16 clamp(s16 value, s16 limit) {
  if (value < 0) return 0;
  return value > limit ? limit : value;
}

// Steps 1 and 2 shared by the upload and the download: the clamped rectangle's pixel count.
s32 clamp_transfer(RECT& rect) {
  // The clamped size is written back to the rectangle, which is the caller's own when the worker
  // was run without queuing.
  rect.w = clamp(rect.w, gpu_max_width());
  rect.h = clamp(rect.h, gpu_max_height());
  return rect.w * rect.h;
}

void send_rect_command(u32 command, const RECT& rect) {
  // The port must be ready and the transfer direction off before command words go in by hand; the
  // pixel data has to follow these three parameters directly.
  qel_gpu_wait_ready();
  qel_gpu_gp1(kDmaOff);
  qel_gpu_gp0(kClearCache);
  qel_gpu_gp0(command);
  qel_gpu_gp0(rect_first_word(rect));
  qel_gpu_gp0(rect_second_word(rect));
}

}  // namespace

extern "C" {

void _addque2(u32 worker, u32 argument, u32 size, u32 parameter) {
  // The wait happens with interrupts still as the caller had them, so completions can drain the
  // ring.
  while (queue_full()) {
    _exeque();
    if (queue_full()) qel_wait_step(kYieldDrawSync);
  }
  const u32 saved = mask_interrupts();
  sync_pending() = 1;
  // A drawing-sync callback forces the call into the queue even when the GPU is idle, because
  // _exeque is what calls it.
  const bool now =
      at<u8>(kQueueEnabled) == 0 || (queue_empty() && !transfer_busy() && drawsync_callback() == 0);
  if (now) {
    qel_gpu_wait_ready();
    qel_icall_i32_i32i32_e9f5178f(worker, argument, parameter);
    SetIntrMask(saved);
    return;
  }
  qel_dma_callback(kGpuChannel) = kExeque;
  GpuQueueEntry& slot = entry(queue_write());
  if (size != 0) {
    // Copies the argument into the slot and points the call at the copy, so the caller may reuse
    // its own. A rectangle's 8 bytes take two words, a drawing environment's packet 16.
    for (u32 i = 0; i < size / 4; i++) slot.data[i] = folded<u32>(argument + 4 * i);
    argument = reinterpret_cast<u32>(&slot.data[0]);
  }
  slot.argument = argument;
  slot.parameter = parameter;
  slot.function = worker;
  // The index moves once the slot is complete, which makes the entry visible to _exeque.
  queue_write() = (queue_write() + 1) % kQueueLength;
  SetIntrMask(saved);
  // If the channel went idle in the meantime, no completion interrupt would come to start this
  // entry.
  _exeque();
}

void _exeque() {
  if (transfer_busy()) return;
  const u32 saved = mask_interrupts();
  while (!queue_empty()) {
    // Checked before each entry, as the previous worker may have started a transfer; its
    // completion interrupt resumes the loop.
    if (transfer_busy()) {
      SetIntrMask(saved);
      return;
    }
    // One entry is left and nobody waits for the end, so the completion callback is removed before
    // that last worker runs.
    if ((queue_read() + 1) % kQueueLength == queue_write() && drawsync_callback() == 0) {
      qel_dma_callback(kGpuChannel) = 0;
    }
    qel_gpu_wait_ready();
    const GpuQueueEntry& slot = entry(queue_read());
    qel_icall_i32_i32i32_e9f5178f(slot.function, slot.argument, slot.parameter);
    // Advances after the worker returns, so the slot counts as used while its copied data is being
    // read.
    queue_read() = (queue_read() + 1) % kQueueLength;
  }
  if (!transfer_busy() && sync_pending() != 0 && drawsync_callback() != 0) {
    // Cleared before the call, so the callback runs once per batch and can queue new work that
    // sets it again. It runs with interrupts masked.
    sync_pending() = 0;
    qel_icall_void__aa9e61f5(drawsync_callback());
  }
  SetIntrMask(saved);
}

// First drains the ring, then waits for the last transfer and for the GPU to accept commands; an
// empty ring alone does not mean that drawing is done.
s32 _sync() {
  while (!queue_empty()) {
    _exeque();
    if (!queue_empty()) qel_wait_step(kYieldDrawSync);
  }
  while (transfer_busy() || (qel_gpu_status() & kReadyForCommand) == 0) {
    qel_wait_step(kYieldDrawSync);
  }
  return 0;
}

void DrawSyncCallback(u32 callback) { at<u32>(kDrawSyncCallback) = callback; }

u32 _cwc(u32 list) {
  qel_gpu_projections(kProjections, kVertexLinks, kWideViewSettings);
  // Packets on the stack are written word by word, following their links until one leaves the
  // stack; the rest goes by list transfer. A tag of 0x03FFFFFF sends three words and ends the
  // list.
  while (on_stack(list)) {
    const u32 tag = folded<u32>(list);
    qel_gpu_gp1(kDmaOff);
    for (u32 i = 1; i <= tag >> 24; i++) qel_gpu_gp0(folded<u32>(list + 4 * i));
    if (tag & kListEnd) return 0;
    list = 0x80000000 | (tag & 0x7FFFFF);
  }
  qel_gpu_gp1(kDmaToGpu);
  qel_gpu_dma(list, 0, kListTransfer);
  return 0;
}

u32 _dws(u32 rect_address, u32 data) {
  RECT& rect = folded<RECT>(rect_address);
  const s32 pixels = clamp_transfer(rect);
  u32 words = static_cast<u32>(pixels + 1) / 2;
  // Two pixels fit a word and a block is 16 words. For 100 pixels that is 50 words and 3 blocks,
  // leaving 2 words to write by hand and 48 to transfer.
  u32 blocks = static_cast<u32>(pixels + 1) >> 5;
  if (pixels <= 0) return -1;
  send_rect_command(kCopyToVram, rect);
  if (on_stack(data)) {
    blocks = 0;
  } else {
    words -= 16 * blocks;
  }
  // The odd words go first because the GPU takes pixels in order; the block transfer continues
  // right behind them.
  for (u32 i = 0; i < words; i++) qel_gpu_gp0(folded<u32>(data + 4 * i));
  if (blocks != 0) {
    qel_gpu_gp1(kDmaToGpu);
    qel_gpu_dma(data + 4 * words, blocks << 16 | 16, kBlockToGpu);
  }
  return 0;
}

u32 _drs(u32 rect_address, u32 data) {
  RECT& rect = folded<RECT>(rect_address);
  const s32 pixels = clamp_transfer(rect);
  u32 words = static_cast<u32>(pixels + 1) / 2;
  u32 blocks = static_cast<u32>(pixels + 1) >> 5;
  if (pixels <= 0) return -1;
  send_rect_command(kCopyFromVram, rect);
  while ((qel_gpu_status() & kReadyToSend) == 0) qel_wait_step(kYieldDrawSync);
  if (on_stack(data)) {
    blocks = 0;
  } else {
    words -= 16 * blocks;
  }
  for (u32 i = 0; i < words; i++) folded<u32>(data + 4 * i) = qel_gpu_read();
  if (blocks != 0) {
    qel_gpu_gp1(kDmaFromGpu);
    qel_gpu_dma(data + 4 * words, blocks << 16 | 16, kBlockFromGpu);
  }
  return 0;
}

u32 _clr(u32 rect_address, u32 colour) {
  RECT& rect = folded<RECT>(rect_address);
  // The limit is one less than for transfers, so with a limit of 1024 a full-width clear becomes
  // 1023 and takes the slower path below.
  rect.w = clamp(rect.w, static_cast<s16>(gpu_max_width() - 1));
  rect.h = clamp(rect.h, static_cast<s16>(gpu_max_height() - 1));
  // Keeps the drawing mode in effect now, and lets bit 31 of the colour set bit 10, drawing into
  // the displayed area.
  const u32 mode = 0xE1000000 | (qel_gpu_status() & 0x7FF) | ((colour >> 21) & 0x400);
  u32* packet = &at<u32>(kClearPacket);
  const u32 fill = colour & 0xFFFFFF;
  // The fast fill ignores drawing area and offset, so an aligned rectangle needs no state saved or
  // restored.
  if ((rect.x & 0x3F) == 0 && (rect.w & 0x3F) == 0) {
    packet[0] = 0x05FFFFFF;
    packet[1] = 0xE6000000;
    packet[2] = mode;
    packet[3] = 0x02000000 | fill;
    packet[4] = rect_first_word(rect);
    packet[5] = rect_second_word(rect);
    return _cwc(kClearPacket);
  }
  // A rectangle over the whole of video memory, then a tail that restores the drawing area
  // and offset in effect now.
  packet[0] = 0x08000000 | (kClearPacketTail & 0xFFFFFF);
  // Opens the area fully and zeroes the offset, so the rectangle's coordinates are plain video
  // memory positions.
  packet[1] = 0xE3000000;
  packet[2] = 0xE4FFFFFF;
  packet[3] = 0xE5000000;
  packet[4] = 0xE6000000;
  packet[5] = mode;
  packet[6] = 0x60000000 | fill;
  packet[7] = rect_first_word(rect);
  packet[8] = rect_second_word(rect);
  // Tag of the tail that packet[0] links to, so kClearPacketTail must lie 36 bytes after
  // kClearPacket.
  packet[9] = 0x03FFFFFF;
  for (u32 i = 0; i < 3; i++) {
    // Queries 3, 4 and 5 return the area's two corners and the offset, which become commands 0xE3,
    // 0xE4 and 0xE5. They must be read before the list is sent, since it overwrites them.
    qel_gpu_gp1(0x10000003 + i);
    packet[10 + i] = (0xE3000000 + (i << 24)) | (qel_gpu_read() & 0xFFFFFF);
  }
  return _cwc(kClearPacket);
}

}  // extern "C"
