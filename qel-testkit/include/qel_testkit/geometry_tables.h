#pragma once

// Tables the game's executable brings into RAM for the geometry routines (sine and cosine,
// roots, inverse roots, arctangent), with contents of this kit's own making that the routines
// work with: the retail tables are data of the disc.
//
// The synthetic disc's executable carries the same tables (`runs`).

#include <cmath>
#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_core/memory/memory.h"

namespace qel_testkit::geometry_tables {

inline constexpr std::uint32_t kSinCos =
    game_globals::system_cossin_tbl;  // 4096 words: sine low, cosine high
inline constexpr std::uint32_t kRoots =
    game_globals::system_root_table;  // s16 by mantissa 64..255 (from 0x80056A00)
inline constexpr std::uint32_t kInverseRoots =
    game_globals::system_inverse_root_table;  // likewise, from 0x80056B94
inline constexpr std::uint32_t kArctangent =
    game_globals::system_arctangent_table;  // 1025 halfwords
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

// The four tables as the executable carries them: little-endian bytes by console address. Both
// root tables start at mantissa 64; what lies below belongs to other data (the graphics
// library's packets sit below the root table).
inline std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> runs() {
  auto halves = [](auto value_of, unsigned from, unsigned to) {
    std::vector<std::uint8_t> out;
    for (unsigned i = from; i < to; ++i) {
      const auto h = static_cast<std::uint16_t>(value_of(i));
      out.push_back(static_cast<std::uint8_t>(h));
      out.push_back(static_cast<std::uint8_t>(h >> 8));
    }
    return out;
  };
  std::vector<std::uint8_t> sin_cos;
  for (unsigned i = 0; i < 4096; ++i) {
    for (const std::int16_t h : {sine(i), cosine(i)}) {
      sin_cos.push_back(static_cast<std::uint8_t>(h));
      sin_cos.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(h) >> 8));
    }
  }
  return {{kSinCos, std::move(sin_cos)},
          {kRoots + 2 * 64, halves(root, 64, 256)},
          {kInverseRoots + 2 * 64, halves(inverse_root, 64, 256)},
          {kArctangent, halves(arctangent, 0, 1025)}};
}

// Writes all four tables at their console addresses.
inline std::expected<void, std::string> install(qel_core::memory::GameMemory& memory) {
  for (const auto& [address, bytes] : runs()) {
    if (auto done = memory.write(address, bytes); !done)
      return std::unexpected(done.error().message());
  }
  return {};
}

}  // namespace qel_testkit::geometry_tables
