#pragma once

// Synthetic draw traces as the GPU device records them: interface primitives at given screen
// positions, scene primitives projected from camera space through a plane distance H, fills,
// uploads, copies, vertical blanks, the game's presentation records and end markers.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qel_gpu/trace.h"

namespace qel_render_testkit {

enum class Shape : std::uint8_t { Triangle = 0, Quad = 1, Rectangle = 2, Line = 3 };

// The registers and command bits a primitive is drawn with.
struct Look {
  std::uint32_t draw_mode = 0;  // page x / 64, page y / 256, semi mode, colour depth
  std::uint16_t clut = 0;
  std::uint32_t window = 0;
  std::uint32_t mask = 0;
  std::array<std::uint16_t, 4> area{0, 0, 1023, 511};
  std::int16_t offset_x = 0, offset_y = 0;  // drawing offset, added into the positions
  bool textured = false, raw = false, semi = false, gouraud = false, dither = false;
};

struct ScreenCorner {
  std::int32_t x = 0, y = 0;
  std::uint32_t colour = 0x808080;
  std::int16_t u = 0, v = 0;
};

struct ViewCorner {
  std::array<float, 3> point{};  // camera space, z ahead
  std::uint32_t colour = 0x808080;
  std::int16_t u = 0, v = 0;
};

// The geometry engine's screen offset and plane distance.
struct Projection {
  std::int16_t x = 160, y = 120;
  std::uint16_t h = 256;
};

// A primitive drawn at the screen corners, with no projection: the interface class. A
// rectangle takes its top-left and bottom-right corners and is traced with four.
qel_gpu::trace::Primitive interface_primitive(Shape shape, std::span<const ScreenCorner> corners,
                                              const Look& look = {});
// A primitive whose corners the geometry engine projected: screen = offset + H (x / z, y / z)
// plus the drawing offset, depth the rounded z (at least 1), the camera-space point kept.
qel_gpu::trace::Primitive scene_primitive(Shape shape, std::span<const ViewCorner> corners,
                                          const Projection& projection,
                                          qel_gpu::trace::Class class_of, const Look& look = {});

class TraceBuilder {
 public:
  // End markers count from `first_id`.
  explicit TraceBuilder(std::uint64_t first_id = 1) : next_id_(first_id) {}

  TraceBuilder& primitive(qel_gpu::trace::Primitive primitive);
  TraceBuilder& fill(qel_gpu::trace::VramRect rect, std::uint32_t colour);
  TraceBuilder& upload(qel_gpu::trace::VramRect rect, std::vector<std::uint16_t> words);
  // A copy, followed as the device follows it by the write of the destination's new words,
  // which the caller gives.
  TraceBuilder& copy(const qel_gpu::trace::Copy& copy, std::vector<std::uint16_t> destination);
  TraceBuilder& vblank();
  TraceBuilder& camera(const qel_gpu::trace::Camera& camera);
  TraceBuilder& placement(const qel_gpu::trace::Placement& placement);
  TraceBuilder& eye(const qel_gpu::trace::ViewPoint& eye);
  TraceBuilder& history(std::optional<std::uint64_t> oldest, std::uint64_t frame, bool checkpoint);
  // The records so far without an end marker, as the renderer's walks take them; the builder
  // starts a new trace.
  std::vector<qel_gpu::trace::TraceOp> ops();
  // Ends the frame with its marker and hands the trace over; the builder starts a new one.
  qel_gpu::trace::Trace end(std::optional<std::uint16_t> backdrop_depth = std::nullopt,
                            std::optional<std::uint16_t> zoom = std::nullopt);

 private:
  std::vector<qel_gpu::trace::TraceOp> ops_;
  std::uint64_t next_id_;
};

}  // namespace qel_render_testkit
