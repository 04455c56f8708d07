// The sound start-up at boot: the sound library brings the sound processor into a known state,
// then the game's sound driver starts its tick, volumes, effect sequence and reverb, and the
// host's sound mode is applied.
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/boot.h"
#include "system/global_addresses.h"
#include "system/sdk.h"
#include "system/system.h"

namespace {

using namespace sound;
using namespace sound_driver;

// Library cells beyond those of the other library calls.
constexpr u32 kOnFlag = game_globals::system_on_flag;
constexpr u32 kInitialBlock =
    game_globals::system_initial_block;  // 16 bytes written to sound memory
constexpr u32 kVoiceAttributes = game_globals::system_voice_attributes;  // u16[24]
constexpr u32 kReverbState0 = game_globals::system_reverb_state0;
constexpr u32 kReverbState1 = game_globals::system_reverb_state1;
constexpr u32 kReverbOn = game_globals::system_reverb_on;
constexpr u32 kReverbLocked = game_globals::system_reverb_locked;
constexpr u32 kReverbState2 = game_globals::system_reverb_state2;
constexpr u32 kReverbState3 = game_globals::system_reverb_state3;
constexpr u32 kLibraryWord = game_globals::system_library_word;
constexpr u32 kCommons = game_globals::system_commons;  // libspu_commons, u16[10]

constexpr u32 kPitch = 4;
constexpr u32 kStartAddress = 6;
constexpr u32 kVoiceStride = 16;
constexpr u16 kFirstUnit = 0x200;  // byte 0x1000 of sound memory
constexpr u16 kControlOn = 0xC000;
constexpr u16 kControlReverb = 0x80;
constexpr u32 kSoundChannel = 4;
constexpr u32 kSpuEventClass = 0xF0000009;

u16& reg(u32 offset) { return folded<u16>(at<u32>(kWindowPointer) + offset); }
// The pair is two neighbouring halfwords: left and right volumes, or the low and high halves of a
// 32-bit value.
void set_pair(u32 offset, u16 left, u16 right) {
  reg(offset) = left;
  reg(offset + 2) = right;
}
void syncs(u32 times) {
  for (u32 i = 0; i < times; i++) qel_spu_sync();
}

// Voice registers start at the window's base, 16 bytes a voice, so voice 23 begins at 0x170, just
// below the main volumes at 0x180. The start address is the unit where sound_start_library has
// just written its initial block, so that write has to come first.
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
  // Without this guard a second library start would open another event and replace the handle that
  // transfers wait on.
  if (at<u32>(kLibraryStarted) != 0) return;
  at<u32>(kLibraryStarted) = 1;
  qel_dma_callback(kSoundChannel) = globals::kSpuTransferCompletion;
  // The critical flag covers opening, storing and enabling the event. It ends at 0 whatever it was
  // before, so this must not be called from inside a critical section that has to continue.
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
  // Entry 0 of the work table belongs to type 0, so the type, the stored work start and the
  // register agree.
  const u32 work_start = at<u32>(kReverbWorkTable);
  at<u32>(kReverbWorkStartState) = work_start;
  reg(kReverbWorkStart) = static_cast<u16>(work_start);
  at<u32>(kAllocatorLimit) = 0;
  at<u32>(kAllocatorCount) = 0;
  // With no table, both allocator_conflicts and reverb_blocked report no conflict.
  at<u32>(kAllocatorTable) = 0;
  at<u32>(kReverbState1) = 0;
  at<u32>(kTransferFlag) = 0;
  at<u32>(kReverbState0) = 0;
  at<u32>(kReverbState3) = 0;
  at<u32>(kReverbState2) = 0;
  at<u32>(kLibraryWord) = 0;
}

SoundVolumes& volumes() { return at<SoundVolumes>(kVolumes); }
u32 mvol_pair() { return kVolumes + __builtin_offsetof(SpuCommonAttr, mvol); }

bool driver_started() { return (at<u16>(kFlags) & kStarted) != 0; }

