// The world-map clouds test module's entries, shared by the module and its host.
#pragma once

namespace worldmap_clouds_test {

using word = unsigned;

enum Entry : word {
  kScatter = 1,
  kMove,
  kDraw,
  kFree,
  kBenchDraws,  // draws: that many frames drawn
};

// The module's heap in place of the game's: blocks handed out upward from kHeapBase, and each
// call noted in the log (alloc: 1, size, policy, block; free: 2, block, 0, 0), 64 calls at most.
constexpr word kHeapBase = 0x80070000;
constexpr word kHeapLog = 0x8007F000;  // count, then 4 words a call
constexpr word kHeapLogCalls = 64;

}  // namespace worldmap_clouds_test
