#pragma once

// Questions the renderer asks of a frame's traced primitives: the drawing offset of its 3-D
// scene, whether a primitive takes all its texels from a VRAM rectangle, which screen capture
// the frame samples, the VRAM area a primitive can touch and the texel it reads. They read
// trace data only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "qel_gpu/trace.h"
#include "qel_render/enhanced/capture.h"

namespace qel_render::enhanced {

struct ScreenOffset {
  std::int16_t x = 0, y = 0;
  bool operator==(const ScreenOffset&) const = default;
};

// Used vertices by shape: 3 for a triangle, 2 for a line, else 4.
std::size_t vertex_count(const qel_gpu::trace::Primitive& primitive);
// The VRAM position of the primitive's texture page.
std::array<std::uint32_t, 2> page_origin(const qel_gpu::trace::Primitive& primitive);
// The geometry engine's screen offset, when the primitive went through a projection.
std::optional<ScreenOffset> projection_offset(const qel_gpu::trace::Primitive& primitive);

// The offset most of the frame's projected scene primitives use (the first seen among equal
// counts); none without one.
std::optional<ScreenOffset> scene_offset(std::span<const qel_gpu::trace::TraceOp> ops);

// Whether a textured 15-bit polygon or sprite reads every texel from the rectangle (edges
// included), over the part of it within its drawing area.
bool samples(const qel_gpu::trace::Primitive& primitive, const qel_gpu::trace::VramRect& rect);

// The capture the frame's primitives sample: the current one, else the first previous one not
// kept that is sampled, else the current one.
const Capture& sampled_screen(const Capture& current, std::span<const Capture> previous,
                              std::span<const qel_gpu::trace::TraceOp> ops);

// The drawing area, narrowed to the primitive's own extent when wider than 512 pixels.
qel_gpu::trace::VramRect raw_bounds(const qel_gpu::trace::Primitive& primitive);

inline constexpr std::size_t kVramWords = 1024 * 512;
inline constexpr std::size_t kBands = 64;
inline constexpr std::size_t kBandWords = 8 * 1024;  // eight rows
using VramBand = std::array<std::uint16_t, kBandWords>;

// The native VRAM copy as one array of 1024 x 512 words or as 64 bands of 8 rows; a band
// that is not there reads as zeros. The words stay the caller's.
class VramWords {
 public:
  explicit VramWords(std::span<const std::uint16_t, kVramWords> words) : words_(words.data()) {}
  explicit VramWords(std::span<const std::shared_ptr<const VramBand>, kBands> bands)
      : bands_(bands.data()) {}

  // The word at (x & 1023, y & 511).
  std::uint16_t at(std::uint32_t x, std::uint32_t y) const {
    x &= 1023;
    y &= 511;
    if (words_) return words_[y * 1024 + x];
    const auto& band = bands_[y / 8];
    return band ? (*band)[(y & 7) * 1024 + x] : 0;
  }

 private:
  const std::uint16_t* words_ = nullptr;
  const std::shared_ptr<const VramBand>* bands_ = nullptr;
};

// The 16-bit texel the primitive reads at (u, v), through its texture window, page and lookup
// table, as the draw shader fetches it.
std::uint16_t texel(const VramWords& vram, const qel_gpu::trace::Primitive& primitive,
                    std::uint8_t u, std::uint8_t v);

}  // namespace qel_render::enhanced
