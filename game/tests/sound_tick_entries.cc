// The tick test module's entry: the driver tick, its stages and single commands, with the
// driver's state started as the start-up leaves it; and the boot that the real runtime runs,
// music played from a wave bank in sound memory.
#include "tests/sound_tick_entries.h"

#include "dispatch/dispatchers.h"
#include "dispatch/routines.h"
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/boot.h"
#include "system/system.h"
#include "tests/sound_test_support.h"

using namespace sound_tick_test;

namespace {

constexpr u32 kRootCounter2Kind = 6;

// A command byte's routine from the handler table, as the tick finds it.
u32 run_command(u32 position, u32 seq, u32 channel) {
  const u32 handler =
      folded<u32>(sound_driver::kOpcodeHandlers + 4 * (folded<u8>(position) & 0x7F));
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
      sound_select_instrument(static_cast<u8>(a), b);
      return 0;
    case kOutputSeq:
      sound_output_seq_channels(a);
      return 0;
    case kFlushRegisters:
      sound_flush_voice_registers();
      return 0;
  }
  return 0xFFFFFFFF;
}

// The interrupts unmasked as the game's boot leaves them.
extern "C" void boot_sequence() {
  qel_intr_mask() = 0xFFFFFFFF;
  sound_start_library();
  sound_start_driver();
  sound_load_wave_bank(at<u32>(kBootBankFile));
  sound_sync_transfer(sound_driver::kSyncWait);
  const u32 seq = sound_create_seq(at<u32>(kBootMusic));
  at<u32>(kBootSeq) = seq;
  at<u32>(kBootTickCount) = at<u32>(sound_driver::kTickCount);
  sound_play_seq(seq, 127);
  at<u32>(kBootDone) = 1;
  for (;;) qel_wait_step(kYieldVsync);
}
