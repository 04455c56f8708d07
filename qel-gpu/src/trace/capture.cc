#include "qel_gpu/gpu.h"

// The trace's side of the command intake. Commands are not yet turned into records: these are
// the places the capture of primitives, fills, copies and uploads attaches to.

namespace qel_gpu {

void Gpu::trace_before_command(std::span<const std::uint32_t>) {}

void Gpu::trace_command(std::span<const std::uint32_t>) {}

void Gpu::trace_write(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, bool) {}

void Gpu::trace_vblank() {
  if (trace) {
    trace->vblank();
  }
}

}  // namespace qel_gpu
