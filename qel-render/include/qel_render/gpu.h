#pragma once

// The host's GPU device record, from which every renderer is created, and the one readback of
// a finished colour texture into main memory (for screenshots, not per frame).

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "qel_gfx/gfx.h"

namespace qel_render::gpu {

struct GpuError {
  enum class Kind { Adapter, Device };
  Kind kind;
  // The GPU layer's own error.
  qel_gfx::Error error;
  // "no suitable GPU adapter: …" or "GPU device request failed: …".
  std::string text() const;
};

// Copying the record shares its handles.
struct Gpu {
  qel_gfx::Instance instance;
  qel_gfx::Adapter adapter;
  qel_gfx::Device device;
  qel_gfx::Queue queue;

  // The adapter the options ask for, then a device labelled "qel" with the adapter's own
  // limits and no optional features.
  static std::expected<Gpu, GpuError> open(const qel_gfx::Instance& instance,
                                           const qel_gfx::RequestAdapterOptions& options);
  // For the window: a high-performance adapter that can present to the surface, no fallback.
  static std::expected<Gpu, GpuError> create(const qel_gfx::Instance& instance,
                                             const qel_gfx::Surface& surface);
};

// The texture's pixels as tight RGBA8 rows, top row first, after every command submitted
// before it has run. Blue-first formats are swapped to RGBA; sRGB bytes stay as stored.
// Formats other than the 8-bit RGBA and BGRA ones are refused.
std::expected<std::vector<std::uint8_t>, std::string> read_rgba8(qel_gfx::Device& device,
                                                                 qel_gfx::Queue& queue,
                                                                 const qel_gfx::Texture& texture);

// Bytes per row of a copy: width × 4 rounded up to the layer's 256-byte alignment.
std::uint32_t padded_row_bytes(std::uint32_t width);

// Keeps the first `row` bytes of each `padded`-byte row, swapping blue and red when asked.
std::vector<std::uint8_t> unpad_rows(std::span<const std::uint8_t> padded_rows,
                                     std::uint32_t padded, std::uint32_t row, std::uint32_t height,
                                     bool swap_blue_red);

}  // namespace qel_render::gpu
