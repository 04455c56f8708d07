// What the battle drawing and stage worlds share: the doubles' log read back one tag at a time,
// and an ordering table cleared to its end.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "qel_testkit/console_memory.h"

namespace battle_world {

using u32 = std::uint32_t;

// A log record of the doubles: its tag and the rest of its words.
template <u32 kWords>
struct Call {
  u32 tag;
  std::array<u32, kWords - 1> args;
};

// The records with the tag, in the order logged, from a log that holds a count and then
// `kWords` words a record; never more than the log's capacity, whatever the count says.
template <u32 kWords>
std::vector<Call<kWords>> calls_with(const std::uint8_t* memory, u32 log, u32 capacity, u32 tag) {
  const auto word = [memory](u32 a) { return console_memory::word(memory, a); };
  std::vector<Call<kWords>> out;
  const u32 n = std::min(word(log), capacity);
  for (u32 k = 0; k < n; k++) {
    const u32 r = log + 4 + 4 * kWords * k;
    if (word(r) != tag) continue;
    Call<kWords> c{tag, {}};
    for (u32 i = 0; i + 1 < kWords; i++) c.args[i] = word(r + 4 + 4 * i);
    out.push_back(c);
  }
  return out;
}

// Every entry of the table at `ot` set to the end marker.
inline void clear_ot(std::uint8_t* memory, u32 ot, u32 entries, u32 end) {
  for (u32 k = 0; k < entries; ++k) console_memory::set_word(memory, ot + 4 * k, end);
}

}  // namespace battle_world
