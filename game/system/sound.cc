// The sound library calls: register values go into the window the sound device takes in at
// each `spu_sync`; sample data moves with `spu_transfer`.
#include "sound/sound.h"

#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/sdk.h"
#include "system/system.h"

namespace {

using namespace sound;

// The two bits of 0x30 form one field. A read sets both, so OR-ing in kControlRead is enough,
// while a write has to clear the field first, or a leftover 0x10 would turn 0x20 into 0x30.
constexpr u16 kControlCdMix = 0x1;
constexpr u16 kControlExtMix = 0x2;
constexpr u16 kControlCdReverb = 0x4;
constexpr u16 kControlExtReverb = 0x8;
constexpr u16 kControlTransferMode = 0x30;
constexpr u16 kControlWrite = 0x20;
constexpr u16 kControlRead = 0x30;
constexpr u16 kControlIrq = 0x40;
constexpr u16 kControlReverb = 0x80;
constexpr u16 kControlNoise = 0x3F00;
constexpr u32 kSoundInterrupt = 9;
constexpr u32 kClearChunk = 1024;
constexpr u32 kBlock = 64;

u16& reg(u32 offset) { return folded<u16>(at<u32>(kWindowPointer) + offset); }
u16& control() { return reg(kControl); }
void set_control_bit(u16 bit, bool on) { control() = on ? (control() | bit) : (control() & ~bit); }

// A main volume: a sweep when its mode is 1 to 7 and selected, else the fixed value.
u16 main_volume(s16 value, s16 mode, u32 mask, u32 mode_bit) {
  // A mask of 0 selects everything. The fixed form drops the top bit, which a sweep has set: mode
  // 0 with value 200 gives 0x00C8, mode 1 with 200 gives 0x8000 | 127 = 0x807F. In a sweep, a
  // value of 0 or less adds nothing.
  if (mode < 1 || mode > 7 || (mask != 0 && (mask & mode_bit) == 0)) return value & 0x7FFF;
  u32 sweep = 0x7000 + static_cast<u32>(mode) * 0x1000;
  if (value >= 127) {
    sweep |= 127;
  } else if (value > 0) {
    sweep |= static_cast<u32>(value);
  }
  return static_cast<u16>(sweep);
}

u32 preset(u32 type) { return kReverbPresets + kReverbPresetSize * type; }
// An entry is a 4-byte mask and 32 halfwords (4 + 2 * 32 = 68), so i must stay below 32.
u16 preset_value(u32 type, u32 i) { return at<u16>(preset(type) + 4 + 2 * i); }
void set_reverb_register(u32 i, u32 value) {
  reg(kReverbRegisters + 2 * i) = static_cast<u16>(value);
}
u32 shift() { return at<u32>(kAddressShift); }

// True when an allocated block of sound memory lies in or reaches into the work area.
bool allocator_conflicts(u32 work_start) {
  const u32 table = at<u32>(kAllocatorTable);
  if (table == 0) return false;
  for (u32 entry = table;; entry += 8) {
    const u32 address = folded<u32>(entry);
    // The table has no count, so the walk relies on this mark to stop. Past both tests the top two
    // bits are clear and the word compares as a byte address. With a work area at 0x70000, a block
    // at 0x6F000 of 0x1000 bytes ends just short of it and passes; one of 0x1010 bytes conflicts.
    if (address & 0x40000000) return false;  // end of the table
    if (address & 0x80000000) continue;      // free
    if (address >= work_start || address + folded<u32>(entry + 4) > work_start) return true;
  }
}

// The handle polled here is stored by open_transfer_event, so the library must be started before
// anything waits.
void wait_for_transfer_event() {
  while (!TestEvent(at<u32>(kTransferEvent))) qel_wait_step(kYieldPoll);
}

// Zeros [start, end) of sound memory (8-byte units) in chunks of at most 1 KiB.
void clear_work_area(u32 start, u32 end) {
  // The callback and a transfer flag of 1 are set aside while the chunks run and put back at the
  // end, so the caller's settings survive the clearing.
  const u32 callback = at<u32>(kTransferCallback);
  if (callback) at<u32>(kTransferCallback) = 0;
  const bool flagged = at<u32>(kTransferFlag) == 1;
  if (flagged) at<u32>(kTransferFlag) = 0;
  const u32 first = start << shift();
  const u32 last = end << shift();
  for (u32 chunk = first; chunk < last; chunk += kClearChunk) {
    // Units 0xFFF0 to 0x10000 with a shift of 3 are bytes 0x7FF80 to 0x80000: one chunk of 128
    // bytes, 2 blocks.
    const u32 bytes = last - chunk < kClearChunk ? last - chunk : kClearChunk;
    const u32 blocks = (bytes + kBlock - 1) / kBlock;
    const u32 units = chunk >> shift();
    reg(kTransferAddress) = static_cast<u16>(units);
    at<u32>(kTransferDirection) = 0;
    qel_spu_sync();
    control() = (control() & ~kControlTransferMode) | kControlWrite;
    qel_spu_sync();
    at<u32>(kTransferSource) = kZeros;
    at<u32>(kTransferBlocks) = blocks;
    qel_spu_transfer(chunk, kZeros, blocks * kBlock, 0);
    // The next chunk reuses the address register and the transfer cells, so this one has to finish
    // first.
    wait_for_transfer_event();
  }
  if (callback) at<u32>(kTransferCallback) = callback;
  if (flagged) at<u32>(kTransferFlag) = 1;
}

bool delay_type() {
  const u32 type = at<u32>(kReverbType);
  return type == 7 || type == 8;
}

}  // namespace

