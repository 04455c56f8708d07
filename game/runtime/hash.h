// FNV-1a 64: the hash that tells overlays' code apart and keys the translations.
#pragma once

#include "runtime/types.h"

namespace fnv {
constexpr u64 kOffsetBasis = 0xCBF29CE484222325ull;
constexpr u64 kPrime = 0x100000001B3ull;

constexpr u64 add(u64 hash, u8 byte) { return (hash ^ byte) * kPrime; }
}  // namespace fnv
