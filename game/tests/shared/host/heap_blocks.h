// The game heap's blocks, in use or free, read by the host from the chain the game keeps.
#pragma once

#include <cstdint>
#include <vector>

#include "qel_core/memory/memory.h"
#include "system/global_addresses.h"

namespace heap_test {

constexpr std::uint32_t kFirstBlock = game_globals::heap_first_block;

// Data addresses of the blocks in use (or the free ones), in chain order, up to the end sentinel.
inline std::vector<std::uint32_t> chained_blocks(qel_core::memory::GameMemory& memory,
                                                 bool in_use) {
  auto word = [&](std::uint32_t address) { return memory.read_u32(address).value_or(0); };
  std::vector<std::uint32_t> out;
  for (std::uint32_t block = word(kFirstBlock), n = 0; n < 10000; block = word(block - 8), n++) {
    const std::uint32_t tag = (word(block - 4) >> 21) & 0xF;
    if (tag == 1) break;
    if ((tag != 0) == in_use) out.push_back(block);
  }
  return out;
}

inline std::vector<std::uint32_t> used_blocks(qel_core::memory::GameMemory& memory) {
  return chained_blocks(memory, true);
}

}  // namespace heap_test
