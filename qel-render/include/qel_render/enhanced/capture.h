#pragma once

// A screen the game captured into VRAM: the picture that was presented, kept at the renderer's
// scale, and where the game's native copy of it lies now. Copies share the picture. The frame
// queries and the builder read only where it lies; a record without a picture serves them.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "qel_gfx/gfx.h"
#include "qel_gpu/trace.h"

namespace qel_render::enhanced {

// The texture, its default view and its sampler, bound at bindings 2 and 3 of the draw
// shader (and at 4 and 5 when a pass has no feedback pair).
struct CapturePicture {
  qel_gfx::Texture texture;
  qel_gfx::TextureView view;
  qel_gfx::Sampler sampler;
};

// What the draw pass's uniform says of the capture; a width of 0 means none.
struct CaptureUniform {
  float scale = 0;
  std::uint32_t side = 0;
  std::array<std::uint32_t, 4> rect{};  // x, y, width, height
  bool operator==(const CaptureUniform&) const = default;
};

struct Capture {
  std::shared_ptr<const CapturePicture> picture;
  std::uint32_t scale = 1;  // picture pixels per VRAM pixel
  std::uint32_t side = 0;   // VRAM pixels of picture kept on each side of the screen
  std::optional<qel_gpu::trace::VramRect> rect;  // the game's native copy of the screen
  bool rect_is_display = false;                  // `rect` covers a display area
  // Further copies of the same screen, each with its own covers-a-display flag.
  std::vector<std::pair<qel_gpu::trace::VramRect, bool>> extra_areas;
  std::uint64_t serial = 0;  // one more than the capture it replaced as current
  bool kept = false;         // a detached copy kept only for replaying logged frames

  // A capture of an empty picture of max(width, 1) x max(height, 1), Rgba8Unorm for copies and
  // sampling, read through a linear, clamped sampler; both labelled "screen capture".
  static Capture create(qel_gfx::Device& device, std::uint32_t width, std::uint32_t height);

  // The scale, side and rectangle when `rect` is present; all zero otherwise.
  CaptureUniform uniform() const;
};

}  // namespace qel_render::enhanced
