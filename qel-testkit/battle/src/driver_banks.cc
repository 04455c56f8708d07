/*
 * Lists the effect banks linked in game memory and tells for each whether the heap still holds it.
 * listed_effect_banks() follows the bank list and asks in_freed_memory(), which walks the heap's
 * block chain from its start for each bank.
 */
#include "qel_testkit/battle/driver_banks.h"

#include "qel_core/game_globals.h"

namespace qel_testkit::battle {
namespace {

using u32 = std::uint32_t;

constexpr u32 kFirstBlock = game_globals::heap_first_block, kTagShift = 21, kTagMask = 0xF;
constexpr u32 kFreeTag = 0, kEndTag = 1, kMostBlocks = 100000, kHeaderBytes = 8;

// Whether the address lies in the heap but is not the start of a block in use.
bool in_freed_memory(qel_core::memory::GameMemory& memory, u32 address) {
  // Block addresses point past an 8-byte header: the next block's address at -8, the info word at
  // -4. An info word of 0x00200000 has tag 1, the end of the chain.
  u32 block = memory.read_u32(kFirstBlock).value_or(0);
  for (u32 n = 0; n < kMostBlocks; ++n) {
    const auto next = memory.read_u32(block - kHeaderBytes), info = memory.read_u32(block - 4);
    if (!next || !info) return false;
    const u32 tag = *info >> kTagShift & kTagMask;
    if (tag == kEndTag) return false;
    if (address >= block - kHeaderBytes && address < *next) {
      return tag == kFreeTag || address != block;
    }
    block = *next;
  }
  return false;
}

}  // namespace

std::vector<ListedBank> listed_effect_banks(qel_core::memory::GameMemory& memory) {
  std::vector<ListedBank> banks;
  u32 bank = memory.read_u32(kEffectBankList).value_or(0);
  // The limit also ends a list that loops. An unreadable bank stops the walk, and the banks found
  // so far are returned.
  while (bank != 0 && banks.size() < kMostListedBanks) {
    const auto id = memory.read_u16(bank + kBankId);
    const auto next = memory.read_u32(bank + kBankNext);
    if (!id || !next) break;
    banks.push_back({bank, *id, in_freed_memory(memory, bank)});
    bank = *next;
  }
  return banks;
}

}  // namespace qel_testkit::battle
