/*
 * Appends little-endian halfwords and words to a byte vector, pads it to a multiple of four, and
 * patches a word already written, so a caller can reserve an offset, append the data and fill the
 * offset in afterwards.
 */
#pragma once

// Little-endian words appended to and set in the kit's files.

#include <cstdint>
#include <vector>

namespace qel_testkit::worldmap::bytes {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
  put16(b, static_cast<std::uint16_t>(v));
  put16(b, static_cast<std::uint16_t>(v >> 16));
}
// Overwrites in place, so at + 4 must not exceed b.size().
inline void set32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (std::size_t k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}
inline void align4(Bytes& b) {
  while (b.size() % 4 != 0) b.push_back(0);
}
inline std::uint32_t here(const Bytes& b) { return static_cast<std::uint32_t>(b.size()); }

}  // namespace qel_testkit::worldmap::bytes
