#pragma once

// The builder's geometric roads beside the plain one, each appending triangles (three vertices
// each) to a vertex vector: the interface with the console's exact pixel coverage as one
// rectangle per covered row, interface lines as runs of one-pixel-thick rectangles, scene
// triangles clipped at the near plane of a camera within the scene, world triangles grown by
// half a pixel so neighbours leave no cracks, and strips beside primitives that sample a
// captured or fed-back screen so the picture continues into the widened margins.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "qel_gpu/raster.h"
#include "qel_gpu/trace.h"
#include "qel_render/enhanced/vertex.h"

namespace qel_render::enhanced {

// The near plane of a camera within the scene.
struct Near {
  std::array<float, 2> scale{};
  std::array<float, 2> centre{};  // screen centre
  float distance = 0;
};

// One rectangle per row the console fills of the triangle at the integer points within the
// drawing area, its attributes interpolated screen-linearly at the pixel corners from the
// converted vertices; returns the number of rows.
std::uint32_t push_rows(std::vector<Vertex>& out,
                        const std::array<qel_gpu::raster::Point, 3>& points,
                        const std::array<Vertex, 3>& corners,
                        const qel_gpu::raster::ClipRect& drawing_area);

// The console's pixels of the line between the integer points, as runs along its major axis,
// with colour along it and the rest from the first vertex; nothing for a line longer than
// 1023 pixels, which the console never draws.
void push_line(std::vector<Vertex>& out, qel_gpu::raster::Point a, qel_gpu::raster::Point b,
               const Vertex& start, const Vertex& end);

struct ClipCorner {
  std::array<float, 3> point{};  // camera space
  Vertex vertex;
};

// The triangle's part at or beyond the near distance, projected again through the near plane,
// `offset` being the primitive's screen offset plus drawing offset.
void push_clipped(std::vector<Vertex>& out, const std::array<ClipCorner, 3>& corners,
                  const Near& near, std::array<float, 2> offset, bool vertex_snapping,
                  bool perspective);

// The triangle with every edge moved outward by half a pixel (sharp corners by at most two),
// or unchanged when degenerate or when that would change a depth or weight twofold.
void grow(std::vector<Vertex>& out, const std::array<Vertex, 3>& corners);

using Edge = std::array<std::size_t, 2>;
// Makes an edge vertex's outer copy on the left (false) or right (true) side.
using OuterVertex = std::function<Vertex(const Vertex&, bool right)>;

// For every edge in order whose two vertices have u within 0.01 of the left and then of the
// right texel coordinate, the strip between the edge and its outer copies.
void push_sides(std::vector<Vertex>& out, std::span<const Vertex> corners,
                std::span<const Edge> edges, float left_u, float right_u, const OuterVertex& outer);

// Strips `side` texels wide beyond the captured screen's left and right edges, for a triangle
// (3 corners) or quad (4) whose texels lie in the capture.
void push_capture_sides(std::vector<Vertex>& out, std::span<const Vertex> corners,
                        const qel_gpu::trace::VramRect& capture, std::uint32_t side,
                        std::array<std::uint32_t, 2> page_origin);

// Strips reaching `widen` + 1 pixels beyond the fed-back screen's left and right edges.
void push_feedback_sides(std::vector<Vertex>& out, std::span<const Vertex> corners,
                         const qel_gpu::trace::VramRect& feedback, std::uint32_t widen);

}  // namespace qel_render::enhanced
