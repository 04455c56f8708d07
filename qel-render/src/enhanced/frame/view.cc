// The frame renderer's camera maths: affine transforms, a traced camera decomposed for blending,
// the blend's clocks and tracks, and the screen projection.
#include "qel_render/enhanced/frame/view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "qel_render/enhanced/queries.h"

namespace qel_render::enhanced::frame {

using qel_gpu::trace::Camera;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;

namespace {

// Element (row i, column j).
double at(const Mat3& m, int i, int j) { return m[j][i]; }

// Matrices are stored by column, so m[j][i] is row i of column j.
Vec3 times(const Mat3& m, const Vec3& p) {
  Vec3 r{};
  for (int i = 0; i < 3; ++i) r[i] = m[0][i] * p[0] + m[1][i] * p[1] + m[2][i] * p[2];
  return r;
}

// Each column of b is carried through a, so the product applies b first and a second.
Mat3 times(const Mat3& a, const Mat3& b) {
  Mat3 r{};
  for (int j = 0; j < 3; ++j) r[j] = times(a, b[j]);
  return r;
}

Vec3 plus(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 scaled(const Vec3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
Vec3 mix(const Vec3& a, const Vec3& b, double s) { return plus(scaled(a, 1 - s), scaled(b, s)); }
double length(const Vec3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

double determinant(const Mat3& m) {
  return at(m, 0, 0) * (at(m, 1, 1) * at(m, 2, 2) - at(m, 1, 2) * at(m, 2, 1)) -
         at(m, 0, 1) * (at(m, 1, 0) * at(m, 2, 2) - at(m, 1, 2) * at(m, 2, 0)) +
         at(m, 0, 2) * (at(m, 1, 0) * at(m, 2, 1) - at(m, 1, 1) * at(m, 2, 0));
}

// Negates the third column when mirrored.
Mat3 reflected(Mat3 m, bool mirrored) {
  if (mirrored) m[2] = scaled(m[2], -1);
  return m;
}

// The quaternion must not be zero, as its length is the divisor.
Quaternion normalised(const Quaternion& q) {
  const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  return {q[0] / n, q[1] / n, q[2] / n, q[3] / n};
}

double dot(const Quaternion& a, const Quaternion& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

// Shepperd's choice of the largest diagonal term keeps the division away from zero.
Quaternion quaternion_of(const Mat3& m) {
  // The quaternion is stored as w, x, y, z. The identity has trace 3, so s is 4 and w is 1.
  const double m00 = at(m, 0, 0), m11 = at(m, 1, 1), m22 = at(m, 2, 2);
  const double trace = m00 + m11 + m22;
  Quaternion q;
  if (trace > 0) {
    const double s = std::sqrt(trace + 1) * 2;
    q = {s / 4, (at(m, 2, 1) - at(m, 1, 2)) / s, (at(m, 0, 2) - at(m, 2, 0)) / s,
         (at(m, 1, 0) - at(m, 0, 1)) / s};
  } else if (m00 > m11 && m00 > m22) {
    // A half turn about x has diagonal 1, -1, -1 and trace -1, so it lands here: s is 4, x is 1
    // and the rest are 0.
    const double s = std::sqrt(1 + m00 - m11 - m22) * 2;
    q = {(at(m, 2, 1) - at(m, 1, 2)) / s, s / 4, (at(m, 0, 1) + at(m, 1, 0)) / s,
         (at(m, 0, 2) + at(m, 2, 0)) / s};
  } else if (m11 > m22) {
    const double s = std::sqrt(1 + m11 - m00 - m22) * 2;
    q = {(at(m, 0, 2) - at(m, 2, 0)) / s, (at(m, 0, 1) + at(m, 1, 0)) / s, s / 4,
         (at(m, 1, 2) + at(m, 2, 1)) / s};
  } else {
    const double s = std::sqrt(1 + m22 - m00 - m11) * 2;
    q = {(at(m, 1, 0) - at(m, 0, 1)) / s, (at(m, 0, 2) + at(m, 2, 0)) / s,
         (at(m, 1, 2) + at(m, 2, 1)) / s, s / 4};
  }
  return normalised(q);
}

Quaternion slerp(const Quaternion& from, Quaternion to, double alpha) {
  double d = dot(from, to);
  // A quaternion and its negative are the same rotation; flipping one end makes the blend take the
  // shorter way round.
  if (d < 0) {
    for (double& v : to) v = -v;
    d = -d;
  }
  Quaternion q;
  // For nearly equal ends sin(theta) comes close to zero, and rounding can push d above 1, where
  // acos has no result. A straight blend, normalised again, avoids both.
  if (d > 1 - 0x1p-52) {
    for (int k = 0; k < 4; ++k) q[k] = from[k] + (to[k] - from[k]) * alpha;
    return normalised(q);
  }
  const double theta = std::acos(d);
  const double a = std::sin((1 - alpha) * theta), b = std::sin(alpha * theta), s = std::sin(theta);
  for (int k = 0; k < 4; ++k) q[k] = (from[k] * a + to[k] * b) / s;
  return q;
}

}  // namespace

// The nine values come column by column in fixed point, where 4096 stands for 1.0 and 2048 for
// 0.5. The translation is taken without that division.
Affine Affine::of(std::span<const float, 9> columns, std::span<const float, 3> translation) {
  Affine a;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) a.matrix[j][i] = double{columns[j * 3 + i]} / 4096;
  for (int i = 0; i < 3; ++i) a.translation[i] = translation[i];
  return a;
}

Affine Affine::of(const qel_gpu::trace::Placement& placement) {
  return of(placement.rotation, placement.translation);
}

// Applies this transform first and next second: next.matrix * (matrix * p + translation) +
// next.translation.
Affine Affine::then(const Affine& next) const {
  return {times(next.matrix, matrix), plus(times(next.matrix, translation), next.translation)};
}

std::optional<Affine> Affine::inverse() const {
  const double det = determinant(matrix);
  // The negated form also refuses a determinant that is not a number, which a plain <= test would
  // let through.
  if (!(std::abs(det) > 1e-12)) return std::nullopt;
  // The adjugate's rows are cross products of the columns.
  const auto cross = [](const Vec3& a, const Vec3& b) {
    return Vec3{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  const std::array<Vec3, 3> rows{cross(matrix[1], matrix[2]), cross(matrix[2], matrix[0]),
                                 cross(matrix[0], matrix[1])};
  Affine inv;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) inv.matrix[j][i] = rows[i][j] / det;
  // Undoing p' = M p + t gives p = M⁻¹ p' - M⁻¹ t, so the new translation needs the inverted
  // matrix to be complete.
  inv.translation = scaled(times(inv.matrix, translation), -1);
  return inv;
}

// Blends element by element, so halfway between two rotations is in general not a rotation: the
// identity and a half turn about z give a diagonal of 0, 0, 1. View::between turns through
// quaternions instead.
Affine Affine::lerp(const Affine& other, double s) const {
  Affine r;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) r.matrix[j][i] = matrix[j][i] * (1 - s) + other.matrix[j][i] * s;
  for (int i = 0; i < 3; ++i)
    r.translation[i] = translation[i] * (1 - s) + other.translation[i] * s;
  return r;
}

Vec3 Affine::apply(const Vec3& p) const { return plus(times(matrix, p), translation); }

// Turns the column storage into three rows with the translation as fourth element, and drops to
// float only here, after the double-precision maths. mapped applies this layout.
Rows Affine::rows() const {
  Rows r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r[i][j] = static_cast<float>(matrix[j][i]);
    r[i][3] = static_cast<float>(translation[i]);
  }
  return r;
}

std::array<float, 3> mapped(const Rows& rows, const std::array<float, 3>& p) {
  std::array<float, 3> q{};
  for (int i = 0; i < 3; ++i)
    q[i] = rows[i][0] * p[0] + rows[i][1] * p[1] + rows[i][2] * p[2] + rows[i][3];
  return q;
}

// Expects a unit quaternion; another length would not give a pure rotation. The three assignments
// fill columns, not rows.
Mat3 rotation_matrix(const Quaternion& q) {
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  Mat3 m;
  m[0] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)};
  m[1] = {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)};
  m[2] = {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)};
  return m;
}

