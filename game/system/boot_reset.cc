// The soft reset: the frame loops' check of the reset chord, the teardown of what the running
// mode left active (disc, sound, callbacks, pads), and the restart of the module at its boot.
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/boot.h"
#include "system/cd.h"
#include "system/global_addresses.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/sdk.h"
#include "system/system.h"

namespace {

// On the exact chord, boot_restart tears the running mode down in a fixed order: disc reads end
// before their callbacks and counters go, and the sound driver stops before the sound library. The
// CD status bytes and the pad and critical flags are set last, and control leaves through
// boot_entry_point without coming back.
constexpr u32 kVoices = 24;
constexpr u32 kKeyOff = 0x18C;
constexpr u32 kSoundChannel = 4;

void stop_disc() {
  cd_stop_read();
  cd_sync_reads(0);
  // With a host-file name table present, the drive's pause, mode change and three-blank wait are
  // skipped.
  if (at<u32>(cd::kPcFileNames) != 0) return;
  while (CdControlB(cd::kPause, 0, cd::kCommandResult) == 0) qel_loop_poll();
  cd_set_mode(cd::kDoubleSpeedRaw);
  cd_sync_reads(0);
  VSync(3);
}

void remove_cd_callbacks() {
  CdDataCallback(0);
  CdSyncCallback(0);
  CdReadyCallback(0);
  // Cleared after the callbacks are removed, so none of them can change the read state again.
  at<u32>(cd::kPendingReadCount) = 0;
  at<u32>(cd::kReadBytesLeft) = 0;
  at<u32>(cd::kCommandState) = 0;
}

void stop_sound_driver() {
  if (at<s16>(sound_driver::kFlags) == 0) {
    sound_report_error(sound_driver::kErrorNotRunning);
    return;
  }
  EnterCriticalSection();
  at<s16>(sound_driver::kFlags) = 0;
  SpuSetIRQ(0);
  SpuSetTransferCallback(0);
  SpuSetIRQCallback(0);
  qel_rcnt_stop(2);
  CloseEvent(at<u32>(sound_driver::kTickEvent));
  ExitCriticalSection();
  for (u32 voice = 0; voice < kVoices; voice++) {
    sound_write_voice_release(voice);
    qel_loop_poll();
  }
  const u32 registers = at<u32>(sound_driver::kRegisters);
  // The two halves key off 16 + 8 = 24 voices, matching kVoices.
  folded<u16>(registers + kKeyOff) = 0xFFFF;
  folded<u16>(registers + kKeyOff + 2) = 0x00FF;
  SpuSetReverbModeDepth(0, 0);
  SpuSetReverbModeType(0);
  at<s16>(sound_driver::kUnreadLastError) = 0;
}

void stop_sound_library() {
  if (at<u32>(sound::kLibraryStarted) != 1) return;
  at<u32>(sound::kLibraryStarted) = 0;
  qel_critical() = 1;
  at<u32>(sound::kTransferCallback) = 0;
  at<u32>(sound::kIrqCallback) = 0;
  qel_dma_callback(kSoundChannel) = 0;
  CloseEvent(at<u32>(sound::kTransferEvent));
  qel_critical() = 0;
}

}  // namespace

extern "C" {

void boot_check_soft_reset() {
  // An equality test: a further button held with the chord, as in 0x090D, prevents the reset.
  if (at<u16>(pad::kPort0Held) == boot::kResetChord) boot_restart();
}

void boot_restart() {
  ExitCriticalSection();
  ResetGraph(0);
  stop_disc();
  remove_cd_callbacks();
  stop_sound_driver();
  stop_sound_library();
  pad_set_vblank_hook(0);
  DrawSyncCallback(0);
  VSyncCallback(0);
  qel_cd_flush();
  at<u8>(cd::kDataEnd) = 0;
  at<u8>(cd::kReadyStatus) = 0;
  at<u8>(cd::kSyncStatus) = cd::kSyncComplete;
  qel_pads_started() = 0;
  // Stays raised across the restart, unlike the pair in stop_sound_library.
  qel_critical() = 1;
  boot_entry_point();
}

}  // extern "C"
