#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace qel_testkit::text {

using Bytes = std::vector<std::uint8_t>;

// A text resource table as the game reads it: a key word, a word it does not read, a u16 offset
// per entry from the table's start, then the entries' game texts.
Bytes resource_table(std::uint16_t key, const std::vector<Bytes>& entries);

// The code table: a byte pair (first, second) per 16-bit character code.
Bytes code_table(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& pairs);

// An offset-table block: a u32 count, a u32 offset per part from the block's start, then the
// parts word-aligned. The system text file unpacked is one, with its tables by number; tables
// not given are empty resource tables.
Bytes offset_block(const std::vector<Bytes>& parts);
Bytes system_text(const std::map<std::uint32_t, Bytes>& tables);

}  // namespace qel_testkit::text
