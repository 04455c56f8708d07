#pragma once

// Command words as tests write them (`xy` from the test library), and a tracing processor with
// readers of its records.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "qel_gpu/gpu.h"
#include "qel_testkit/gpu/replay.h"

namespace qel_gpu {

inline void feed(Gpu& gpu, std::initializer_list<std::uint32_t> words) {
  for (std::uint32_t w : words) {
    gpu.write_gp0(w);
  }
}

// A tracing processor past its first hand-off, drawing anywhere, sampling in cells or in the
// drawn list.
inline Gpu traced(bool cells) {
  Gpu gpu;
  gpu.set_trace(true);
  (void)gpu.take(cells);
  feed(gpu, {0xE3000000, 0xE4000000 | 1023 | 511 << 10});
  return gpu;
}

// The records of one kind, in trace order.
template <class T>
std::vector<T> all_of(const std::vector<trace::TraceOp>& ops) {
  std::vector<T> out;
  for (const trace::TraceOp& op : ops) {
    if (const T* t = std::get_if<T>(&op)) {
      out.push_back(*t);
    }
  }
  return out;
}

}  // namespace qel_gpu
