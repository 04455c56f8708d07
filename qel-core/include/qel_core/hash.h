#pragma once

// FNV-1a 64: the digest that tells memory, overlays, trace and movie data apart.

#include <cstdint>
#include <span>

namespace qel_core {

inline constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325;
inline constexpr std::uint64_t kFnvPrime = 0x100000001b3;

// Continues a running hash over the bytes, in order.
inline std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes,
                             std::uint64_t hash = kFnvOffsetBasis) {
  for (const std::uint8_t b : bytes) hash = (hash ^ b) * kFnvPrime;
  return hash;
}

}  // namespace qel_core
