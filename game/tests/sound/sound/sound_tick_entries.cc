// The tick test module's entry: the driver tick, its stages and single commands, with the
// driver's state started as the start-up leaves it; and the boot that the real runtime runs,
// music played from a wave bank in sound memory.
#include "sound_tick_entries.h"

#include "dispatch/dispatchers.h"
#include "dispatch/routines.h"
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sound_test_support.h"
#include "system/boot.h"
#include "system/system.h"

using namespace sound_tick_test;

namespace {

// Lets the host drive the sound driver one call at a time. qel_test takes an entry number and
// three words, runs the driver, sequence and command entries itself and passes other numbers to
// output_entry; timer and DMA interrupts are raised through qel_dispatch. The driver's state stays
// in game memory between calls, so the driver must be started before music is played or ticks are
// run. boot_sequence works without entries: it reads its input from fixed cells, writes its
// results to others, then yields for good.
constexpr u32 kRootCounter2Kind = 6;
constexpr u32 kDmaKind = 3;
constexpr u32 kSoundDma = 4;

// Declared ahead because qel_test calls it, while its body follows in the second unnamed
// namespace, which is the same one within a source file.
u32 output_entry(u32 entry, u32 a, u32 b, u32 c);

// A command byte's routine from the handler table, as the tick finds it.
u32 run_command(u32 position, u32 seq, u32 channel) {
  // The low seven bits pick a four-byte slot: command 0xF0 reads the table at offset 4 * 0x70 =
  // 0x1C0.
  const u32 handler =
      folded<u32>(sound_driver::kOpcodeHandlers + 4 * (folded<u8>(position) & 0x7F));
  // The routine gets the position after the command byte, where its arguments would begin.
  return sound_run_tick_dispatch(handler, position + 1, seq, channel);
}

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kStartDriver:
      sound_test::start_driver();
      return 0;
    case kLoadWaveBank:
      return sound_load_wave_bank(a);
    case kCreateSeq:
      return sound_create_seq(a);
    case kPlaySeq:
      sound_play_seq(a, static_cast<s32>(b));
      return 0;
    case kRunTicks:
      for (u32 n = 0; n < a; n++) qel_dispatch(kRootCounter2Kind, 0);
      return 0;
    case kCommand:
      return run_command(a, b, c);
    case kSelectInstrument:
      // Only the low byte of the instrument number goes through: 0x105 selects 5.
      sound_select_instrument(static_cast<u8>(a), b);
      return 0;
    case kOutputSeq:
      sound_output_seq_channels(a);
      return 0;
    case kFlushRegisters:
      sound_flush_voice_registers();
      return 0;
    case kBootDriver:
      qel_intr_mask() = 0xFFFFFFFF;
      sound_start_library();
      sound_start_driver();
      return 0;
    case kTransferDone:
      qel_dispatch(kDmaKind, kSoundDma);
      return 0;
  }
  return output_entry(entry, a, b, c);
}

