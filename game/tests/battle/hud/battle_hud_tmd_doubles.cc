// The battle HUD suite's doubles for the ring model: its object, packets of a fixed size filled
// with a pattern, and an object drawer that keeps its last call with the coprocessor's matrix.
#include "battle_hud_ids.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_hud_test;

extern "C" {

u32 battle_tmd_get_object(u32 tmd) { return tmd + 12; }
s32 battle_tmd_get_packet_size(u32) { return static_cast<s32>(kRingPacketBytes); }

void battle_tmd_build_packets(u32 object, u32 packets, s32 blend, s32 shading) {
  for (u32 i = 0; i < kRingPacketBytes; ++i) at<u8>(packets + i) = static_cast<u8>(i * 7 + 1);
  append_call(kLog, kLogCapacity,
              {kTagPacketsBuilt, object, packets,
               static_cast<u32>(blend) | static_cast<u32>(shading) << 8, 0, 0, 0, 0});
}

void battle_tmd_draw_object(u32 object, u32 packets, u32 ot, s32 depth_offset, s32 blend) {
  const u32 words[5] = {object, packets, ot, static_cast<u32>(depth_offset),
                        static_cast<u32>(blend)};
  for (u32 i = 0; i < 5; ++i) at<u32>(kRingDrawn + 4 * i) = words[i];
  for (u32 i = 0; i < 8; ++i) at<u32>(kRingDrawn + 20 + 4 * i) = static_cast<u32>(gte::control(i));
  ++at<u32>(kRingDrawCount);
}

}  // extern "C"