// The angle between two rotations, from 0 to pi. The absolute value treats q and -q as equal, and
// the cap at 1 keeps rounding from giving acos an invalid argument.
double turn(const Quaternion& a, const Quaternion& b) {
  return 2 * std::acos(std::min(std::abs(dot(a, b)), 1.0));
}

Affine camera_affine(const Camera& camera) {
  // Origin 0: the translation is taken as it stands.
  return Affine::of(camera.rotation, camera.translation);
}

// Compares exactly, without tolerance, so the smallest change in a listed field makes the cameras
// differ.
bool same_camera(const Camera& a, const Camera& b) {
  return a.value18 == b.value18 && a.stage == b.stage && a.rotation == b.rotation &&
         a.translation == b.translation && a.focus == b.focus && a.focus_depth == b.focus_depth &&
         a.point19 == b.point19 && a.mode == b.mode && a.around == b.around;
}

// Splits the camera's matrix into a uniform scale, a rotation, a mirror flag and a residual, so
// that between can blend each in its own way. The result is empty for a matrix that is flat or too
// small to invert.
std::optional<View> View::of(const Camera& camera) {
  View v;
  v.affine = camera_affine(camera);
  const Mat3& m = v.affine.matrix;
  const double det = determinant(m);
  // A uniform scale s multiplies the determinant by its cube: a matrix that doubles lengths has
  // determinant 8, so s is 2.
  const double s = std::cbrt(std::abs(det));
  if (!(s > 1e-6)) return std::nullopt;
  v.mirrored = det < 0;
  Mat3 unit{scaled(m[0], 1 / s), scaled(m[1], 1 / s), scaled(m[2], 1 / s)};
  // A quaternion cannot hold a mirroring, so the third column is negated first; the next line
  // negates it back after the round trip.
  v.rotation = quaternion_of(reflected(unit, v.mirrored));
  const Mat3 fitted = reflected(rotation_matrix(v.rotation), v.mirrored);
  // Keeps what scale and rotation cannot express, such as shear or uneven scale, so that adding it
  // back restores the matrix.
  for (int j = 0; j < 3; ++j) v.residual[j] = minus(m[j], scaled(fitted[j], s));
  v.scale = s;
  for (int i = 0; i < 3; ++i) v.pivot[i] = camera.focus[i];
  v.mode = camera.mode;
  // This limit is tighter than the one on s: a scale of 0.00005 passes above, but its determinant
  // of about 1.25e-13 is refused here.
  const std::optional<Affine> inverse = v.affine.inverse();
  if (!inverse) return std::nullopt;
  // The inverse's translation is the point that the camera maps to the origin.
  v.eye = inverse->translation;
  return v;
}