namespace {

// The second half of the entries: output, effects and banks.
u32 output_entry(u32 entry, u32 a, u32 b, u32 c) {
  // The casts keep the bits, so a host passes -1 as 0xFFFFFFFF.
  const s32 sa = static_cast<s32>(a);
  const s32 sb = static_cast<s32>(b);
  const s32 sc = static_cast<s32>(c);
  // Read on every call, so the host must write this cell before an entry that uses it, or the
  // value left by an earlier call is taken.
  const s32 fourth = at<s32>(kFourth);
  switch (entry) {
    case kGetOutputMode:
      return static_cast<u32>(sound_get_output_mode());
    case kSetOutputMode:
      sound_set_output_mode(sa);
      return 0;
    case kSetReverb:
      sound_set_reverb(sa, sb, sc, fourth);
      return 0;
    case kSetCdMixVolume:
      sound_set_cd_mix_volume(sa);
      return 0;
    case kSetCdVolume:
      sound_set_cd_volume(sa, sb);
      return 0;
    case kPlayEffect:
      sound_play_effect(sa);
      return 0;
    case kPlayEffectVolumePan:
      sound_play_effect_volume_pan(sa, sb, sc);
      return 0;
    case kPlayEffectOnChannel:
      sound_play_effect_on_channel(sa, sb);
      return 0;
    case kPlayEffectOnChannelAdapted:
      qel_adapt_sound_play_effect_on_channel_volume_pan_void_i32i32i32i32(a, b, c,
                                                                          static_cast<u32>(fourth));
      return 0;
    case kPlayEffectOn12And13:
      sound_play_effect_on_channels_12_13(sa);
      return 0;
    case kPlayEffectOnLastChannels:
      sound_play_effect_on_last_channels(sa);
      return 0;
    case kStartEffect:
      sound_start_effect(a, sb, sc, fourth);
      return 0;
    case kFindEffectChannels:
      return static_cast<u32>(sound_find_effect_channels(sa));
    case kStopEffect:
      sound_stop_effect(sa);
      return 0;
    case kStopEffectOnChannel:
      sound_stop_effect_on_channel(sa);
      return 0;
    case kStopBankEffects:
      sound_stop_bank_effects(a);
      return 0;
    case kStopAllEffects:
      sound_stop_all_effects();
      return 0;
    case kSetEffectVolume:
      sound_set_effect_volume(sa, sb);
      return 0;
    case kSetEffectVolumeOnChannel:
      sound_set_effect_volume_on_channel(sa, sb);
      return 0;
    case kSetEffectPanOnChannel:
      sound_set_effect_pan_on_channel(sa, sb);
      return 0;
    case kSlideEffectVolume:
      sound_slide_effect_volume(sa, sb, sc);
      return 0;
    case kActiveEffectMask:
      return sound_get_active_effect_mask(sa);
    case kCheckFile:
      return sound_check_file(a);
    case kAddEffectBank:
      sound_add_effect_bank(a);
      return 0;
    case kFindEffectBank:
      return sound_find_effect_bank(a);
    case kRemoveEffectBank:
      sound_remove_effect_bank(a);
      return 0;
    case kReportError:
      sound_report_error(sa);
      return 0;
    case kAllocLow:
      return sound_alloc_memory_low(a);
  }
  // Entries without a result return 0, so this value tells an unknown number from one of those.
  return 0xFFFFFFFF;
}

}  // namespace

// The interrupts unmasked as the game's boot leaves them.
extern "C" void boot_sequence() {
  qel_intr_mask() = 0xFFFFFFFF;
  sound_start_library();
  sound_start_driver();
  // The type doubles as the switch: 0 skips both the reverb and the wait for its clearing.
  if (const u32 type = at<u32>(kBootReverbType)) {
    sound_set_reverb(static_cast<s32>(type), at<s32>(kBootReverbDepth), 0, 0);
    while (at<u16>(sound_driver::kFlags) & sound_driver::kReverbClearing)
      qel_wait_step(kYieldVsync);
  }
  sound_load_wave_bank(at<u32>(kBootBankFile));
  // The upload is awaited here, so the samples are in sound memory before any note is played.
  sound_sync_transfer(sound_driver::kSyncWait);
  const u32 seq = sound_create_seq(at<u32>(kBootMusic));
  at<u32>(kBootSeq) = seq;
  // Taken just before play begins, so the host can count the ticks of the music from it.
  at<u32>(kBootTickCount) = at<u32>(sound_driver::kTickCount);
  sound_play_seq(seq, 127);
  at<u32>(kBootEffectTick) = at<u32>(sound_driver::kTickCount);
  // Without a bank the effect cell is not read; with one, the bank must be listed before its
  // effect is played.
  if (const u32 bank = at<u32>(kBootEffectBank)) {
    sound_add_effect_bank(bank);
    sound_play_effect(at<s32>(kBootEffect));
  }
  if (const s32 code = at<s32>(kBootError)) sound_report_error(code);
  // Written after all the other result cells, so a host that sees 1 can read them.
  at<u32>(kBootDone) = 1;
  for (;;) qel_wait_step(kYieldVsync);
}