extern "C" {

void SpuSetCommonAttr() {
  // The driver's volumes record opens with the library's attributes.
  const SpuCommonAttr& attr = at<SpuCommonAttr>(sound_driver::kVolumes);
  const u32 mask = attr.mask;
  auto chosen = [mask](u32 bit) { return mask == 0 || (mask & bit) != 0; };
  // Bits 0x4 and 0x8 only let the sweep modes count; a mask holding just those two writes no
  // register at all.
  if (chosen(0x1))
    reg(kMainVolumeLeft) = main_volume(attr.mvol.left, attr.mvolmode.left, mask, 0x4);
  if (chosen(0x2)) {
    reg(kMainVolumeRight) = main_volume(attr.mvol.right, attr.mvolmode.right, mask, 0x8);
  }
  if (chosen(0x40)) reg(kCdVolumeLeft) = attr.cd.volume.left;
  if (chosen(0x80)) reg(kCdVolumeRight) = attr.cd.volume.right;
  if (chosen(0x400)) reg(kExtVolumeLeft) = attr.ext.volume.left;
  if (chosen(0x800)) reg(kExtVolumeRight) = attr.ext.volume.right;
  if (chosen(0x100)) set_control_bit(kControlCdReverb, attr.cd.reverb != 0);
  if (chosen(0x200)) set_control_bit(kControlCdMix, attr.cd.mix != 0);
  if (chosen(0x1000)) set_control_bit(kControlExtReverb, attr.ext.reverb != 0);
  if (chosen(0x2000)) set_control_bit(kControlExtMix, attr.ext.mix != 0);
}

void SpuSetIRQ(s32 mode) {
  switch (mode) {
    case 0:
    case 1:
      set_control_bit(kControlIrq, mode == 1);
      qel_spu_sync();
      break;
    // The cleared bit gets a sync of its own so that the device sees it fall before it rises
    // again. Modes other than 0, 1 and 3 change nothing.
    case 3:
      set_control_bit(kControlIrq, false);
      qel_spu_sync();
      if ((control() & kControlIrq) == 0) {
        set_control_bit(kControlIrq, true);
        qel_spu_sync();
      }
      break;
    default:
      break;
  }
}

void SpuSetIRQCallback(u32 routine) {
  if (routine == at<u32>(kIrqCallback)) return;
  at<u32>(kIrqCallback) = routine;
  qel_intr_callback(kSoundInterrupt) = routine;
}

// The previous routine is returned so that a caller can put it back later.
u32 SpuSetTransferCallback(u32 routine) {
  const u32 previous = at<u32>(kTransferCallback);
  at<u32>(kTransferCallback) = routine;
  return previous;
}

void SpuSetNoiseClock(s32 clock) {
  // Clamped to 0..63 to fit bits 8 to 13: 5 becomes 0x0500, and 70 becomes 63, or 0x3F00.
  const u32 value = clock < 1 ? 0 : clock > 62 ? 63 : static_cast<u32>(clock);
  control() = static_cast<u16>((control() & ~kControlNoise) | (value << 8));
}

void SpuSetReverbModeType(u32 argument) {
  // Bit 0x100 asks for the work area to be cleared and is not part of the type: 0x104 is type 4
  // with clearing. Other high bits stay in and fail the range test.
  const u32 type = argument & ~0x100u;
  if (type > 9) return;
  const u32 work_start = at<u32>(kReverbWorkTable + 4 * type);
  // Both refusals come before any store, so the former type stays fully in effect.
  if (allocator_conflicts(work_start << shift())) return;

  at<u32>(kReverbType) = type;
  at<u32>(kReverbWorkStartState) = work_start;
  at<u32>(kReverbFeedback) = type == 7 ? 127 : 0;
  at<u32>(kReverbDelay) = type == 7 || type == 8 ? 127 : 0;

  const bool was_on = (control() & kControlReverb) != 0;
  // Reverb is held off while its registers and work area change, and is turned on again only if it
  // was on. The depth is left at 0, so callers set it again afterwards.
  if (was_on) {
    set_control_bit(kControlReverb, false);
    qel_spu_sync();
  }
  reg(kReverbVolumeLeft) = 0;
  reg(kReverbVolumeRight) = 0;
  at<s16>(kReverbDepthLeft) = 0;
  at<s16>(kReverbDepthRight) = 0;
  // The preset's own mask is ignored: all 32 registers are written.
  for (u32 i = 0; i < 32; i++) set_reverb_register(i, preset_value(type, i));

  if (argument & 0x100) {
    const u32 start = type == 0 ? kSoundMemoryUnits - 16 : work_start;
    clear_work_area(start, kSoundMemoryUnits);
  }
  reg(kReverbWorkStart) = static_cast<u16>(work_start);
  if (was_on) {
    qel_spu_sync();
    set_control_bit(kControlReverb, true);
  }
}

void SpuSetReverbModeDepth(s16 left, s16 right) {
  reg(kReverbVolumeLeft) = static_cast<u16>(left);
  reg(kReverbVolumeRight) = static_cast<u16>(right);
  at<s16>(kReverbDepthLeft) = left;
  at<s16>(kReverbDepthRight) = right;
}

void SpuSetReverbModeDelayTime(s32 delay) {
  if (!delay_type()) return;
  const u32 type = at<u32>(kReverbType);
  at<s32>(kReverbDelay) = delay;
  const s32 dt = delay * 0x1000 / 127;
  // Offsets come from the preset table, not from the live registers, so repeated calls do not add
  // up. A delay of 127 gives dt = 0x1000; 64 gives 2064, and 4128 for register 10 before its
  // offset.
  auto p = [type](u32 i) { return static_cast<s32>(preset_value(type, i)); };
  set_reverb_register(10, static_cast<u32>(delay * 0x2000 / 127 - p(0)));
  set_reverb_register(11, static_cast<u32>(dt - p(1)));
  set_reverb_register(12, static_cast<u32>(dt + p(13)));
  set_reverb_register(16, static_cast<u32>(dt + p(17)));
  set_reverb_register(26, static_cast<u32>(dt + p(28)));
  set_reverb_register(27, static_cast<u32>(dt + p(29)));
}

void SpuSetReverbModeFeedback(s32 feedback) {
  if (!delay_type()) return;
  at<s32>(kReverbFeedback) = feedback;
  // A feedback of 64 gives 64 * 0x8100 / 127 = 16642; the register keeps the low 16 bits.
  set_reverb_register(7, static_cast<u32>(feedback * 0x8100 / 127));
}

u32 SpuReadDecodedData(u32 address, s32 which) {
  u32 sound_address = 0;
  u32 ram_address = address;
  u32 bytes = 4096;
  // 5 reads the first 2048 bytes and 6 the second; other values read all 4096. The second half
  // also lands 2048 bytes into the buffer, so the layout matches that of a full read.
  if (which == 5 || which == 6) {
    bytes = 2048;
    if (which == 6) {
      sound_address = 2048;
      ram_address = address + 2048;
    }
  }
  reg(kTransferAddress) = static_cast<u16>(sound_address / 8);
  qel_spu_sync();
  control() |= kControlRead;
  qel_spu_sync();
  at<u32>(kTransferDirection) = 1;
  qel_spu_transfer(sound_address, ram_address, bytes, 1);
  qel_spu_sync();
  return (reg(kStatus) >> 11) & 1;
}

}  // extern "C"
