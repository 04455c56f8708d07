#include <memory>
#include <vector>

#include "qel_gpu/gpu.h"

// The trace's side of the command intake. Commands are not yet turned into records: these are
// the places the capture of primitives, fills, copies and uploads attaches to.

namespace qel_gpu {

void Gpu::trace_before_command(std::span<const std::uint32_t>) {}

void Gpu::trace_command(std::span<const std::uint32_t>) {}

void Gpu::trace_write(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, bool) {}

void Gpu::trace_source(std::uint32_t address) {
  if (trace) {
    trace->source = address;
  }
}

void Gpu::trace_projection_iter(std::uint32_t, const trace::RingRuns&, const trace::RingRuns&,
                                const trace::RingRuns&) {}

void Gpu::keep_presentation(Gpu& old) {
  if (!old.trace) {
    return;
  }
  set_trace(true);
  // The loaded memory reaches the trace as one upload: nothing drawn before it still counts.
  const std::span<const std::uint16_t, raster::kVramPixels> vram = pixels.deref();
  trace->fresh = false;
  trace->identity.reset();
  trace->ops.clear();
  trace->ops.emplace_back(
      trace::Write{std::make_shared<const std::vector<std::uint16_t>>(vram.begin(), vram.end()),
                   trace::VramRect{0, 0, raster::kVramWidth, raster::kVramHeight}, true});
  old.trace.reset();
}

void Gpu::trace_vblank() {
  if (trace) {
    trace->vblank();
  }
}

}  // namespace qel_gpu
