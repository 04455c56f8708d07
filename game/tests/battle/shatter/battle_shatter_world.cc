// The screen effects test module's doubles for the battle frame's services: the deferred frees
// record their blocks (the one after drawing also frees it, once drawing is done); the TMD
// packet routines answer the host's size and record their builds, filling the buffer with a
// pattern the copy can be told by.
#include "battle/battle.h"
#include "battle_shatter_ids.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace battle_shatter_test;

extern "C" {
void sprite_queue_free_later(u32 block) {
  const u32 n = at<u32>(kFreedLater);
  if (n < kFreedLaterMost) at<u32>(kFreedLater + 4 + 4 * n) = block;
  at<u32>(kFreedLater) = n + 1;
}
void battle_free_after_drawsync(u32 block) {
  _sync();
  heap_free(block);
  at<u32>(kFreedAfterSync) += 1;
  at<u32>(kFreedAfterSync + 4) = block;
}
s32 battle_tmd_get_packet_size(u32) {
  at<u32>(kSizeAsked) += 1;
  return static_cast<s32>(at<u32>(kPacketSize));
}
void battle_tmd_build_packets(u32 object, u32 packets, s32 blend, s32 shading) {
  at<u32>(kPacketBuilds) += 1;
  at<u32>(kPacketBuilds + 4) = object;
  at<u32>(kPacketBuilds + 8) = packets;
  at<u32>(kPacketBuilds + 12) = static_cast<u32>(blend);
  at<u32>(kPacketBuilds + 16) = static_cast<u32>(shading);
  const u32 size = at<u32>(kPacketSize);
  for (u32 k = 0; k < size; ++k) folded<u8>(packets + k) = static_cast<u8>(0xA0 + k);
}
void console_output_char(s32) {}
void console_set_external_block(u32) {}
void qel_spu_transfer_done() {}
}