// The owner table, the lists, the key masks and the random seed of a fresh driver.
void clear_driver_state() {
  for (u32 voice = 0; voice < kVoices; voice++) {
    at<u32>(kVoiceOwners + 4 * voice) = 0;
    qel_loop_poll();
  }
  at<s32>(kRandomState) = kRandomSeed;
  at<u32>(kPlayingSeqList) = 0;
  at<u32>(kEffectChannels) = 0;
  at<u32>(kEffectBankList) = 0;
  at<u32>(kWaveBankList) = 0;
  // Start-up clears the output-mode voice too, which has no address here yet.
  at<u32>(kPendingKeyOnMask) = 0;
  at<u32>(kPendingKeyOffMask) = 0;
  at<u32>(kFastKeyOffMask) = 0;
  volumes().attr.mvolmode.right = 0;
  volumes().attr.mvolx.left = 0;
  // 12 is 0x4 | 0x8, the two sweep-mode bits. It must not be 0, because SpuSetCommonAttr takes an
  // empty mask to mean every attribute.
  volumes().attr.mask = 12;
}

// The tick event is left disabled: the first pool call enables it.
void start_tick() {
  // The event, its counter and the sound callbacks are put in place as one step, so no interrupt
  // meets a half-installed set.
  EnterCriticalSection();
  at<u32>(kTickEvent) = OpenEvent(0xF2000002, 2, 0x1000, kRunTick);
  qel_rcnt_set(2, 17640, 0x1000);
  qel_rcnt_start(2);
  SpuSetTransferCallback(kCompleteTransfer);
  // sound_start_library has zeroed the stored callback. If the cell still held this routine,
  // SpuSetIRQCallback would return early and leave the interrupt slot unset.
  SpuSetIRQCallback(kDispatchSpuIrq);
  // The handler is installed but the sound interrupt stays off until a later SpuSetIRQ call with 1
  // or 3.
  SpuSetIRQ(0);
  at<u32>(kTickCount) = 0;
  at<s32>(kUnreadSpuIrqCount) = 0;
  ExitCriticalSection();
}

void start_volumes() {
  SoundVolumes& v = volumes();
  v.attr.cd.reverb = 0;
  v.attr.cd.mix = 1;
  // The mask is now 12 | 0x300 = 0x30C, so the call below changes only the CD reverb and mix bits
  // and leaves the volume registers alone.
  v.attr.mask |= 0x300;
  SpuSetCommonAttr();
  // The slide starts already settled: the value holds 0x3FFF in its upper half, equal to the
  // target, with no frames left to run.
  v.master_slide.target = 0x3FFF;
  v.master_slide.value.value = 0x3FFF0000;
  v.master_slide.frames = 0;
  v.master = 0x3FFF;
  sound_set_stereo_volume(0x3FFF, mvol_pair(), 0);
  // From here on, SpuSetCommonAttr writes both main volumes too, as long as these bits stay in the
  // mask.
  v.attr.mask |= 3;
  sound_set_cd_volume(0x7FFF, 0);
  if (at<u16>(kFlags) & 0x4000) sound_set_cd_mix_volume(128);
}

// The sequence that plays sound effects on 16 channels, or 0 when the pool has no room.
u32 start_effect_sequence() {
  at<s32>(kEffectChannelCount) = kEffectChannelsAtStart;
  const u32 sequence = sound_alloc_memory_low(sound_get_seq_size(kEffectChannelsAtStart));
  // On failure the 0 is stored as the effect sequence and the rest of the start-up still runs, so
  // users of kEffectChannels must allow for 0.
  if (sequence == 0) {
    sound_report_error(kErrorNoPoolMemory);
    return 0;
  }
  SoundSeq& seq = folded<SoundSeq>(sequence);
  seq.flags = 2;
  seq.unk12 = 0x7FFF;
  seq.unk16 = 0;
  seq.unk18 = 127;
  seq.channels = kEffectChannelsAtStart;
  sound_reset_seq_playback(sequence);
  for (u32 channel = 0; channel < kEffectChannelsAtStart; channel++) {
    // Channel records lie directly behind the sequence head. Each channel is tied to one voice:
    // channel 3 gets voice 3 + kFirstEffectVoice, while its voice_bit stays 3.
    SoundSeqChannel& record =
        folded<SoundSeqChannel>(sequence + kSeqHeadSize + kSeqChannelSize * channel);
    record.flags = 0;
    record.voice_bit = static_cast<u8>(channel);
    record.voice = static_cast<u8>(channel + kFirstEffectVoice);
    qel_loop_poll();
  }
  // Linked last, once the head and all channel records are filled in.
  sound_link_seq(sequence);
  return sequence;
}

