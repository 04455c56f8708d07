#pragma once

// Tables the game's executable brings into RAM for the geometry routines (sine and cosine,
// roots, inverse roots, arctangent), with contents of this kit's own making that the routines
// work with: the retail tables are data of the disc.

#include <cmath>
#include <cstdint>
#include <expected>
#include <string>

#include "qel_core/memory.h"

namespace qel_testkit::geometry_tables {

inline constexpr std::uint32_t kSinCos = 0x800523F0;  // 4096 words: sine low, cosine high
inline constexpr std::uint32_t kRoots = 0x80056980;   // s16 by mantissa 64..255 (from 0x80056A00)
inline constexpr std::uint32_t kInverseRoots = 0x80056B14;  // likewise, from 0x80056B94
inline constexpr std::uint32_t kArctangent = 0x80057030;  // 1025 halfwords
inline constexpr double kPi = 3.14159265358979323846;

inline std::int16_t sine(unsigned i) {
  return static_cast<std::int16_t>(std::lround(4096 * std::sin(2 * kPi * i / 4096)));
}
inline std::int16_t cosine(unsigned i) {
  return static_cast<std::int16_t>(std::lround(4096 * std::cos(2 * kPi * i / 4096)));
}
inline std::int16_t root(unsigned m) {
  return static_cast<std::int16_t>(std::lround(512 * std::sqrt(m)));
}
inline std::int16_t inverse_root(unsigned m) {
  return m < 64 ? 0 : static_cast<std::int16_t>(std::lround(32768 / std::sqrt(m)));
}
inline std::int16_t arctangent(unsigned i) {
  return static_cast<std::int16_t>(std::lround(std::atan(i / 1024.0) * 2048 / kPi));
}

// Writes all four tables at their console addresses.
inline std::expected<void, std::string> install(qel_core::memory::GameMemory& memory) {
  auto fail = [](const qel_core::memory::OutOfBounds& e) { return std::unexpected(e.message()); };
  for (unsigned i = 0; i < 4096; ++i) {
    const std::uint32_t pair = static_cast<std::uint16_t>(sine(i)) |
                               std::uint32_t{static_cast<std::uint16_t>(cosine(i))} << 16;
    if (auto done = memory.write_u32(kSinCos + 4 * i, pair); !done) return fail(done.error());
  }
  // Both root tables start at mantissa 64; what lies below belongs to other data (the graphics
  // library's packets sit below the root table).
  for (unsigned m = 64; m < 256; ++m) {
    const auto r = static_cast<std::uint16_t>(root(m));
    if (auto done = memory.write_u16(kRoots + 2 * m, r); !done) return fail(done.error());
    const auto s = static_cast<std::uint16_t>(inverse_root(m));
    if (auto done = memory.write_u16(kInverseRoots + 2 * m, s); !done) return fail(done.error());
  }
  for (unsigned i = 0; i <= 1024; ++i) {
    const auto a = static_cast<std::uint16_t>(arctangent(i));
    if (auto done = memory.write_u16(kArctangent + 2 * i, a); !done) return fail(done.error());
  }
  return {};
}

}  // namespace qel_testkit::geometry_tables
