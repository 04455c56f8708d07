#pragma once

// A synthetic disc's boot executable bytes at a console address, for the disc tests.

#include <cstddef>

#include "qel_testkit/battle/battle_disc.h"
#include "qel_testkit/disc/tessalune_disc.h"

namespace qel_testkit::battle {

// The executable's `n` bytes at `address`; none when they lie past its end.
inline Bytes text_at(const disc::TessaluneDisc& d, u32 address, std::size_t n) {
  constexpr std::size_t kHeaderBytes = 2048;
  const Bytes exe = d.executable();
  const std::size_t at = kHeaderBytes + (address - disc::TessaluneDisc::kTextAddress);
  if (at + n > exe.size()) return {};
  return Bytes(exe.begin() + at, exe.begin() + at + n);
}

}  // namespace qel_testkit::battle
