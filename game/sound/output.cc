// The driver's global output: the output mode (mono, stereo, two wide modes), the reverb with
// its work area at the top of sound memory, cleared by a chain of queued uploads of zeroes
// before the new type is heard, and the CD audio's volume, its slide and its mix.
#include "dispatch/routines.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/sdk.h"

namespace {

using namespace sound_driver;

constexpr u16 kWideBits = kWideRight | kWideLeft;
constexpr u32 kChannelUpdates = 0x0100;  // a running channel's volume and pan recomputed
constexpr u32 kCdVolumeMask = 0x00C0;
constexpr u32 kNoWorkArea = 0xFFFFFFFF;
constexpr s32 kKeepType = -1;
constexpr s32 kIgnore = -2;
constexpr s32 kTypes = 10;
constexpr s32 kClearBufferSize = 2112;
constexpr s32 kClearPart = 2048;
constexpr u32 kMostListed = 0x200000 / kSeqHeadSize;

u16& flags() { return at<u16>(kFlags); }
SoundVolumes& volumes() { return at<SoundVolumes>(kVolumes); }
SoundReverb& settings() { return at<SoundReverb>(kReverbSettings); }
SpuVolume& depth() { return at<SpuVolume>(kReverbDepth); }
s32& clear_buffer() { return at<s32>(kReverbClearBuffer); }
s32& clear_address() { return at<s32>(kReverbClearAddress); }
s32& clear_bytes_left() { return at<s32>(kReverbClearBytesLeft); }

void request_all_channel_updates() {
  u32 seq = at<u32>(kPlayingSeqList);
  for (u32 steps = 0; seq != 0 && steps < kMostListed; steps++) {
    sound_request_seq_channel_updates(kChannelUpdates, seq);
    seq = folded<SoundSeq>(seq).next;
    qel_loop_poll();
  }
}

void store(s32 type, s32 d, s32 delay, s32 feedback) {
  settings().type = static_cast<u8>(type);
  volumes().unk2C = static_cast<s16>(d);
  settings().delay = static_cast<u8>(delay);
  settings().feedback = static_cast<u8>(feedback);
  sound_apply_volumes();
}

void apply_depth() { SpuSetReverbModeDepth(depth().left, depth().right); }

// The work area is clear (or its clearing was given up): the reverb is heard as set.
void settle() {
  apply_depth();
  SpuSetReverbModeDelayTime(settings().delay);
  SpuSetReverbModeFeedback(settings().feedback);
  flags() &= static_cast<u16>(~kReverbClearing);
}

// Reserves the type's work area; its address, or 0 when it cannot be placed.
u32 reserve_work_area(s32 type) {
  const u32 previous = at<u32>(kReverbWorkAddress);
  if (previous != kNoWorkArea) sound_free_spu_memory(previous);
  const u32 size = at<u32>(kReverbWorkAreaSizes + 4 * static_cast<u32>(type));
  const u32 address = sound_alloc_spu_memory_at(size, kSoundMemorySize - size);
  at<u32>(kReverbWorkAddress) = address;
  return address;
}

// Silent while its area clears; without a buffer the clearing is skipped.
void start_type(s32 type, s32 d, s32 delay, s32 feedback, u32 address) {
  store(type, d, delay, feedback);
  SpuSetReverbModeDepth(0, 0);
  SpuSetReverbModeType(static_cast<u32>(type));
  const u32 size = at<u32>(kReverbWorkAreaSizes + 4 * static_cast<u32>(type));
  clear_address() = static_cast<s32>(address);
  clear_bytes_left() = static_cast<s32>(size);
  if (clear_buffer() == 0) {
    clear_buffer() = static_cast<s32>(sound_alloc_memory_low(kClearBufferSize));
    if (clear_buffer() == 0) {
      sound_report_error(kErrorNoPoolMemory);
      clear_bytes_left() = 0;
      settle();
      return;
    }
  }
  flags() |= kReverbClearing;
  sound_clear_reverb_work_part();
}

}  // namespace

