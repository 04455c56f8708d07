/*
 * Builds synthetic GPU traces for render tests: free functions turn corner lists into primitives,
 * and the builder collects operations in call order. Both primitive functions copy the drawing
 * state from a Look, convert each corner to a traced vertex and share one step that writes the
 * vertices into the primitive. Interface corners are only shifted by the drawing offset, while
 * scene corners are projected and also record view point, depth, class and projection. Taking the
 * operations or ending a trace empties the builder, but its identity counter runs on.
 */
#include "qel_render_testkit/trace_builder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace qel_render_testkit {

namespace {

using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceVertex;

Primitive from_look(Shape shape, const Look& look) {
  Primitive p;
  p.shape = static_cast<std::uint8_t>(shape);
  p.mode = look.draw_mode;
  p.clut = look.clut;
  p.window = look.window;
  p.mask = look.mask;
  p.area = look.area;
  p.offset_x = look.offset_x;
  p.offset_y = look.offset_y;
  p.textured = look.textured;
  p.raw = look.raw;
  p.semi = look.semi;
  p.gouraud = look.gouraud;
  p.dither = look.dither;
  return p;
}

// A rectangle's four traced corners from its top-left and bottom-right ones.
std::array<TraceVertex, 4> rectangle(const TraceVertex& a, const TraceVertex& b) {
  // Starting from copies of a keeps its colour, depth and view on all four corners. (10, 20) and
  // (30, 50) give (10, 20), (30, 20), (10, 50), (30, 50).
  std::array<TraceVertex, 4> v{a, a, a, a};
  v[1].x = v[3].x = b.x;
  v[2].y = v[3].y = b.y;
  v[1].u = v[3].u = b.u;
  v[2].v = v[3].v = b.v;
  // The position is rebuilt from the whole-pixel x and y, so a fraction left by projection is
  // dropped.
  for (TraceVertex& corner : v)
    corner.position = {static_cast<float>(corner.x), static_cast<float>(corner.y)};
  return v;
}

std::size_t used(Shape shape) {
  return shape == Shape::Triangle ? 3 : shape == Shape::Line ? 2 : 4;
}

// A rectangle takes its first two corners as opposite ones and ignores the rest. Other shapes copy
// at most used(shape) corners: a triangle given five takes three, and with too few the remaining
// vertices stay as they were.
void place(Primitive& p, Shape shape, std::span<const TraceVertex> corners) {
  if (shape == Shape::Rectangle && corners.size() >= 2) {
    const auto four = rectangle(corners[0], corners[1]);
    std::copy(four.begin(), four.end(), p.vertices.begin());
    return;
  }
  const std::size_t n = std::min(corners.size(), used(shape));
  std::copy_n(corners.begin(), n, p.vertices.begin());
}

}  // namespace

Primitive interface_primitive(Shape shape, std::span<const ScreenCorner> corners,
                              const Look& look) {
  Primitive p = from_look(shape, look);
  std::vector<TraceVertex> traced;
  for (const ScreenCorner& c : corners) {
    TraceVertex v;
    v.x = c.x + look.offset_x;
    v.y = c.y + look.offset_y;
    v.position = {static_cast<float>(v.x), static_cast<float>(v.y)};
    // Only the low 24 bits are colour; 0x12ABCDEF becomes 0xABCDEF.
    v.colour = c.colour & 0xFFFFFF;
    v.u = static_cast<std::uint16_t>(c.u);
    v.v = static_cast<std::uint16_t>(c.v);
    traced.push_back(v);
  }
  place(p, shape, traced);
  return p;
}

