#pragma once

// A synthetic field frame for the diorama's suites, traced as the GPU device records one: a
// backdrop fill and backdrop strip, a floor of projected quads seen from a turned, raised
// camera, a model box standing on it, a character sprite on its feet, and the interface's
// window over all, drawn in the console's order.

#include <array>
#include <cmath>
#include <vector>

#include "cameras.h"
#include "qel_gpu/trace.h"
#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced::diorama_frames {

using qel_gpu::trace::Camera;
using qel_gpu::trace::Class;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using namespace qel_render_testkit;

inline constexpr qel_gpu::trace::VramRect kDisplay{0, 0, 320, 240};
inline constexpr Projection kProjection{160, 120, 256};

struct Field {
  Camera camera;
  std::vector<TraceOp> ops;
};

// The camera's rows in plain units: looking down 0.5 rad, turned 0.4 rad.
inline frame::MatrixRows field_rows() {
  const double pitch = 0.5, yaw = 0.4;
  const frame::MatrixRows turn = frame::about_y(yaw);
  const double c = std::cos(pitch), s = std::sin(pitch);
  const frame::MatrixRows tilt{{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
  frame::MatrixRows out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) out[i][j] += tilt[i][k] * turn[k][j];
  return out;
}

// The world point w seen by the camera.
inline std::array<float, 3> seen(const Camera& c, const std::array<float, 3>& w) {
  std::array<float, 3> v = c.translation;
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) v[r] += c.rotation[k * 3 + r] / 4096 * w[k];
  return v;
}

inline Primitive world_quad(const Camera& c, std::array<std::array<float, 3>, 4> corners,
                            Class class_of, std::uint32_t colour) {
  std::array<ViewCorner, 4> view{};
  for (std::size_t k = 0; k < 4; ++k)
    view[k] = {seen(c, corners[k]), colour + std::uint32_t(k) * 0x000010};
  return scene_primitive(Shape::Quad, view, kProjection, class_of);
}

inline Field field() {
  Field f;
  f.camera = frame::camera_of(field_rows(), {0, 0, 900}, {0, 0, 0});
  f.camera.focus_depth = 900;
  f.camera.around = 2;
  TraceBuilder b;
  b.camera(f.camera);
  b.fill({0, 0, 320, 240}, 0x402010);
  const ScreenCorner sky[] = {
      {0, 0, 0x804020}, {320, 0, 0x804020}, {0, 40, 0x602010}, {320, 40, 0x602010}};
  b.primitive(interface_primitive(Shape::Quad, sky));
  // The floor: 8 x 8 tiles of 100 units on the plane y = 0 (the game's y points down).
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      const float x = -400 + 100.0f * float(i), z = -400 + 100.0f * float(j);
      const std::uint32_t colour = (i + j) % 2 ? 0x30A040 : 0x207030;
      b.primitive(world_quad(f.camera,
                             {{{x, 0, z}, {x + 100, 0, z}, {x, 0, z + 100}, {x + 100, 0, z + 100}}},
                             Class::kScene, colour));
    }
  // A model box's front and top, standing on the floor near the centre.
  b.primitive(world_quad(f.camera,
                         {{{-150, -120, -50}, {-150, 0, -50}, {-50, -120, -50}, {-50, 0, -50}}},
                         Class::kModel, 0x2020C0));
  b.primitive(world_quad(
      f.camera, {{{-150, -120, -150}, {-50, -120, -150}, {-150, -120, -50}, {-50, -120, -50}}},
      Class::kModel, 0x4040E0));
  // A character sprite at (100, 0, 50): a board facing the camera, 80 units tall.
  {
    const std::array<float, 3> feet = seen(f.camera, {100, 0, 50});
    const ViewCorner board[] = {{{feet[0] - 20, feet[1] - 80, feet[2]}, 0xE0E0E0},
                                {{feet[0] + 20, feet[1] - 80, feet[2]}, 0xE0E0E0},
                                {{feet[0] - 20, feet[1], feet[2]}, 0xC0C0C0},
                                {{feet[0] + 20, feet[1], feet[2]}, 0xC0C0C0}};
    Primitive p = scene_primitive(Shape::Quad, board, kProjection, Class::kSpritePiece);
    p.owner = 0x8001;
    b.primitive(p);
  }
  // The interface's window.
  const ScreenCorner window[] = {
      {20, 180, 0x101060}, {300, 180, 0x101060}, {20, 230, 0x101060}, {300, 230, 0x101060}};
  b.primitive(interface_primitive(Shape::Quad, window));
  f.ops = b.ops();
  return f;
}

}  // namespace qel_render::enhanced::diorama_frames
