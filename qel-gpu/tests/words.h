#pragma once

// Command words as tests write them.

#include <cstdint>
#include <initializer_list>

#include "qel_gpu/gpu.h"

namespace qel_gpu {

inline void feed(Gpu& gpu, std::initializer_list<std::uint32_t> words) {
  for (std::uint32_t w : words) {
    gpu.write_gp0(w);
  }
}

// A vertex or position word.
inline std::uint32_t xy(int x, int y) {
  return (static_cast<std::uint32_t>(x) & 0x7FF) | (static_cast<std::uint32_t>(y) & 0x7FF) << 16;
}

}  // namespace qel_gpu
