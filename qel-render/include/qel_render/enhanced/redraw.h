#pragma once

// From which frame start of a trace a VRAM rectangle was drawn over completely, painted into a
// one-bit map of the rectangle frame by frame from the trace's end backwards; and the
// semi-transparent rectangles that draw a displayed picture with the mask bit, which never
// count as drawing over it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qel_gpu/trace.h"

namespace qel_render::enhanced {

class Coverage {
 public:
  explicit Coverage(const qel_gpu::trace::VramRect& rect);

  // Marks VRAM row `row` from x_start up to x_end (exclusive), within the rectangle.
  void span(std::int64_t row, std::int64_t x_start, std::int64_t x_end);
  // Draws op `index` into the map when it counts; true when it drew and nothing is left.
  bool add(const qel_gpu::trace::TraceOp& op, std::size_t index,
           std::span<const qel_gpu::trace::VramRect> areas, std::span<const std::size_t> blended);

  std::uint64_t left() const { return left_; }

 private:
  void fill(const qel_gpu::trace::VramRect& r);
  bool primitive(const qel_gpu::trace::Primitive& p, std::size_t index,
                 std::span<const qel_gpu::trace::VramRect> areas,
                 std::span<const std::size_t> blended);

  qel_gpu::trace::VramRect rect_;
  std::uint64_t words_;
  std::vector<std::uint64_t> bits_;
  std::uint64_t left_;
};

// The latest of `starts` (increasing op indexes) from which the ops cover the rectangle; none
// when no start does, or the rectangle is empty or larger than VRAM.
std::optional<std::size_t> covered_from(std::span<const qel_gpu::trace::TraceOp> ops,
                                        std::span<const std::size_t> starts,
                                        const qel_gpu::trace::VramRect& rect,
                                        std::span<const qel_gpu::trace::VramRect> areas,
                                        std::span<const std::size_t> blended);

// The semi-transparent rectangles sampling a display area whose texels, as VRAM stands when
// they draw, hold a mask bit; increasing op indexes. VRAM is copied only when one may.
std::vector<std::size_t> blended_pictures(std::span<const qel_gpu::trace::TraceOp> ops,
                                          std::span<const std::uint16_t> vram,
                                          std::span<const qel_gpu::trace::VramRect> areas);

}  // namespace qel_render::enhanced
