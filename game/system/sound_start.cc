// The sound start-up at boot: the sound library brings the sound processor into a known state,
// then the game's sound driver starts its tick, volumes, effect sequence and reverb, and the
// host's sound mode is applied.
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/boot.h"
#include "system/sdk.h"
#include "system/system.h"

namespace {

using namespace sound;

// Library cells beyond those of the other library calls.
constexpr u32 kStarted = 0x80058E04;
constexpr u32 kTransferWord = 0x80058E28;
constexpr u32 kConstant2C = 0x80058E2C;
constexpr u32 kAddressUnit = 0x80058E34;
constexpr u32 kConstant38 = 0x80058E38;
constexpr u32 kOnFlag = 0x80058E3C;
constexpr u32 kInitialBlock = 0x80058E48;  // 16 bytes written to sound memory
constexpr u32 kAllocatorLimit = 0x80058E64;
constexpr u32 kAllocatorCount = 0x80058E68;
constexpr u32 kVoiceAttributes = 0x800589D0;  // u16[24]
constexpr u32 kReverbState0 = 0x800589A0;
constexpr u32 kReverbState1 = 0x800589A4;
constexpr u32 kReverbOn = 0x800589A8;
constexpr u32 kReverbLocked = 0x800589AC;
constexpr u32 kReverbState2 = 0x800589C8;
constexpr u32 kReverbState3 = 0x800589CC;
constexpr u32 kLibraryWord = 0x80058E00;
constexpr u32 kCommons = 0x8005A4C8;  // libspu_commons, u16[10]

constexpr u32 kPitch = 4;
constexpr u32 kStartAddress = 6;
constexpr u32 kVoiceStride = 16;
constexpr u32 kVoices = 24;
constexpr u16 kFirstUnit = 0x200;  // byte 0x1000 of sound memory
constexpr u16 kControlOn = 0xC000;
constexpr u16 kControlReverb = 0x80;
constexpr u32 kSoundChannel = 4;
constexpr u32 kSpuEventClass = 0xF0000009;

u16& reg(u32 offset) { return folded<u16>(at<u32>(kWindowPointer) + offset); }
void set_pair(u32 offset, u16 left, u16 right) {
  reg(offset) = left;
  reg(offset + 2) = right;
}
void syncs(u32 times) {
  for (u32 i = 0; i < times; i++) qel_spu_sync();
}

void reset_voices() {
  for (u32 v = 0; v < kVoices; v++) {
    const u32 base = kVoiceStride * v;
    set_pair(base, 0, 0);
    reg(base + kPitch) = 0x3FFF;
    reg(base + kStartAddress) = kFirstUnit;
    set_pair(base + 8, 0, 0);
  }
}

// The transfer-completion event, opened once per started library.
void open_transfer_event() {
  if (at<u32>(kStarted) != 0) return;
  at<u32>(kStarted) = 1;
  qel_dma_callback(kSoundChannel) = globals::kSpuTransferCompletion;
  qel_critical() = 1;
  const u32 handle = OpenEvent(kSpuEventClass, 0x20, 0x2000, 0);
  at<u32>(kTransferEvent) = handle;
  EnableEvent(handle);
  qel_critical() = 0;
}

void reset_reverb_state() {
  at<u32>(kReverbOn) = 0;
  at<u32>(kReverbLocked) = 0;
  at<u32>(kReverbType) = 0;
  at<s16>(kReverbDepthLeft) = 0;
  at<s16>(kReverbDepthRight) = 0;
  at<u32>(kReverbDelay) = 0;
  at<u32>(kReverbFeedback) = 0;
  const u32 work_start = at<u32>(kReverbWorkTable);
  at<u32>(kReverbWorkStartState) = work_start;
  reg(kReverbWorkStart) = static_cast<u16>(work_start);
  at<u32>(kAllocatorLimit) = 0;
  at<u32>(kAllocatorCount) = 0;
  at<u32>(kAllocatorTable) = 0;
  at<u32>(kReverbState1) = 0;
  at<u32>(kTransferFlag) = 0;
  at<u32>(kReverbState0) = 0;
  at<u32>(kReverbState3) = 0;
  at<u32>(kReverbState2) = 0;
  at<u32>(kLibraryWord) = 0;
}

// The driver's volumes: sound_volumes' attr, then the master slide and the CD volumes.
namespace volumes {
constexpr u32 kMask = 0;
constexpr u32 kMainVolume = 4;
constexpr u32 kMainModeRight = 10;
constexpr u32 kMainExtraLeft = 12;
constexpr u32 kCdReverb = 20;
constexpr u32 kCdMix = 24;
}  // namespace volumes

u32& attr_word(u32 offset) { return at<u32>(sound_driver::kVolumes + offset); }

bool driver_started() { return at<s16>(sound_driver::kFlags) < 0; }

void start_tick() {
  EnterCriticalSection();
  at<u32>(sound_driver::kTickEvent) = OpenEvent(0xF2000002, 2, 0x1000, sound_driver::kRunTick);
  qel_rcnt_set(2, 17640, 0x1000);
  qel_rcnt_start(2);
  SpuSetTransferCallback(sound_driver::kCompleteTransfer);
  SpuSetIRQCallback(sound_driver::kDispatchSpuIrq);
  SpuSetIRQ(0);
  ExitCriticalSection();
}

void start_volumes() {
  attr_word(volumes::kCdReverb) = 0;
  attr_word(volumes::kCdMix) = 1;
  attr_word(volumes::kMask) |= 0x300;
  SpuSetCommonAttr();
  sound_set_stereo_volume(0x3FFF, sound_driver::kVolumes + volumes::kMainVolume, 0);
  attr_word(volumes::kMask) |= 3;
  sound_set_cd_volume(0x7FFF, 0);
  if (at<u16>(sound_driver::kFlags) & 0x4000) sound_set_cd_mix_volume(128);
}

// The sequence that plays sound effects on 16 channels, or 0 when the pool has no room.
u32 start_effect_sequence() {
  const u32 sequence = sound_alloc_memory_low(sound_get_seq_size(16));
  if (sequence == 0) {
    sound_report_error(sound_driver::kErrorNoEffectSequence);
    return 0;
  }
  folded<u16>(sequence + 16) = 2;
  folded<u16>(sequence + 18) = 0x7FFF;
  folded<u16>(sequence + 22) = 0;
  folded<u16>(sequence + 24) = 127;
  folded<u8>(sequence + 20) = 16;
  sound_reset_seq_playback(sequence);
  for (u32 channel = 0; channel < 16; channel++) {
    const u32 record = sequence + 148 + 344 * channel;
    folded<u16>(record) = 0;
    folded<u8>(record + 6) = static_cast<u8>(channel);
    folded<u8>(record + 39) = static_cast<u8>(channel + 8);
    qel_loop_poll();
  }
  sound_link_seq(sequence);
  return sequence;
}

// An allocation in use at or above the work area, or reaching into it, keeps the reverb off.
bool reverb_blocked() {
  const u32 table = at<u32>(kAllocatorTable);
  const u32 work_start = at<u32>(kReverbWorkStartState) << at<u32>(kAddressShift);
  for (u32 entry = table; table != 0; entry += 8) {
    const u32 word = folded<u32>(entry);
    if ((word & 0xC0000000) == 0x40000000) return false;
    if (word & 0x80000000) continue;
    const u32 address = word & 0x0FFFFFFF;
    if (address >= work_start || address + folded<u32>(entry + 4) > work_start) return true;
  }
  return false;
}

void switch_reverb_on() {
  if (at<u32>(kReverbLocked) == 1) return;
  const bool blocked = reverb_blocked();
  at<u32>(kReverbOn) = blocked ? 0 : 1;
  reg(kControl) = blocked ? (reg(kControl) & ~kControlReverb) : (reg(kControl) | kControlReverb);
}

}  // namespace

