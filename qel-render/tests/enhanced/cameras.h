#pragma once

// Traced cameras for the frame renderer's suites, from plain matrix rows.

#include <array>
#include <cmath>

#include "qel_gpu/trace.h"

namespace qel_render::enhanced::frame {

using MatrixRows = std::array<std::array<double, 3>, 3>;

inline constexpr MatrixRows kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// A camera of the matrix (rows, plain units, traced in 4.12 columns), the translation and the
// focus.
inline qel_gpu::trace::Camera camera_of(const MatrixRows& rows, std::array<float, 3> t,
                                        std::array<float, 3> focus = {}) {
  qel_gpu::trace::Camera c;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c.rotation[j * 3 + i] = static_cast<float>(rows[i][j] * 4096);
  c.translation = t;
  c.focus = focus;
  return c;
}

// A turn about y by the angle, as matrix rows.
inline MatrixRows about_y(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}

}  // namespace qel_render::enhanced::frame