// Meant for two views with the same mirroring, since only to's flag is used; cut_to reports a cut
// when the flags differ.
Affine View::between(const View& from, const View& to, double alpha) {
  const Quaternion q = slerp(from.rotation, to.rotation, alpha);
  const double s = from.scale * (1 - alpha) + to.scale * alpha;
  const Mat3 r = reflected(rotation_matrix(q), to.mirrored);
  Affine result;
  for (int j = 0; j < 3; ++j)
    result.matrix[j] = plus(scaled(r[j], s), mix(from.residual[j], to.residual[j], alpha));
  const Vec3 pivot = mix(from.pivot, to.pivot, alpha);
  // The translation is not blended directly. It is chosen so that the blended pivot lands on the
  // blend of its two images, which keeps the pivot on a straight path while the matrix turns. At
  // alpha 0 this gives back from's translation.
  const Vec3 image = mix(from.affine.apply(from.pivot), to.affine.apply(to.pivot), alpha);
  result.translation = minus(image, times(result.matrix, pivot));
  return result;
}

// True when the step is too large to blend: another mode or mirroring, a turn above 45 degrees, a
// scale change outside the range, or a jump of eye or pivot.
bool View::cut_to(const View& next) const {
  if (mode != next.mode || mirrored != next.mirrored) return true;
  if (turn(rotation, next.rotation) > std::numbers::pi / 4) return true;
  const double ratio = next.scale / scale;
  // A ratio of exactly 0.8 still blends and one of 1.25 does not. The negated test also makes a
  // ratio that is not a number a cut.
  if (!(ratio >= 0.8 && ratio < 1.25)) return true;
  // Movement is judged against the next view's distance from eye to pivot: at distance 500, a
  // shift of 600 is a cut. The floor of 1 keeps a tiny distance from turning every small step into
  // one.
  const double d = std::max(length(minus(next.eye, next.pivot)), 1.0);
  return length(minus(eye, next.eye)) > d || length(minus(pivot, next.pivot)) > d;
}

// With start 10 and length 4, a time of 11 gives 0.25; times before the start give 0 and times
// past the end give 1.
double Clock::alpha(double now) const { return std::clamp((now - start) / length, 0.0, 1.0); }

// The new blend lasts as long as the time since the previous start, but not less than
// kShortestLength, which keeps the divisor in alpha from shrinking to nothing. After a gap above
// kLongestGap the previous length is kept.
Clock Clock::moved(const Clock& previous, double now) {
  const double gap = now - previous.start;
  return {now, gap > kLongestGap ? previous.length : std::max(gap, kShortestLength)};
}

// The first kScene primitive whose own offset equals the scene's decides; later ones are not
// compared. The centre is that shared offset plus the primitive's drawing offset, paired with the
// second value of its projection. Without a scene offset or a match the result is empty.
std::optional<std::pair<std::array<float, 2>, float>> projection(std::span<const TraceOp> ops) {
  const std::optional<ScreenOffset> offset = scene_offset(ops);
  if (!offset) return std::nullopt;
  for (const TraceOp& op : ops) {
    const auto* p = std::get_if<Primitive>(&op);
    if (!p || p->class_of != qel_gpu::trace::Class::kScene || projection_offset(*p) != offset)
      continue;
    return std::pair{std::array<float, 2>{static_cast<float>(offset->x + p->offset_x),
                                          static_cast<float>(offset->y + p->offset_y)},
                     static_cast<float>(p->projection->second)};
  }
  return std::nullopt;
}

std::optional<std::array<float, 2>> projection_centre(std::span<const TraceOp> ops) {
  const auto found = projection(ops);
  if (!found) return std::nullopt;
  return found->first;
}

}  // namespace qel_render::enhanced::frame
