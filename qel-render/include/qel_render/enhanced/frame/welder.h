#pragma once

// Corners that neighbouring world and model polygons share arrive with sub-pixel positions a
// fraction of a pixel apart, since the geometry engine projects each polygon on its own. The
// welder snaps such a corner onto the first one seen within half a pixel and a small depth
// tolerance, so that the polygons meet at high resolution. Only the sub-pixel position (and
// the camera-space point where both have one) moves; everything else stays as traced.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qel_gpu/trace.h"

namespace qel_render::enhanced::frame {

// One remembered corner of the current frame.
struct Anchor {
  std::optional<std::array<float, 3>> point;
  std::uint64_t cell = 0;
  std::size_t op = 0;  // within the frame's run of ops
  float x = 0, y = 0;
  float depth = 0;
  std::uint32_t next = 0;  // 1 + the previous anchor of the same cell, 0 at the chain's end
};

// The key of a screen cell.
std::uint64_t cell_key(std::int32_t cx, std::int32_t cy);

// Kept between calls so that the table and the anchors are reused, not reallocated.
class Welder {
 public:
  // Welds each frame of the ops (the runs between vertical blanks) on its own.
  void weld(std::span<qel_gpu::trace::TraceOp> ops);
  // Welds the ops of one frame.
  void weld_frame(std::span<qel_gpu::trace::TraceOp> ops);

 private:
  // The slot holding the cell's chain, or the empty slot where it would go.
  std::size_t slot_of(std::uint64_t key) const;

  std::vector<std::uint32_t> table_;  // 0 empty, else 1 + the newest anchor of a cell
  std::vector<Anchor> anchors_;
};

}  // namespace qel_render::enhanced::frame
