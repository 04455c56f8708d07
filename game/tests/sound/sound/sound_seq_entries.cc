// The sequence test module's entry: one case per playback, modulator and slide routine, with
// the driver's state started as the start-up leaves it.
#include "sound_seq_entries.h"

#include "dispatch/dispatchers.h"
#include "dispatch/routines.h"
#include "runtime/memory.h"
#include "sound/sound.h"
#include "sound_test_support.h"
#include "system/system.h"

using namespace sound_seq_test;

namespace {

// Runs the set-up entries. Each case passes on only the arguments its routine takes, and a routine
// that returns nothing reports 0, so a 0 there shows only that the call came back.
u32 driver_entry(u32 entry, u32 a, u32 b) {
  switch (entry) {
    case kStartDriver:
      sound_test::start_driver();
      return 0;
    case kHoldTick:
      // The handle comes from the driver's own cell, so kStartDriver has to run first. The event
      // is disabled but stays open, and a later EnableEvent on the same handle ends the hold-off.
      DisableEvent(at<u32>(sound_driver::kTickEvent));
      return 0;
    case kAllocLow:
      return sound_alloc_memory_low(a);
    case kLoadWaveBank:
      return sound_load_wave_bank(a);
    case kReleaseWaveBank:
      sound_release_wave_bank(a);
      return 0;
    case kClaim:
      sound_claim_voice(a, b);
      return 0;
  }
  return 0xFFFFFFFF;
}

// Arguments arrive as raw 32-bit words. Where a routine takes a signed value, the cast keeps the
// bits, so a host passing 0xFFFFFFFF hands over -1.
u32 playback_entry(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kGetSeqSize:
      return sound_get_seq_size(static_cast<s32>(a));
    case kCreateSeq:
      return sound_create_seq(a);
    case kReadSeqHeader:
      sound_read_seq_header(a);
      return 0;
    case kResetSeqPlayback:
      sound_reset_seq_playback(a);
      return 0;
    case kFreeSeqSnapshots:
      sound_free_seq_snapshots(a);
      return 0;
    case kStartSeqChannels:
      sound_start_seq_channels(a);
      return 0;
    case kLinkSeq:
      sound_link_seq(a);
      return 0;
    case kPlaySeq:
      sound_play_seq(a, static_cast<s32>(b));
      return 0;
    case kStopSeq:
      sound_stop_seq(a);
      return 0;
    case kReleaseSeqVoices:
      sound_release_seq_voices(a);
      return 0;
    case kStopAllSeqs:
      sound_stop_all_seqs();
      return 0;
    case kRestartSeq:
      sound_restart_seq(a);
      return 0;
    case kReleaseSeq:
      sound_release_seq(a);
      return 0;
    case kSetSeqFade:
      sound_set_seq_fade(a, static_cast<s32>(b), static_cast<s32>(c));
      return 0;
    case kSetSeqTempo:
      sound_set_seq_tempo(a, static_cast<s32>(b), static_cast<s32>(c));
      return 0;
    case kRequestChannelUpdates:
      sound_request_seq_channel_updates(a, b);
      return 0;
    case kRequestKeyOn:
      sound_request_seq_key_on(a);
      return 0;
    case kRequestVoiceUpdates:
      sound_request_seq_voice_updates(a);
      return 0;
    case kCreateAndPlaySeq:
      return qel_adapt_sound_create_and_play_seq(a, b, c);
  }
  return 0xFFFFFFFF;
}

u32 modulator_entry(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kStepSlide:
      // Steps the slide at a for b times within one call, then reads back its value: b = 3 gives
      // the value after the third step, and b = 0 steps nothing and gives the current value.
      for (u32 n = 0; n < b; n++) sound_step_slide(a);
      return folded<u32>(a);
    case kRestartModulator:
      sound_restart_modulator(a);
      return 0;
    case kSwitchModulatorOff:
      sound_switch_modulator_off(a);
      return 0;
    case kCallWave:
      // Here a is the address that selects the wave routine at run time and b is the argument it
      // receives.
      return qel_icall_i32_i32_ec06b728(a, b);
    case kComputeModulatorStep:
      return static_cast<u32>(sound_compute_modulator_step(static_cast<s32>(a), static_cast<s32>(b),
                                                           static_cast<s32>(c)));
    case kGenerateRandom:
      return static_cast<u32>(sound_generate_random());
    case kRunSeqModulators:
      sound_run_seq_modulators(a);
      return 0;
  }
  return 0xFFFFFFFF;
}

}  // namespace

// Picks the switch by range, so the order of the Entry enum matters: 1 to 6 go to the driver, 7 to
// 25 to playback and 26 upward to the modulators. A new entry must be numbered inside the group
// whose switch holds its case, or it ends in the wrong switch and returns 0xFFFFFFFF, as entry 0
// does.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  if (entry < kGetSeqSize) return driver_entry(entry, a, b);
  if (entry < kStepSlide) return playback_entry(entry, a, b, c);
  return modulator_entry(entry, a, b, c);
}
