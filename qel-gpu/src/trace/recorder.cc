#include "qel_gpu/trace.h"

namespace qel_gpu::trace {

void Recorder::restart() {
  ops.clear();
  fresh = true;
  identity.reset();
}

void Recorder::vblank() {
  const std::size_t before = ops.size();
  ops.emplace_back(VBlank{});
  if (before >= kKeptOps) {
    restart();
  }
}

}  // namespace qel_gpu::trace
