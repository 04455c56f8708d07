// The arena voices module's boot under the real runtime: the sound driver started, a silent
// song playing and the arena's effect bank added; then every vertical blank runs the one step
// the host has scripted, through the arena's voices or through the driver alone.
#include "arena_voices_heard_entries.h"

#include "arena/effects.h"
#include "runtime/cells.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/boot.h"
#include "system/geometry.h"
#include "system/system.h"
#include "tests/sound/sound/sound_tick_entries.h"

using namespace arena_voices_heard;

namespace {

s32 arg(u32 k) { return at<s32>(kArgs + 4 * k); }

void run_step(u32 step) {
  const s32 sound = static_cast<s32>(kArenaBankId << 16 | kEffectId);
  switch (step) {
    case kStartAt:
      arena_sound_reset();
      arena_sound_start_voice(sound, arg(0), kPoint, kTag);
      arena_view_update_sound_voices(kView);
      return;
    case kUpdate:
      arena_sound_age_voices();
      arena_view_update_sound_voices(kView);
      return;
    case kStopTag:
      arena_sound_stop_tag(kTag);
      return;
    case kDirect:
      sound_play_effect_on_channel_volume_pan(sound, arg(0), arg(1), arg(2));
      return;
    case kDirectSteer:
      sound_set_effect_pan_on_channel(arg(0), arg(2));
      sound_set_effect_volume_on_channel(arg(0), arg(1));
      return;
    case kDirectStop:
      sound_stop_effect_on_channel(arg(0));
      return;
  }
}

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32, u32, u32, u32) {
  return 0xFFFFFFFF;
}

extern "C" void boot_sequence() {
  using namespace sound_tick_test;
  qel_intr_mask() = 0xFFFFFFFF;
  sound_start_library();
  sound_start_driver();
  InitGeom();
  SetGeomOffset(kOffsetX, kOffsetY);
  SetGeomScreen(kDistance);
  sound_load_wave_bank(at<u32>(kBootBankFile));
  sound_sync_transfer(sound_driver::kSyncWait);
  const u32 seq = sound_create_seq(at<u32>(kBootMusic));
  at<u32>(kBootSeq) = seq;
  at<u32>(kBootTickCount) = at<u32>(sound_driver::kTickCount);
  sound_play_seq(seq, 127);
  if (const u32 bank = at<u32>(kBootEffectBank)) sound_add_effect_bank(bank);
  at<u32>(kBootDone) = 1;
  for (;;) {
    if (const u32 step = at<u32>(kStep)) {
      at<u32>(kStep) = kNone;
      run_step(step);
      at<u32>(kStepsRun) += 1;
    }
    qel_wait_step(kYieldVsync);
  }
}
