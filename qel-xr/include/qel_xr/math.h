#pragma once

// OpenXR placements and fields of view with their matrices, in OpenXR's own convention:
// right-handed, metres, y up, looking down -z. Matrices are four columns; points are columns
// multiplied from the right.

#include <openxr/openxr.h>

#include <array>
#include <optional>

namespace qel_xr::math {

using Mat4 = std::array<std::array<float, 4>, 4>;  // [column][row]

struct Pose {
  std::array<float, 4> orientation{0, 0, 0, 1};  // x, y, z, w
  std::array<float, 3> position{0, 0, 0};

  // The orientation divided by its length (no guard against zero), the position as given.
  static Pose from_xr(const XrPosef& pose);
  // The same, or none when the pose says nothing of where it is: an orientation of no length
  // or not a number, or a position not a number. Such a pose is taken as untracked.
  static std::optional<Pose> tracked(const XrPosef& pose);
  // The placement matrix: the rotation, then the translation.
  Mat4 matrix() const;
  XrPosef to_xr() const;
};

struct Fov {
  float angle_left = 0, angle_right = 0, angle_up = 0, angle_down = 0;  // radians

  static Fov from_xr(const XrFovf& fov);
  // The same, or none when it cannot project: an angle not a number or at or past a right
  // angle, or a width or height of no size (or so small that the matrix leaves the float's
  // range). Such a field of view is taken as untracked.
  static std::optional<Fov> projectable(const XrFovf& fov);
  XrFovf to_xr() const;
  // Asymmetric right-handed perspective with depth 0 at the near distance and 1 at the far one.
  Mat4 projection(float near, float far) const;
};

Mat4 multiply(const Mat4& a, const Mat4& b);
// The general inverse; a singular matrix gives zeros.
Mat4 inverse(const Mat4& m);

}  // namespace qel_xr::math