extern "C" {

s32 sound_get_output_mode() {
  const u16 f = flags();
  if ((f & kOutputModeBits) == 0) return 0;
  return (f & kWideBits) != 0 ? 2 : 1;
}

void sound_set_output_mode(s32 mode) {
  u16 f = static_cast<u16>(flags() & ~kOutputModeBits);
  if (mode >= 1 && mode <= 3) f |= static_cast<u16>(kStereo | (mode - 1) * kWideRight);
  flags() = f;
  sound_apply_volumes();
  apply_depth();
  request_all_channel_updates();
  if (flags() & kCdMixFollowsMode) sound_set_cd_mix_volume(volumes().cd_request);
}

// Types from data above 9 or below -2 would index past the size table: they change nothing.
void sound_set_reverb(s32 type, s32 d, s32 delay, s32 feedback) {
  if (type == kIgnore) return;
  if (type == kKeepType) type = settings().type;
  if (type < 0 || type >= kTypes) return;
  if (type == 0) d = delay = feedback = 0;
  if (type != 0 && static_cast<u32>(type) == at<u32>(sound::kReverbType)) {
    store(type, d, delay, feedback);
    apply_depth();
    SpuSetReverbModeDelayTime(delay);
    SpuSetReverbModeFeedback(feedback);
    return;
  }
  const u32 address = reserve_work_area(type);
  if (address == 0) {
    // The area asked for may hold other data: the reverb goes off and nothing is cleared.
    sound_report_error(kErrorNoReverbWorkArea);
    store(0, 0, 0, 0);
    SpuSetReverbModeDepth(0, 0);
    SpuSetReverbModeType(0);
    return;
  }
  start_type(type, d, delay, feedback, address);
}

// Also the completion routine of each clearing upload.
void sound_clear_reverb_work_part() {
  const s32 n = clear_bytes_left();
  if (n <= 0) {
    if (clear_buffer() != 0) sound_free_memory(static_cast<u32>(clear_buffer()));
    clear_buffer() = 0;
    settle();
    return;
  }
  const s32 a = clear_address();
  const s32 part = n <= kClearBufferSize ? n : kClearPart;
  clear_bytes_left() = n - part;
  clear_address() = a + part;
  sound_queue_transfer(static_cast<u32>(a), static_cast<u32>(clear_buffer()),
                       static_cast<u32>(part), kClearReverbWorkPart);
}

void sound_set_cd_mix_volume(s32 volume) {
  volumes().cd_request = static_cast<s16>(volume);
  const u8 full = static_cast<u8>(volume);
  const u8 half = static_cast<u8>(static_cast<u32>(volume) >> 1);
  const bool stereo = (flags() & kOutputModeBits) != 0;
  at<u8>(kCdMix) = stereo ? full : half;
  at<u8>(kCdMix + 1) = stereo ? 0 : half;
  at<u8>(kCdMix + 2) = stereo ? full : half;
  at<u8>(kCdMix + 3) = stereo ? 0 : half;
  qel_cd_mix(kCdMix);
}

// The tick's volume stage steps the slide, every second driver tick.
void sound_set_cd_volume(s32 level, s32 ticks) {
  SoundVolumes& v = volumes();
  v.cd_slide.target = static_cast<s16>(level);
  if (ticks == 0) {
    v.cd_slide.value.value = static_cast<s32>(static_cast<u32>(level) << 16);
    v.cd_slide.frames = 0;
    v.cd = static_cast<s16>(level);
    v.attr.cd.volume.left = static_cast<s16>(level);
    v.attr.cd.volume.right = static_cast<s16>(level);
    v.attr.mask |= kCdVolumeMask;
    return;
  }
  const s32 current = v.cd_slide.value.value >> 8;
  const s32 wanted = static_cast<s32>(static_cast<u32>(level) << 8);
  if (wanted == current) return;
  v.cd_slide.frames = static_cast<s16>(ticks);
  v.cd_slide.step = static_cast<s32>(static_cast<u32>(qel_mips_div(wanted - current, ticks)) << 8);
}

}  // extern "C"
