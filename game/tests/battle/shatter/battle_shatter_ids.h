// What the screen effects test module and its host share: the entries, the argument words and
// the doubles' records.
#pragma once

namespace battle_shatter_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[8]
// The doubles' records.
constexpr unsigned kFreedLater = 0x80000F00;  // sprite_queue_free_later: count, then blocks (8)
constexpr unsigned kFreedLaterMost = 8;
constexpr unsigned kFreedAfterSync = 0x80000F40;  // battle_free_after_drawsync: count, last block
constexpr unsigned kPacketSize = 0x80000F48;      // what battle_tmd_get_packet_size answers
constexpr unsigned kPacketBuilds = 0x80000F4C;    // battle_tmd_build_packets: count, then the
                                                  // object, buffer, blend and shading of the last
constexpr unsigned kSizeAsked = 0x80000F60;       // battle_tmd_get_packet_size calls

enum Entry : unsigned {
  kHeapInit = 1,
  kInitGeom,
  kClearLists,
  kSetGeomScreen,  // h
  kSetGeomOffset,  // x, y
  kCommand,        // number, sprite, argument
  kRunMainList,
  kRunDrawList,
  kShatterCut,         // block
  kShatterUpdate,      // node
  kShatterDraw,        // node
  kShatterDrawShards,  // node
  kShatterDestroy,     // node
  kBurstUpdate,        // state
  kBurstCut,           // state
  kBurstDraw,          // state
  kLightFadeUpdate,    // fade
  kLightFadeApply,     // node
  kApplyStageLights,
  kHeapAlloc,  // size, placement
  kHeapFree,   // block
  kRand,
  kBattleEntry,  // frames, ordering table: the battle entry's unlinked shatter, then its free
  kGeomOffsetX,
  kGeomScreen,
  kDrawSync,
  kRotMatrix,      // angles, matrix
  kApplyMatrixLV,  // matrix, vector, out
  kRatan2,         // y, x
  kSquareRoot,     // n
  kNothing,
};

}  // namespace battle_shatter_test
