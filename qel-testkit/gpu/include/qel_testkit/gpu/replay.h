#pragma once

// Command words as tests write them, and the replay of a draw trace's records onto a processor
// that does not trace: writes, fills and copies issued again, primitives as commands with the
// registers they were drawn with.

#include <cstdint>
#include <vector>

#include "qel_gpu/gpu.h"
#include "qel_gpu/trace.h"

namespace qel_gpu {

// A vertex or position word.
constexpr std::uint32_t xy(int x, int y) {
  return (static_cast<std::uint32_t>(x) & 0x7FF) | (static_cast<std::uint32_t>(y) & 0x7FF) << 16;
}

namespace replay {

// The drawing command that traces as the primitive (without the registers).
std::vector<std::uint32_t> primitive_command(const trace::Primitive& p);

// Sets the primitive's draw mode, window, area, offset and mask, then draws it.
void primitive(Gpu& gpu, const trace::Primitive& p);

// Issues a write (without masking), a fill, a copy or a primitive again; other records change
// nothing. A copy's destination write follows it in the trace and holds its result.
void op(Gpu& gpu, const trace::TraceOp& op);

}  // namespace replay
}  // namespace qel_gpu