Primitive scene_primitive(Shape shape, std::span<const ViewCorner> corners,
                          const Projection& projection, qel_gpu::trace::Class class_of,
                          const Look& look) {
  Primitive p = from_look(shape, look);
  std::vector<TraceVertex> traced;
  for (const ViewCorner& c : corners) {
    const auto [x, y, z] = c.point;
    // Perspective divide: with centre 160, h 300, x 50 and z 500 this is 160 + 30 = 190 before the
    // offset. z must not be zero, and the result must fit the integer conversion below.
    const float sx = projection.x + projection.h * x / z + look.offset_x;
    const float sy = projection.y + projection.h * y / z + look.offset_y;
    TraceVertex v;
    v.view = c.point;
    v.position = {sx, sy};
    // Floor and not a bare cast, which would round towards zero and put -0.5 in pixel 0 instead of
    // -1.
    v.x = static_cast<std::int32_t>(std::floor(sx));
    v.y = static_cast<std::int32_t>(std::floor(sy));
    // Rounded first, then held to 1 to 65535, so a z of 0.4 is stored as 1.
    v.depth = std::clamp(std::round(z), 1.0f, 65535.0f);
    v.colour = c.colour & 0xFFFFFF;
    v.u = static_cast<std::uint16_t>(c.u);
    v.v = static_cast<std::uint16_t>(c.v);
    traced.push_back(v);
  }
  place(p, shape, traced);
  p.class_of = class_of;
  // The centre is packed with x in the low half and y in the high half: (160, 120) gives
  // 0x007800A0. The drawing offset is not part of it.
  p.projection =
      std::pair{static_cast<std::uint32_t>(static_cast<std::uint16_t>(projection.x)) |
                    static_cast<std::uint32_t>(static_cast<std::uint16_t>(projection.y)) << 16,
                projection.h};
  return p;
}

TraceBuilder& TraceBuilder::primitive(Primitive primitive) {
  ops_.emplace_back(std::move(primitive));
  return *this;
}

TraceBuilder& TraceBuilder::fill(qel_gpu::trace::VramRect rect, std::uint32_t colour) {
  ops_.emplace_back(qel_gpu::trace::Fill{rect, colour & 0xFFFFFF});
  return *this;
}

TraceBuilder& TraceBuilder::upload(qel_gpu::trace::VramRect rect,
                                   std::vector<std::uint16_t> words) {
  ops_.emplace_back(qel_gpu::trace::Write{
      std::make_shared<const std::vector<std::uint16_t>>(std::move(words)), rect, true});
  return *this;
}

// Adds two operations: the copy, then a write of the words the destination holds afterwards. The
// write's last flag is false here and true for an upload.
TraceBuilder& TraceBuilder::copy(const qel_gpu::trace::Copy& copy,
                                 std::vector<std::uint16_t> destination) {
  ops_.emplace_back(copy);
  ops_.emplace_back(qel_gpu::trace::Write{
      std::make_shared<const std::vector<std::uint16_t>>(std::move(destination)),
      {copy.destination_x, copy.destination_y, copy.width, copy.height},
      false});
  return *this;
}

TraceBuilder& TraceBuilder::vblank() {
  ops_.emplace_back(qel_gpu::trace::VBlank{});
  return *this;
}

TraceBuilder& TraceBuilder::camera(const qel_gpu::trace::Camera& camera) {
  ops_.emplace_back(camera);
  return *this;
}

TraceBuilder& TraceBuilder::placement(const qel_gpu::trace::Placement& placement) {
  ops_.emplace_back(placement);
  return *this;
}

TraceBuilder& TraceBuilder::eye(const qel_gpu::trace::ViewPoint& eye) {
  ops_.emplace_back(eye);
  return *this;
}

TraceBuilder& TraceBuilder::history(std::optional<std::uint64_t> oldest, std::uint64_t frame,
                                    bool checkpoint) {
  ops_.emplace_back(qel_gpu::trace::History{oldest, frame, checkpoint});
  return *this;
}

// Hands over the bare operations without an identity and leaves the builder empty.
std::vector<qel_gpu::trace::TraceOp> TraceBuilder::ops() { return std::exchange(ops_, {}); }

qel_gpu::trace::Trace TraceBuilder::end(std::optional<std::uint16_t> backdrop_depth,
                                        std::optional<std::uint16_t> zoom) {
  // The identity goes in last, so it closes the trace, and each ended trace takes the next number.
  ops_.emplace_back(qel_gpu::trace::Identity{std::nullopt, next_id_++});
  qel_gpu::trace::Trace trace{std::move(ops_), backdrop_depth, zoom};
  // A moved-from vector has no specified contents, so it is cleared before the builder is used
  // again.
  ops_.clear();
  return trace;
}

}  // namespace qel_render_testkit
