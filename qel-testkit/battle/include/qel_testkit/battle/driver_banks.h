#pragma once

// The sound driver's list of effect banks read back from game memory: each listed bank's
// address and id, and whether it lies in freed memory: in the heap, yet not at the start of a
// block in use (in a free block, or inside a block given out again since). A freed bank still
// listed is a use of freed memory; tests of a battle's exit read it.

#include <cstdint>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_core/memory/memory.h"

namespace qel_testkit::battle {

inline constexpr std::uint32_t kEffectBankList =
    game_globals::sound_effect_bank_list;                     // the first listed bank
inline constexpr std::uint32_t kBankNext = 28, kBankId = 20;  // in a bank's header
inline constexpr std::uint32_t kMostListedBanks = 64;

struct ListedBank {
  std::uint32_t address = 0;
  std::uint16_t id = 0;
  bool in_freed_memory = false;  // false for a bank outside the heap (the driver's own)
};

// At most `kMostListedBanks` banks, in list order; the heap walked at most 100,000 blocks.
std::vector<ListedBank> listed_effect_banks(qel_core::memory::GameMemory& memory);

}  // namespace qel_testkit::battle
