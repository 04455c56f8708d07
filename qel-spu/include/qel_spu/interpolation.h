#pragma once

// The sound processor's Gaussian interpolation weights, embedded from the hardware data at build
// time.

#include <array>
#include <cstdint>

namespace qel_spu {

// The sound processor's Gaussian interpolation weights, embedded from the hardware data at build
// time.
extern const std::array<std::int16_t, 512> kInterpolationTable;

}  // namespace qel_spu
