// The sound test module's entry: one case per driver routine under test; and the boot that the
// real runtime runs, a wave bank loaded and its upload awaited.
#include "sound_entries.h"

#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sound_test_support.h"
#include "system/system.h"

using namespace sound_test;

namespace {

// Runs one memory pool routine. A routine without a result answers 0, and an entry number outside
// the group answers 0xFFFFFFFF, as in the other groups below.
u32 pool_entry(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kInitPool:
      sound_init_memory_pool();
      return 0;
    case kAllocLow:
      return sound_alloc_memory_low(a);
    case kAllocHigh:
      return sound_alloc_memory_high(a);
    case kFree:
      sound_free_memory(a);
      return 0;
    case kClear:
      sound_clear_memory(a, b);
      return 0;
    case kCopy:
      sound_copy_memory(a, b, c);
      return 0;
  }
  return 0xFFFFFFFF;
}

u32 map_entry(u32 entry, u32 a, u32 b) {
  switch (entry) {
    case kInitMap:
      sound_init_spu_memory_map();
      return 0;
    case kAllocSpuAt:
      return sound_alloc_spu_memory_at(a, b);
    case kAllocWaveBank:
      return sound_alloc_wave_bank_spu_memory(a);
    case kFreeSpu:
      return sound_free_spu_memory(a);
    case kFindFreeSpu:
      return sound_find_free_spu_block();
  }
  return 0xFFFFFFFF;
}

u32 voice_entry(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kClaim:
      sound_claim_voice(a, b);
      return 0;
    case kKeyOn:
      sound_key_on_voice(a, b);
      return 0;
    case kRelease:
      sound_release_voice(a, b);
      return 0;
    case kKeyOff:
      sound_request_key_off(a, b);
      return 0;
    case kWriteRelease:
      sound_write_voice_release(a);
      return 0;
    case kSilence:
      sound_silence_voices();
      return 0;
    case kRestore:
      sound_restore_voices();
      return 0;
    case kApplyVolumes:
      sound_apply_volumes();
      return 0;
    case kSetStereoVolume:
      // The arguments arrive as unsigned words; the casts turn them back into the signed values a
      // test may have passed, such as a negative one.
      sound_set_stereo_volume(static_cast<s32>(a), b, static_cast<s32>(c));
      return 0;
  }
  return 0xFFFFFFFF;
}

u32 queue_entry(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kStartQueue:
      start_queue();
      return 0;
    case kQueue:
      // Target, source and count use up the three argument words, so the completion routine is
      // read from a cell the test sets beforehand.
      sound_queue_transfer(a, b, c, at<u32>(kNextCompletion));
      return 0;
    case kStartNext:
      sound_start_next_transfer();
      return 0;
    case kSync:
      return sound_sync_transfer(a);
    case kRingFull:
      return sound_is_transfer_ring_full();
    case kStreamPart:
      sound_transfer_wave_bank_part(a, b);
      return 0;
    case kTransferDone:
      // Raises the DMA interrupt for channel 4 instead of calling the driver's completion, so the
      // library's callback path is tested with it.
      qel_dispatch(3, 4);
      return 0;
    case kSpuIrq:
      qel_dispatch(9, 0);
      return 0;
    case kLoadWaveBank:
      return sound_load_wave_bank(a);
    case kFindWaveBank:
      return sound_find_wave_bank(static_cast<s32>(a));
    case kReleaseWaveBank:
      sound_release_wave_bank(a);
      return 0;
  }
  return 0xFFFFFFFF;
}

u32 tick_entry(u32 entry) {
  switch (entry) {
    case kOpenTickEvent:
      // Root counter 2, interrupt event, handler mode. The handle is kept in the driver's own
      // cell, where kHoldTick and the driver look for it.
      at<u32>(sound_driver::kTickEvent) = OpenEvent(0xF2000002, 2, 0x1000, sound_driver::kRunTick);
      return at<u32>(sound_driver::kTickEvent);
    case kHoldTick:
      DisableEvent(at<u32>(sound_driver::kTickEvent));
      return 0;
    case kDeliverTick:
      // Interrupt 6 is root counter 2, so the handler runs only if the event opened above is
      // enabled.
      qel_dispatch(6, 0);
      return 0;
  }
  return 0xFFFFFFFF;
}

}  // namespace

// Sends an entry to its group by range, so the order of Entry matters: each limit is the first
// entry of the next group. A new entry must be added inside its group's run, and a new first entry
// needs its limit changed here.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  if (entry < kInitMap) return pool_entry(entry, a, b, c);
  if (entry < kClaim) return map_entry(entry, a, b);
  if (entry < kOpenTickEvent) return voice_entry(entry, a, b, c);
  if (entry < kStartQueue) return tick_entry(entry);
  return queue_entry(entry, a, b, c);
}

// Plays the part of the game's boot. The driver flags are sampled once after the load and once
// after the wait, so the host can compare the state with the upload pending and finished.
extern "C" void boot_sequence() {
  start_queue();
  at<u32>(kScenarioCopy) = sound_load_wave_bank(at<u32>(kScenarioFile));
  at<u32>(kScenarioFlagsLoaded) = at<u16>(sound_driver::kFlags);
  sound_sync_transfer(sound_driver::kSyncWait);
  at<u32>(kScenarioFlagsSynced) = at<u16>(sound_driver::kFlags);
  // Written last, so a host that sees 1 can read the other scenario cells.
  at<u32>(kScenarioDone) = 1;
  // The boot must not return; giving up each frame at the vertical blank lets the host go on
  // running frames.
  for (;;) qel_wait_step(kYieldVsync);
}
