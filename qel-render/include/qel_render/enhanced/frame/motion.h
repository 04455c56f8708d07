#pragma once

// Motion between traced frames: the camera and every model placement of a frame matched to
// those of the frame before, each with a short blend, and the re-projection of the frame's 3-D
// primitives through the blended camera or placement. Also the camera-space point of a traced
// vertex, which every re-projection of the renderer shares.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qel_gpu/trace.h"
#include "qel_render/enhanced/frame/view.h"
#include "qel_render/enhanced/queries.h"

namespace qel_render::enhanced::frame {

// What one prepared picture applies to the frame's primitives.
struct Motion {
  Rows scene{};  // this frame's camera space into the blended camera's
  std::uint32_t first = 0;
  // Per placement slot: the rows for a primitive of a moving model, or none.
  std::vector<std::optional<Rows>> placements;

  // The rows for the primitive: its placement's when that slot holds some, else `scene`.
  const Rows& map(const qel_gpu::trace::Primitive& primitive) const;
  // Re-projects the scene primitives (not the interface; at the scene offset when it is known)
  // in place.
  void apply(std::span<qel_gpu::trace::TraceOp> ops,
             std::optional<ScreenOffset> scene_offset) const;
};

// The motion state of one placement of a frame.
struct Placed {
  Track<Affine> track;  // model to world, now and in the frame before
  Affine inverse;       // this frame's camera space back to the model's
};

// The motion state of one traced frame.
struct Moved {
  std::optional<Track<View>> camera;
  std::optional<Affine> inverse;              // camera space to world space
  std::vector<std::optional<Placed>> placed;  // by placement number from `first` on
  std::uint32_t first = 0;

  // The frame's tracks, continuing those of the frame before. No usable camera: no tracks.
  static Moved next(const Moved& previous,
                    std::span<const qel_gpu::trace::Placement> previous_placements,
                    const std::optional<qel_gpu::trace::Camera>& camera,
                    std::span<const qel_gpu::trace::Placement> placements, double now);
  // The camera or some placement is still blending.
  bool moving(double now) const;
  std::optional<Motion> motion(double now) const;
};

// For each placement of the new frame, the previous one it continues, or null: by its record,
// by its source when it has no record, else at the neighbouring record its source's unmatched
// placements point to by majority.
std::vector<const qel_gpu::trace::Placement*> partners(
    std::span<const qel_gpu::trace::Placement> previous,
    std::span<const qel_gpu::trace::Placement> current);
// Same record, same source, the same twelve transform values.
bool same(const qel_gpu::trace::Placement& a, const qel_gpu::trace::Placement& b);

// The camera-space point of vertex i (below 4): traced, or unprojected from its screen
// position and depth; none without either.
std::optional<std::array<float, 3>> view_point(const qel_gpu::trace::Primitive& primitive,
                                               std::size_t i);
// The points of the first n vertices (n at most 4); none when one of them has none.
std::optional<std::array<std::array<float, 3>, 4>> view_points(
    const qel_gpu::trace::Primitive& primitive, std::size_t n);
// The camera-space point at depth z that the primitive's projection draws at screen point s.
std::array<float, 3> unproject(const qel_gpu::trace::Primitive& primitive, std::array<float, 2> s,
                               float z);

// The uploaded VRAM writes among the ops that overlap the rectangle.
std::uint64_t drawn(std::span<const qel_gpu::trace::TraceOp> ops,
                    const qel_gpu::trace::VramRect& rect);
// The primitives, fills and copies among the ops.
std::uint64_t drawing_ops(std::span<const qel_gpu::trace::TraceOp> ops);
// Rounded down, saturated to the i32 range; NaN gives 0.
std::int32_t whole(float v);

}  // namespace qel_render::enhanced::frame
