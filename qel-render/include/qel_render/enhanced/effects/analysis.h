#pragma once

// What the scene effects learn of a frame from its draw trace alone: the spread of its depths,
// the depth band of its subjects, and the sprite-drawn characters gathered into one box each
// with the point they stand on.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qel_gpu/trace.h"

namespace qel_render::enhanced::effects {

// The shown rectangle of the console picture, in trace coordinates.
struct DisplayWindow {
  std::uint32_t x0 = 0, y0 = 0, w = 0, h = 0;
};

// The parts of one owner's sprite.
struct SpriteGroup {
  std::vector<std::size_t> parts;             // op indices, in trace order
  std::optional<std::array<float, 3>> floor;  // x, y, depth: the first part's that has one
  std::array<float, 2> min{}, max{};
  std::uint32_t owner = 0;
  float depth = 0;  // the largest mean depth of the parts
};

struct DepthRange {
  float near = 0, middle = 0, far = 0;
  bool operator==(const DepthRange&) const = default;
};

struct SubjectRange {
  float near = 0, far = 0;
  bool operator==(const SubjectRange&) const = default;
};

struct SceneAnalysis {
  std::vector<SpriteGroup> groups;  // those at least 4 wide and 8 high, by first part
  std::optional<DepthRange> depth;  // 10th, 50th and 90th percentiles of the mean depths
  std::optional<SubjectRange> subject;

  static SceneAnalysis of(std::span<const qel_gpu::trace::TraceOp> ops, DisplayWindow window);
};

}  // namespace qel_render::enhanced::effects
