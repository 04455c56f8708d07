/*
 * Stores 16- and 32-bit values low byte first over bytes that already exist: nothing here grows
 * the vector, so the caller sizes it before writing.
 */
#pragma once

// Little-endian writes into the kit's files.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qel_testkit::battle::little_endian {

inline void put_u16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  put_u16(out, at, static_cast<std::uint16_t>(v));
  put_u16(out, at + 2, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace qel_testkit::battle::little_endian