// No reverb work area is reserved and no reverb set yet.
void start_effects_and_reverb_state() {
  at<u32>(kEffectChannels) = start_effect_sequence();
  at<s32>(kEffectVoiceCount) = kEffectVoicesAtStart;
  at<u32>(kReverbWorkAddress) = 0xFFFFFFFF;
  at<s32>(kReverbClearBuffer) = 0;
  // 255 lies outside the types 0 to 9 that SpuSetReverbModeType accepts, so it cannot be mistaken
  // for a real one.
  at<SoundReverb>(kReverbSettings).type = 255;
}

// An allocation in use at or above the work area, or reaching into it, keeps the reverb off.
bool reverb_blocked() {
  const u32 table = at<u32>(kAllocatorTable);
  const u32 work_start = at<u32>(kReverbWorkStartState) << at<u32>(kAddressShift);
  for (u32 entry = table; table != 0; entry += 8) {
    const u32 word = folded<u32>(entry);
    // Only the mark 01 in the top two bits ends this walk; an entry with both bits set is skipped
    // as free, whereas allocator_conflicts would stop there. The address is also cut to 28 bits
    // before the comparison.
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
  // The state cell and the control bit change together, so the cell tells whether reverb is on. A
  // locked reverb leaves both untouched.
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

  // The shift, unit and mask describe the same 8-byte unit (1 << 3 = 8, 8 - 1 = 7) and must change
  // together. The reverb calls turn units into bytes with this shift, so it has to be set before
  // them.
  at<u32>(kAlignmentMode) = 2;
  at<u32>(kAddressShift) = 3;
  at<u32>(kAddressUnit) = 8;
  at<u32>(kAddressUnitMask) = 7;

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
  // 0xFFCF clears the transfer-mode field 0x30. The field is set to 0x10 for two syncs and then
  // returned to 0, with the other control bits kept.
  reg(kControl) = (reg(kControl) & 0xFFCF) | 0x10;
  syncs(2);
  reg(kControl) = reg(kControl) & 0xFFCF;
  qel_spu_sync();

  reset_voices();
  // 0xFFFF and 0x00FF make 16 + 8 = 24 bits, one for each voice. The syncs keep this write and the
  // one to 0x18C apart, so the device takes them one after the other.
  set_pair(0x188, 0xFFFF, 0x00FF);
  syncs(4);
  set_pair(0x18C, 0xFFFF, 0x00FF);
  syncs(4);

  at<u32>(kOnFlag) = 1;
  // This replaces the whole register, so the reverb, interrupt and transfer-mode bits are all
  // clear afterwards.
  reg(kControl) = kControlOn;
  at<u32>(kTransferCallback) = 0;
  at<u32>(kIrqCallback) = 0;
  for (u32 v = 0; v < kVoices; v++) at<u16>(kVoiceAttributes + 2 * v) = kControlOn;
  open_transfer_event();
  reset_reverb_state();
}

void sound_start_driver() {
  // A second start reports an error and leaves the running driver as it is.
  if (driver_started()) {
    sound_report_error(kErrorAlreadyStarted);
    return;
  }
  at<u16>(kFlags) = kStartedFlags;
  // The pool and the sound memory map have to exist before the allocations below. The reserve at
  // its fixed address is taken before the effects and reverb are set up.
  sound_init_memory_pool();
  sound_init_spu_memory_map();
  at<u32>(kTransferRing) = sound_alloc_memory_low(kTransferRingSize);
  clear_driver_state();
  start_tick();
  sound_alloc_spu_memory_at(kReserveSize, kReserveAddress);
  sound_set_output_mode(1);
  start_volumes();
  start_effects_and_reverb_state();
  sound_set_reverb(4, 0, 0, 0);
  // The library start left the reverb bit clear, and SpuSetReverbModeType only restores a bit it
  // found set, so turning reverb on needs this step. It follows the reverb setup because the
  // conflict check reads the stored work start.
  switch_reverb_on();
  at<s16>(kUnreadLastError) = 0;
}

void sound_apply_host_mode() {
  const s32 mode = static_cast<s32>(qel_sound_mode());
  // A host mode of -1 keeps the driver's current output mode, and an equal one is not applied
  // again.
  if (mode == -1 || mode == sound_get_output_mode()) return;
  sound_set_output_mode(mode);
}

}  // extern "C"
