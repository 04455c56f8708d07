#pragma once

// Decals: subtractive, semi-transparent, textured world quads laid on other world polygons.
// Replayed with depth-tested ordering, floor pieces the game drew after a decal would cover
// it, so the replay moves each decal to just after the last floor piece it lies on. The order
// is a permutation of the replayed ops' indices, kept per tracked frame and view state.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "qel_gpu/trace.h"
#include "qel_render/enhanced/frame/layering.h"
#include "qel_render/enhanced/queries.h"

namespace qel_render::enhanced::frame {

using Point2 = std::array<float, 2>;
using Point3 = std::array<float, 3>;

// A convex polygon of at most 16 points, without allocation.
struct Polygon {
  static constexpr std::size_t kMost = 16;
  std::array<Point2, kMost> points{};
  std::size_t count = 0;

  void add(const Point2& p) {
    if (count < kMost) points[count++] = p;
  }
  // Twice the signed area.
  float area() const;
};

// The subject clipped by each edge of the clip polygon, on the inner side of its winding.
Polygon clipped(const Polygon& subject, const Polygon& clip);

// A primitive's precise screen positions: triangle 0, 1, 2; quad and rectangle 0, 1, 3, 2;
// line 0, 1.
Polygon outline(const qel_gpu::trace::Primitive& primitive);

struct Bounds {
  Point2 min{}, max{};
  bool meets(const Bounds& other) const;  // strictly overlapping
};
Bounds bounds_of(const Polygon& polygon);

struct Decal {
  enum class Under : std::uint8_t { Stop, Skip, Under };

  std::array<Point3, 4> points{};
  Polygon outline;
  Bounds bounds;
  Point2 centre{};
  float h = 1;
  float lift = 0;
  Point3 normal{};
  float d = 0;
  float near = 0;
  float tolerance = 0;

  static std::optional<Decal> of(const qel_gpu::trace::Primitive& primitive,
                                 const std::optional<ScreenOffset>& scene_offset);
  // Whether the primitive is a floor under the decal, stops the search, or is passed over.
  Under under(const qel_gpu::trace::Primitive& primitive) const;
};

// The last position after `from` whose primitive the decal lies on, before anything stops the
// search; positions name ops through the order when there is one.
std::optional<std::size_t> floor_end(const Decal& decal,
                                     std::span<const qel_gpu::trace::TraceOp> ops,
                                     const std::vector<std::uint32_t>* order, std::size_t from,
                                     std::size_t end, const std::optional<ScreenOffset>& offset);

// The replay order of ops[0..end]; empty when nothing moved.
std::vector<std::uint32_t> decal_order(std::span<const qel_gpu::trace::TraceOp> ops,
                                       std::size_t end, const std::optional<ScreenOffset>& offset);

// What the cached order was computed for: the tracked frame, the replay end, the pull-back
// distance's bits and the pull-back's fingerprint.
struct DecalKey {
  FrameKey frame;
  std::size_t end = 0;
  std::uint32_t pull_back = 0;
  std::uint64_t fingerprint = 0;
  bool operator==(const DecalKey&) const = default;
};
using DecalCache = std::optional<std::pair<DecalKey, std::vector<std::uint32_t>>>;

// The cached order when the key matches, else the order computed and cached.
const std::vector<std::uint32_t>& cached_decal_order(DecalCache& cache, const DecalKey& key,
                                                     std::span<const qel_gpu::trace::TraceOp> ops,
                                                     const std::optional<ScreenOffset>& offset);

}  // namespace qel_render::enhanced::frame
