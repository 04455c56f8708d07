#pragma once

// A frame log: the trace ops that drew one displayed VRAM area's current picture, from the last
// point at which the area was drawn over completely, with the native VRAM as it stood there and
// the presentation records the game gave for the picture.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "qel_gpu/trace.h"
#include "qel_render/enhanced/snapshot.h"

namespace qel_render::enhanced {

using SharedPlacements = std::shared_ptr<const std::vector<qel_gpu::trace::Placement>>;

// The eye, camera and placement group in force.
struct Records {
  std::optional<qel_gpu::trace::ViewPoint> eye;
  std::optional<qel_gpu::trace::Camera> camera;
  SharedPlacements placements = std::make_shared<const std::vector<qel_gpu::trace::Placement>>();
};

struct FrameLog {
  std::vector<qel_gpu::trace::TraceOp> ops;
  std::vector<qel_gpu::trace::TraceOp> spare;  // the list a restart empties and takes again
  std::optional<qel_gpu::trace::ViewPoint> eye;
  std::optional<qel_gpu::trace::Camera> camera;
  SharedPlacements placements = std::make_shared<const std::vector<qel_gpu::trace::Placement>>();
  bool recorded = false;  // eye, camera and placements taken for this picture
  std::shared_ptr<const VramSnapshot> snapshot;  // native VRAM when `ops` began
  qel_gpu::trace::VramRect rect;
  std::uint64_t identity = 0;  // new at every start and restart
};

// Whether the rectangle's top-left corner lies in the log's area and at least half of the
// rectangle with it.
bool shown_by(const FrameLog& log, const qel_gpu::trace::VramRect& rect);

}  // namespace qel_render::enhanced
