// The sound test modules' shared pieces: the log and the start of the driver's queue.
#include "sound_test_support.h"

#include "runtime/cells.h"
#include "runtime/memory.h"
#include "sound/sound.h"
#include "sound_entries.h"
#include "system/boot.h"
#include "system/sdk.h"
#include "system/system.h"

namespace sound_test {

// The word at kLog counts the values stored after it: the first value goes to kLog + 4 and makes
// the count 1. Once the count reaches kLogLimit, further values are dropped silently.
void log(u32 value) {
  const u32 count = at<u32>(kLog);
  if (count >= kLogLimit) return;
  at<u32>(kLog + 4 + 4 * count) = value;
  at<u32>(kLog) = count + 1;
}

// Order matters: the ring is allocated from the pool, so the pool is set up before it, and the
// reserve is taken from the sound memory map.
void start_queue() {
  qel_intr_mask() = 0xFFFFFFFF;
  sound_start_library();
  at<u16>(sound_driver::kFlags) = sound_driver::kStartedFlags;
  sound_init_memory_pool();
  sound_init_spu_memory_map();
  at<u32>(sound_driver::kTransferRing) = sound_alloc_memory_low(sound_driver::kTransferRingSize);
  SpuSetTransferCallback(sound_driver::kCompleteTransfer);
  SpuSetIRQCallback(sound_driver::kDispatchSpuIrq);
  sound_alloc_spu_memory_at(sound_driver::kReserveSize, sound_driver::kReserveAddress);
}

void start_driver() {
  start_queue();
  at<s32>(sound_driver::kRandomState) = sound_driver::kRandomSeed;
  // An opened event stays disabled until EnableEvent, so the random state is set before the first
  // tick can run.
  at<u32>(sound_driver::kTickEvent) = OpenEvent(0xF2000002, 2, 0x1000, sound_driver::kRunTick);
  EnableEvent(at<u32>(sound_driver::kTickEvent));
}

}  // namespace sound_test
