// The packets an arena ordering table links, read back from a suite's module memory: from the
// table's far end, in the order the processor takes them, the table's own entries and the
// library's end packet left out. A chain that loops fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace arena_test {

// `Host`: a suite's world with `word` at a console address.
template <class Host>
std::vector<std::uint32_t> ot_chain(const Host& host, std::uint32_t ot, std::uint32_t entries,
                                    std::uint32_t end_packet) {
  constexpr std::uint32_t kTerminator = 0xFFFFFF;
  std::vector<std::uint32_t> out;
  std::set<std::uint32_t> seen;
  for (std::uint32_t p = host.word(ot + 4 * (entries - 1)) & kTerminator; p != kTerminator;
       p = host.word(0x80000000 | p) & kTerminator) {
    const std::uint32_t a = 0x80000000 | p;
    if (!seen.insert(a).second) {
      ADD_FAILURE() << "the chain loops";
      break;
    }
    if ((a < ot || a >= ot + 4 * entries) && a != end_packet) out.push_back(a);
  }
  return out;
}

}  // namespace arena_test
