#pragma once

// The geometry tables the game's executable brings into RAM (sine and cosine, roots, inverse
// roots, arctangent), filled with this kit's own values for the routines under test: computed
// here, never taken from a disc.

#include <cmath>
#include <cstdint>
#include <expected>
#include <string>

#include "qel_core/memory.h"

namespace qel_testkit::geometry_tables {

constexpr std::uint32_t kSinCos = 0x800523F0;  // 4,096 words: sine low half, cosine high half
constexpr std::uint32_t kRoots = 0x80056980;
constexpr std::uint32_t kInverseRoots = 0x80056B14;
constexpr std::uint32_t kArctangent = 0x80057030;  // 1,025 halfwords
constexpr double kPi = 3.14159265358979323846;

// 4,096 = 1.0, 4,096 units per turn.
inline std::int16_t sine(unsigned i) {
  return std::int16_t(std::lround(4096 * std::sin(2 * kPi * i / 4096)));
}
inline std::int16_t cosine(unsigned i) {
  return std::int16_t(std::lround(4096 * std::cos(2 * kPi * i / 4096)));
}
// Indexed by the mantissa 64..255.
inline std::int16_t root(unsigned m) { return std::int16_t(std::lround(512 * std::sqrt(m))); }
inline std::int16_t inverse_root(unsigned m) {
  return m < 64 ? 0 : std::int16_t(std::lround(32768 / std::sqrt(m)));
}
// The angle of the ratio i / 1,024, in units of 4,096 per turn.
inline std::int16_t arctangent(unsigned i) {
  return std::int16_t(std::lround(std::atan(i / 1024.0) * 2048 / kPi));
}

inline std::expected<void, std::string> install(qel_core::memory::GameMemory& memory) {
  bool ok = true;
  const auto half = [&](std::uint32_t address, std::int16_t v) {
    ok = memory.write_u16(address, std::uint16_t(v)).has_value() && ok;
  };
  for (unsigned i = 0; i < 4096; ++i) {
    half(kSinCos + 4 * i, sine(i));
    half(kSinCos + 4 * i + 2, cosine(i));
  }
  for (unsigned m = 0; m < 256; ++m) {
    half(kRoots + 2 * m, m < 64 ? 0 : root(m));
    half(kInverseRoots + 2 * m, inverse_root(m));
  }
  for (unsigned i = 0; i <= 1024; ++i) half(kArctangent + 2 * i, arctangent(i));
  if (!ok) return std::unexpected("the geometry tables lie outside the game memory");
  return {};
}

}  // namespace qel_testkit::geometry_tables
