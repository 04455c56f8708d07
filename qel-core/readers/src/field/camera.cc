// The field camera's projection: world points to screen points, triangles clipped at depth 1,
// screen points back to world rays, and the camera matching a view of the caller's own.
#include <cmath>

#include "field/vectors.h"
#include "qel_core/readers/field/field.h"

namespace qel_core::field {

namespace {

// World points go through view into camera space, and project and project_clipped share one
// formula from there: projection times x or y over depth, plus this fixed centre. ray runs the
// formula backwards. seen folds another view's centre into the matrix, so the Camera it returns
// works with the same three methods unchanged.
constexpr float kCentreX = 160, kCentreY = 112;

std::array<float, 3> row_times(const Matrix3& m, std::array<float, 3> v) {
  std::array<float, 3> out{};
  for (std::uint32_t i = 0; i < 3; ++i) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return out;
}

Matrix3 times(const Matrix3& a, const Matrix3& b) {
  Matrix3 out{};
  for (std::uint32_t i = 0; i < 3; ++i) {
    for (std::uint32_t j = 0; j < 3; ++j)
      out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  }
  return out;
}

float determinant(const Matrix3& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The adjugate divided by the determinant.
Matrix3 inverse(const Matrix3& m, float det) {
  // The cofactor's sign comes from swapping the columns: co(0, 2, 2, 1) is m02 * m21 - m01 * m22,
  // the negated minor. The rows returned below are already transposed.
  const auto co = [&](std::uint32_t r0, std::uint32_t r1, std::uint32_t c0, std::uint32_t c1) {
    return (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
  };
  return {{{co(1, 2, 1, 2), co(0, 2, 2, 1), co(0, 1, 1, 2)},
           {co(1, 2, 2, 0), co(0, 2, 0, 2), co(0, 1, 2, 0)},
           {co(1, 2, 0, 1), co(0, 2, 1, 0), co(0, 1, 0, 1)}}};
}

V3 v3(std::array<float, 3> a) { return {a[0], a[1], a[2]}; }

}  // namespace

V3 Camera::view(V3 p) const {
  const auto& r = rotation;
  const auto& t = translation;
  return {r[0][0] * p.x + r[0][1] * p.y + r[0][2] * p.z + t[0],
          r[1][0] * p.x + r[1][1] * p.y + r[1][2] * p.z + t[1],
          r[2][0] * p.x + r[2][1] * p.y + r[2][2] * p.z + t[2]};
}

std::optional<ScreenPoint> Camera::project(V3 p) const {
  const V3 v = view(p);
  // Written as a negation so that a not-a-number depth is rejected too.
  if (!(v.z > 1)) return std::nullopt;
  return ScreenPoint{projection * v.x / v.z + kCentreX, projection * v.y / v.z + kCentreY};
}

ScreenPolygon Camera::project_clipped(V3 a, V3 b, V3 c) const {
  const std::array<V3, 3> corners{view(a), view(b), view(c)};
  ScreenPolygon polygon;
  const auto emit = [&](V3 v) {
    // A corner made by the cut can round to just under depth 1, so the divisor is held at 1 or
    // more.
    const float depth = std::fmax(v.z, 1.0f);
    polygon.points[polygon.count++] = {projection * v.x / depth + kCentreX,
                                       projection * v.y / depth + kCentreY};
  };
  // A triangle cut by one plane keeps at most four corners.
  for (std::uint32_t k = 0; k < 3; ++k) {
    const V3 from = corners[k], to = corners[(k + 1) % 3];
    const bool from_in = from.z > 1, to_in = to.z > 1;
    if (from_in) emit(from);
    if (from_in != to_in) {
      // From depth 5 to depth -3, s is (1 - 5) / (-3 - 5) = 0.5, which lands on depth 1.
      const float s = (1 - from.z) / (to.z - from.z);
      emit(vectors::plus(from, vectors::times(vectors::minus(to, from), s)));
    }
  }
  return polygon;
}

std::optional<Ray> Camera::ray(ScreenPoint s) const {
  const float det = determinant(rotation);
  if (!(std::fabs(det) >= 1e-9f)) return std::nullopt;
  // A full inverse, not a transpose, because seen can leave a shear in the rotation.
  const Matrix3 inv = inverse(rotation, det);
  const auto origin = row_times(inv, translation);
  // The direction is not normalised: its view depth is 1, so distance 5 along the ray is depth 5.
  return Ray{{-origin[0], -origin[1], -origin[2]},
             v3(row_times(inv, {(s.x - kCentreX) / projection, (s.y - kCentreY) / projection, 1}))};
}

Camera Camera::seen(const Matrix3& extra, std::array<float, 3> offset, float to_projection,
                    ScreenPoint centre) const {
  Camera out{.rotation = times(extra, rotation),
             .translation = row_times(extra, translation),
             .projection = to_projection,
             .angle = angle};
  for (std::uint32_t i = 0; i < 3; ++i) out.translation[i] += offset[i];
  // Shifting the centre is a shear of camera space by the depth.
  const float gx = (centre.x - kCentreX) / to_projection;
  const float gy = (centre.y - kCentreY) / to_projection;
  // With centre.x 320 and to_projection 400, gx is 0.4, which moves a point 160 to the right at
  // every depth.
  for (std::uint32_t j = 0; j < 3; ++j) {
    out.rotation[0][j] += gx * out.rotation[2][j];
    out.rotation[1][j] += gy * out.rotation[2][j];
  }
  // Needs the depth with the offset already added, so the shear comes after that sum.
  out.translation[0] += gx * out.translation[2];
  out.translation[1] += gy * out.translation[2];
  return out;
}

}  // namespace qel_core::field
