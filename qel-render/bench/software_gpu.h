#pragma once

// The renderer's benchmarks run on the software Vulkan driver.

#include <optional>

#include "qel_render/gpu.h"

namespace qel_render::bench {

inline std::optional<qel_render::gpu::Gpu> software_gpu() {
  auto instance = qel_gfx::Instance::create({});
  if (!instance) return std::nullopt;
  auto gpu = qel_render::gpu::Gpu::open(*instance, {qel_gfx::PowerPreference::None, true});
  if (!gpu) return std::nullopt;
  return std::move(*gpu);
}

}  // namespace qel_render::bench
