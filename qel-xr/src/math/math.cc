// Placement and projection matrices of OpenXR poses and fields of view.

#include "qel_xr/math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel_xr::math {

// Converts OpenXR poses and fields of view to and from the program's own types and turns them into
// 4x4 matrices. The from_xr conversions take their input as given, while tracked and projectable
// first refuse values that would put infinities or NaN into the result. A Mat4 is indexed column
// first, m[column][row], and multiply and inverse depend on that same layout.
Pose Pose::from_xr(const XrPosef& pose) {
  const XrQuaternionf& q = pose.orientation;
  // The matrix formula holds for unit quaternions only. A zero quaternion would divide 0 by 0 and
  // give NaN, which is why tracked tests the length before it calls this.
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return {{q.x / length, q.y / length, q.z / length, q.w / length},
          {pose.position.x, pose.position.y, pose.position.z}};
}

std::optional<Pose> Pose::tracked(const XrPosef& pose) {
  const XrQuaternionf& q = pose.orientation;
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // No length, or one past the float's range or no number, leaves no direction to keep.
  if (!(length > 0) || !std::isfinite(length)) return std::nullopt;
  const Pose out = from_xr(pose);
  if (!std::ranges::all_of(out.position, [](float v) { return std::isfinite(v); }))
    return std::nullopt;
  return out;
}

XrPosef Pose::to_xr() const {
  return {{orientation[0], orientation[1], orientation[2], orientation[3]},
          {position[0], position[1], position[2]}};
}

// Each column is where an axis lands: a quarter turn about y has y = w = √½, so column 0 is (0, 0,
// -1) and x turns to -z.
Mat4 Pose::matrix() const {
  const auto [x, y, z, w] = orientation;
  Mat4 m{};
  m[0] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0};
  m[1] = {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0};
  m[2] = {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0};
  m[3] = {position[0], position[1], position[2], 1};
  return m;
}

Fov Fov::from_xr(const XrFovf& fov) {
  return {fov.angleLeft, fov.angleRight, fov.angleUp, fov.angleDown};
}

std::optional<Fov> Fov::projectable(const XrFovf& fov) {
  // The float nearest π/2 lies just above it, where tan is already negative, so the comparison has
  // to be strict. NaN fails it too.
  constexpr float kRightAngle = std::numbers::pi_v<float> / 2;
  const float angles[] = {fov.angleLeft, fov.angleRight, fov.angleUp, fov.angleDown};
  if (!std::ranges::all_of(angles, [](float a) { return std::fabs(a) < kRightAngle; }))
    return std::nullopt;
  const Fov out = from_xr(fov);
  // The entries the angles make; near and far play no part in them.
  const Mat4 m = out.projection(1, 2);
  // Equal left and right angles pass the range test, but make r - l zero and 2 / (r - l) infinite.
  for (const float v : {m[0][0], m[1][1], m[2][0], m[2][1]}) {
    if (!std::isfinite(v)) return std::nullopt;
  }
  return out;
}

XrFovf Fov::to_xr() const { return {angle_left, angle_right, angle_up, angle_down}; }

Mat4 Fov::projection(float n, float f) const {
  const float l = std::tan(angle_left), r = std::tan(angle_right);
  const float u = std::tan(angle_up), d = std::tan(angle_down);
  Mat4 m{};
  m[0] = {2 / (r - l), 0, 0, 0};
  m[1] = {0, 2 / (u - d), 0, 0};
  // The -1 puts -z into w, and depth runs from 0 at n to 1 at f. With n = 1 and f = 2, z = -2
  // gives (4 - 2) / 2 = 1.
  m[2] = {(r + l) / (r - l), (u + d) / (u - d), f / (n - f), -1};
  m[3] = {0, 0, n * f / (n - f), 0};
  return m;
}

// The product applied to a vector applies b first, then a.
Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int c = 0; c < 4; c++) {
    for (int r = 0; r < 4; r++) {
      float sum = 0;
      for (int k = 0; k < 4; k++) sum += a[k][r] * b[c][k];
      out[c][r] = sum;
    }
  }
  return out;
}

Mat4 inverse(const Mat4& m) {
  // Gauss-Jordan on [m | I] in double, with partial pivoting.
  double a[4][8];
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 4; c++) {
      a[r][c] = m[c][r];
      a[r][c + 4] = r == c ? 1 : 0;
    }
  }
  for (int col = 0; col < 4; col++) {
    int pivot = col;
    for (int r = col + 1; r < 4; r++) {
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    }
    // A column with no pivot left means a singular matrix, answered with all zeros rather than a
    // division by zero.
    if (a[pivot][col] == 0) return Mat4{};
    if (pivot != col) {
      for (int c = 0; c < 8; c++) std::swap(a[pivot][c], a[col][c]);
    }
    // Copied first, because the loop overwrites a[col][col] with 1 on its way along the row;
    // factor below is copied for the same reason.
    const double scale = a[col][col];
    for (int c = 0; c < 8; c++) a[col][c] /= scale;
    for (int r = 0; r < 4; r++) {
      if (r == col) continue;
      const double factor = a[r][col];
      for (int c = 0; c < 8; c++) a[r][c] -= factor * a[col][c];
    }
  }
  Mat4 out{};
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 4; c++) out[c][r] = static_cast<float>(a[r][c + 4]);
  }
  return out;
}

}  // namespace qel_xr::math
