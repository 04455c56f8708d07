#pragma once

// FNV-1a 64: the digest that tells memory, overlays, trace and movie data apart.

#include <cstdint>
#include <cstring>
#include <span>

namespace qel_core {

inline constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325;
inline constexpr std::uint64_t kFnvPrime = 0x100000001b3;

namespace detail {
constexpr std::uint64_t fnv_prime_power(int n) {
  std::uint64_t p = 1;
  for (int k = 0; k < n; k++) p *= kFnvPrime;
  return p;
}
}  // namespace detail

// Continues a running hash over the bytes, in order. A zero byte only multiplies by the prime,
// so eight zero bytes multiply by its eighth power at once: memory is mostly zeros in places.
inline std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes,
                             std::uint64_t hash = kFnvOffsetBasis) {
  constexpr std::uint64_t kPrimeToTheEighth = detail::fnv_prime_power(8);
  const std::uint8_t* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (word == 0) {
      hash *= kPrimeToTheEighth;
      continue;
    }
    for (std::size_t k = 0; k < 8; k++) hash = (hash ^ p[i + k]) * kFnvPrime;
  }
  for (; i < n; i++) hash = (hash ^ p[i]) * kFnvPrime;
  return hash;
}

}  // namespace qel_core