extern "C" {

void sound_start_library() {
  at<u32>(kTransferFlag) = 0;
  at<u32>(kTransferWord) = 0;
  at<u16>(kTransferStart) = 0;
  set_pair(kMainVolumeLeft, 0, 0);
  reg(kControl) = 0;
  qel_spu_sync();
  set_pair(kMainVolumeLeft, 0, 0);
  qel_spu_sync();

  at<u32>(kConstant2C) = 2;
  at<u32>(kAddressShift) = 3;
  at<u32>(kAddressUnit) = 8;
  at<u32>(kConstant38) = 7;

  reg(0x1AC) = 4;
  set_pair(kReverbVolumeLeft, 0, 0);
  set_pair(0x18C, 0xFFFF, 0xFFFF);
  set_pair(0x198, 0, 0);
  for (u32 i = 0; i < 10; i++) at<u16>(kCommons + 2 * i) = 0;
  at<u16>(kTransferStart) = kFirstUnit;
  set_pair(0x190, 0, 0);
  set_pair(0x194, 0, 0);
  set_pair(kCdVolumeLeft, 0, 0);
  set_pair(kExtVolumeLeft, 0, 0);

  reg(kTransferAddress) = kFirstUnit;
  qel_spu_sync();
  qel_spu_write_io(kFirstUnit * 8, kInitialBlock, 16);
  reg(kControl) = (reg(kControl) & 0xFFCF) | 0x10;
  syncs(2);
  reg(kControl) = reg(kControl) & 0xFFCF;
  qel_spu_sync();

  reset_voices();
  set_pair(0x188, 0xFFFF, 0x00FF);
  syncs(4);
  set_pair(0x18C, 0xFFFF, 0x00FF);
  syncs(4);

  at<u32>(kOnFlag) = 1;
  reg(kControl) = kControlOn;
  at<u32>(kTransferCallback) = 0;
  at<u32>(kIrqCallback) = 0;
  for (u32 v = 0; v < kVoices; v++) at<u16>(kVoiceAttributes + 2 * v) = kControlOn;
  open_transfer_event();
  reset_reverb_state();
}

// Only the driver's globals with a known console address are written here; its pool, memory
// map, voice owners, lists and masks join when the driver's header places them.
void sound_start_driver() {
  if (driver_started()) {
    sound_report_error(sound_driver::kErrorAlreadyStarted);
    return;
  }
  at<s16>(sound_driver::kFlags) = sound_driver::kStartedFlags;
  at<u32>(kAllocatorCount) = 0;
  at<u32>(kAllocatorLimit) = 4;
  // The transfer ring's block; where the driver keeps it is the driver's own.
  sound_alloc_memory_low(160);
  at<u16>(sound_driver::kVolumes + volumes::kMainModeRight) = 0;
  at<u16>(sound_driver::kVolumes + volumes::kMainExtraLeft) = 0;
  attr_word(volumes::kMask) = 12;
  start_tick();
  sound_alloc_spu_memory_at(0x2000, 0x10000);
  sound_set_output_mode(1);
  start_volumes();
  start_effect_sequence();
  sound_set_reverb(4, 0, 0, 0);
  switch_reverb_on();
  at<s16>(sound_driver::kUnreadLastError) = 0;
}

void sound_apply_host_mode() {
  const s32 mode = static_cast<s32>(qel_sound_mode());
  if (mode == -1 || mode == sound_get_output_mode()) return;
  sound_set_output_mode(mode);
}

}  // extern "C"
