#pragma once

// Little-endian stores into the kit's byte buffers, as the game's files hold their fields.

#include <cstddef>
#include <cstdint>

#include "qel_testkit/sound/adpcm.h"

namespace qel_testkit::sound {

inline void put16(Bytes& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void put32(Bytes& out, std::size_t at, std::uint32_t value) {
  put16(out, at, value & 0xFFFF);
  put16(out, at + 2, value >> 16);
}

}  // namespace qel_testkit::sound
