// The boot test module's doubles for the subsystems boot reaches that are not part of it (the
// CD library, the sound driver beyond its pool and memory map, the mode kernel, text and sprites)
// and its dispatchers: each double marks itself in the import trace, so the host sees one ordered
// record of the boot.
#include "boot_ids.h"
#include "dialogue/dialogue.h"
#include "mode/mode.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/boot.h"
#include "system/cd.h"
#include "system/console.h"
#include "system/pad.h"
#include "system/system.h"

using namespace boot_test;

namespace {

void note(Id id, u32 argument = 0) { qel_debug_break(kMark | id << 16 | (argument & 0xFFFF)); }

[[noreturn]] void unmapped(u32 address, u32 number) {
  qel_bad_call(address, number);
  __builtin_trap();
}

// Appends a piece of text to the output record.
void record_output(u32 text) {
  u32 count = at<u32>(kOutputCount);
  for (u32 i = 0; folded<u8>(text + i) != 0 && count < kOutputCapacity; i++) {
    at<u8>(kOutputText + count++) = folded<u8>(text + i);
  }
  at<u32>(kOutputCount) = count;
}

}  // namespace

extern "C" {

s32 CdInit() {
  note(kCdInit);
  const u32 failures = at<u32>(kCdInitFailures);
  if (failures == 0) return 1;
  at<u32>(kCdInitFailures) = failures - 1;
  return 0;
}
void CdDataCallback(u32 routine) { note(kCdDataCallback, routine); }
u32 CdSyncCallback(u32 routine) {
  note(kCdSyncCallback, routine);
  return 0;
}
u32 CdReadyCallback(u32 routine) {
  note(kCdReadyCallback, routine);
  return 0;
}
s32 libcd_control(u8 command, u32, u32, s32) {
  note(kLibcdControl, command);
  return 1;
}
s32 CdControlB(u8 command, u32, u32) {
  note(kCdControlB, command);
  return 1;
}
void cd_set_mode(u8 mode) { note(kCdSetMode, mode); }
s32 cd_sync_reads(s32 mode) {
  note(kCdSyncReads, static_cast<u32>(mode));
  return 0;
}
void cd_read_raw_sectors(s32 sector, u32, s32) { note(kCdReadRaw, static_cast<u32>(sector)); }
void cd_read_file(s32 file, u32, s32, s32) { note(kCdReadFile, static_cast<u32>(file)); }
void cd_select_directory(u32 group, u32 sub) { note(kCdSelectDirectory, group << 8 | sub); }
s32 cd_get_file_size(s32 file) {
  note(kCdGetFileSize, static_cast<u32>(file));
  return 0x100 * file;
}
u16 cd_get_disc_number() {
  note(kCdGetDiscNumber);
  return static_cast<u16>(at<u32>(kDiscNumber));
}
void cd_stop_read() { note(kCdStopRead); }

void sound_report_error(s32 code) { note(kSoundReportError, static_cast<u32>(code)); }
void sound_set_output_mode(s32 mode) { note(kSoundSetOutputMode, static_cast<u32>(mode)); }
s32 sound_get_output_mode() {
  note(kSoundGetOutputMode);
  return static_cast<s32>(at<u32>(kOutputMode));
}
void sound_set_stereo_volume(s32 volume, u32, s32) {
  note(kSoundSetStereoVolume, static_cast<u32>(volume));
}
void sound_set_cd_volume(s32 volume, s32) { note(kSoundSetCdVolume, static_cast<u32>(volume)); }
void sound_set_cd_mix_volume(s32 volume) { note(kSoundSetCdMixVolume, static_cast<u32>(volume)); }
// A full pool is played by asking for more than the pool holds.
u32 sound_get_seq_size(s32 channels) {
  note(kSoundGetSeqSize, static_cast<u32>(channels));
  return at<u32>(kEffectPoolFull) ? 0x10000 : 148 + 344 * static_cast<u32>(channels);
}
void sound_reset_seq_playback(u32) { note(kSoundResetSeq); }
void sound_link_seq(u32) { note(kSoundLinkSeq); }
void sound_set_reverb(s32 type, s32, s32, s32) { note(kSoundSetReverb, static_cast<u32>(type)); }
u32 sound_load_wave_bank(u32 buffer) {
  note(kSoundLoadWaveBank, buffer);
  return 0;
}
u32 sound_sync_transfer(u32 limit) {
  note(kSoundSyncTransfer, limit);
  return 0;
}
void sound_write_voice_release(u32 voice) { note(kSoundVoiceRelease, voice); }
void qel_spu_transfer_done() {}

void mode_init_game_data() { note(kModeInitGameData); }
void mode_select_next_mode(s32 mode) { note(kModeSelectNextMode, static_cast<u32>(mode)); }
void mode_set_arena_task() { note(kModeSetArenaTask); }
// As a mode's frame loop: a frame at each vertical blank, the reset chord checked once a frame.
void mode_dispatch(s32 code) {
  note(kModeDispatch, static_cast<u32>(code));
  at<u32>(kModeSwitchArrivals) += 1;
  while (at<u32>(kFrameLoop)) {
    VSync(0);
    boot_check_soft_reset();
  }
  qel_missing(kMissingCode);
  __builtin_trap();
}

// The "packed" data unpacks into a 64-byte block; the first kUnpackFails unpackings fail.
u32 text_unpack_lzss_alloc(u32 packed, s32 policy) {
  note(kTextUnpack, static_cast<u32>(policy));
  if (const u32 fails = at<u32>(kUnpackFails)) {
    at<u32>(kUnpackFails) = fails - 1;
    return 0;
  }
  return heap_alloc(64, policy);
}
void text_relocate_offset_table(u32) { note(kTextRelocate); }
void sprite_clear_pending_list() { note(kSpriteClearPending); }

// The digests of the shipped dispatch are not needed here.
void qel_dispatch_digests_init() {}

void qel_icall_void__aa9e61f5(u32 address) {
  if (address == pad::kVblankCallbackAddress) {
    pad_vblank_callback();
    return;
  }
  unmapped(address, 9u);
}

void qel_icall_void_i32_67cb7ab2(u32 address, u32 a) {
  if (address == kRecordingOutput) {
    record_output(a);
    return;
  }
  if (address == kRecordingChar) {
    const u32 count = at<u32>(kOutputCount);
    if (count < kOutputCapacity) at<u8>(kOutputText + count) = static_cast<u8>(a);
    at<u32>(kOutputCount) = count + 1;
    return;
  }
  switch (address) {
    case 0x80032DCC:
      heap_write_report_line(a);
      return;
    case console::kPrintfAddress:
    case 0x800379C8:
      console_printf(a, 0);
      return;
  }
  unmapped(address, 10u);
}

// The sound tick, enabled once the driver's pool is first used, is not part of this module.
void qel_icall_i32__6bba4b70(u32 address) {
  if (address != sound_driver::kRunTick) unmapped(address, 0u);
}

}  // extern "C"
