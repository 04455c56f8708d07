#pragma once

// The CPU side of rebuilding the game's movies: which decoded macroblocks lie in video memory
// now (followed through each frame's trace), the displayed frame when 24-bit blocks cover it
// all, and its luminance and chrominance planes with the block seams smoothed.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "qel_gpu/gpu.h"
#include "qel_gpu/trace.h"

namespace qel_render::enhanced::movie {

using SharedBlock = std::shared_ptr<const qel_gpu::trace::MovieBlock>;

// The displayed movie frame: its blocks row-major in display order.
struct MovieFrame {
  std::vector<SharedBlock> blocks;
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
};

class MovieTiles {
 public:
  // Blocks kept at most; more than the whole of video memory holds.
  static constexpr std::size_t kMaxTiles = 4096;

  // One frame's trace, in order: blocks enter where the decoder's pixels were uploaded and
  // leave when anything else writes over them.
  void observe(std::span<const qel_gpu::trace::TraceOp> ops);
  // The displayed frame when every one of its 16 x 16 blocks is a 24-bit movie block.
  std::optional<MovieFrame> frame(const qel_gpu::DisplayInfo& display) const;
  // Drops the tiles the video-memory rectangle (x in 16-bit units) overlaps.
  void forget(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);

  // Frames before the movie ends, as this frame's trace reported it.
  std::optional<std::uint16_t> frames_left() const { return frames_left_; }
  std::size_t size() const { return tiles_.size(); }

 private:
  void insert(const qel_gpu::trace::MovieBlockAt& at);
  void forget_primitive(const qel_gpu::trace::Primitive& primitive);

  std::map<std::pair<std::uint16_t, std::uint16_t>, SharedBlock> tiles_;
  std::optional<std::uint16_t> frames_left_;
};

// A rebuilt frame: width = 16 x columns, height = 16 x rows.
struct Planes {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<float> luminance;  // width x height
  // (width / 2) x (height / 2) texels: Cb, Cr, the mean of the four luminance samples under
  // it, 0.
  std::vector<float> chrominance;
};

// The frame's planes, seams smoothed. The blocks must number columns x rows.
Planes planes(std::span<const SharedBlock> blocks, std::uint32_t columns, std::uint32_t rows);

// Smooths every 8-sample seam of a width x height plane, vertical seams first; `strengths`
// holds one quantiser scale per 8 x 8 block, width / 8 a row.
void deblock(std::span<float> plane, std::uint32_t width, std::uint32_t height,
             std::span<const float> strengths, bool luminance);

// Filters across one seam: `index` is the first sample past it, `step` the distance between
// samples across it. The caller keeps four samples either side within the plane.
void smooth_seam(std::span<float> plane, std::size_t index, std::size_t step, float strength,
                 bool luminance);

}  // namespace qel_render::enhanced::movie
