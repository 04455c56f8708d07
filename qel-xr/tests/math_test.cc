// Pose and field-of-view matrices: the fixed cases, and projections of random points against a
// host model that rotates by the conjugate quaternion and divides by distance itself.

#include "qel_xr/math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace qel_xr::math {
namespace {

// Checks the pose and field-of-view matrices as they are used, by sending points through them.
// This helper multiplies a column vector by a matrix indexed column first, m[c][r], and leaves the
// division by w to its callers. The fixed cases cover the projection's depth range and which
// runtime values are refused. The random test then chains pose, inverse and projection, and
// compares the result with model, which shares no matrix code with them. Angles are in radians, in
// the order left, right, up, down, and an eye looks along -z.
std::array<float, 4> transform(const Mat4& m, std::array<float, 4> p) {
  std::array<float, 4> out{};
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 4; c++) out[r] += m[c][r] * p[c];
  }
  return out;
}

TEST(Fov, SymmetricHasNoSkew) {
  const Fov fov{-0.7f, 0.7f, 0.6f, -0.6f};
  const Mat4 m = fov.projection(0.05f, 200.0f);
  EXPECT_EQ(m[2][0], 0.0f);
  EXPECT_EQ(m[2][1], 0.0f);
  // This entry makes w equal to -z, the distance in front of the eye, so dividing by w gives the
  // perspective.
  EXPECT_EQ(m[2][3], -1.0f);
  EXPECT_FLOAT_EQ(m[0][0], 1 / std::tan(0.7f));
}

TEST(Fov, NearAndFarGiveDepthZeroAndOne) {
  const Fov fov{-0.9f, 0.5f, 0.4f, -0.8f};
  const struct { float n, f; } cases[] = {{0.05f, 200.0f}, {0.1f, 10.0f}, {1.0f, 2.0f}};
  for (const auto& c : cases) {
    const Mat4 m = fov.projection(c.n, c.f);
    // The planes lie at negative z because the eye looks that way. Depth runs from 0 at the near
    // plane to 1 at the far plane, not from -1.
    const auto near = transform(m, {0, 0, -c.n, 1});
    const auto far = transform(m, {0, 0, -c.f, 1});
    EXPECT_NEAR(near[2] / near[3], 0.0f, 1e-6f);
    EXPECT_NEAR(far[2] / far[3], 1.0f, 1e-6f);
  }
}

TEST(Fov, AFieldOfViewThatCannotProjectIsRefused) {
  const float nan = std::nanf(""), inf = INFINITY;
  const float right_angle = std::numbers::pi_v<float> / 2;
  // The largest float under the limit: its tangent is huge but finite, so it has to be accepted.
  const float below = std::nextafter(right_angle, 0.0f);
  const struct {
    const char* name;
    XrFovf fov;
    bool projects;
  } cases[] = {
      {"an ordinary eye", {-0.8f, 0.7f, 0.6f, -0.75f}, true},
      {"skewed to one side", {0.1f, 0.9f, 0.6f, -0.6f}, true},
      {"mirrored, right of left", {0.7f, -0.7f, 0.6f, -0.6f}, true},
      {"just short of a right angle", {-below, below, below, -below}, true},
      {"a tiny width that still divides", {-1e-6f, 1e-6f, 0.6f, -0.6f}, true},
      {"nothing at all", {0, 0, 0, 0}, false},
      {"no width", {0.3f, 0.3f, 0.6f, -0.6f}, false},
      {"no height", {-0.7f, 0.7f, -0.2f, -0.2f}, false},
      {"a width too small for the matrix", {-1e-39f, 1e-39f, 0.6f, -0.6f}, false},
      {"a right angle", {-right_angle, 0.7f, 0.6f, -0.6f}, false},
      {"past a right angle", {-0.7f, 0.7f, 2.0f, -0.6f}, false},
      {"past a turn the other way", {-0.7f, 0.7f, 0.6f, -7.0f}, false},
      {"an angle not a number", {-0.7f, nan, 0.6f, -0.6f}, false},
      {"an endless angle", {-inf, 0.7f, 0.6f, -0.6f}, false},
  };
  const auto finite = [](const Mat4& m) {
    return std::ranges::all_of(m, [](const auto& column) {
      return std::ranges::all_of(column, [](float v) { return std::isfinite(v); });
    });
  };
  for (const auto& c : cases) {
    const auto fov = Fov::projectable(c.fov);
    ASSERT_EQ(fov.has_value(), c.projects) << c.name;
    if (!fov) continue;
    // An accepted field of view keeps its angles exactly, hence the comparison without a
    // tolerance.
    EXPECT_EQ(fov->to_xr().angleLeft, c.fov.angleLeft) << c.name;
    EXPECT_EQ(fov->to_xr().angleDown, c.fov.angleDown) << c.name;
    EXPECT_TRUE(finite(fov->projection(0.05f, 200.0f))) << c.name;
  }
}

TEST(Pose, IdentityGivesIdentity) {
  const Pose pose = Pose::from_xr({{0, 0, 0, 1}, {0, 0, 0}});
  const Mat4 m = pose.matrix();
  for (int c = 0; c < 4; c++) {
    for (int r = 0; r < 4; r++) EXPECT_EQ(m[c][r], c == r ? 1.0f : 0.0f) << c << "," << r;
  }
}

TEST(Pose, APoseThatSaysNothingOfWhereItIsIsNotTracked) {
  const float nan = std::nanf(""), inf = INFINITY;
  const struct {
    const char* name;
    XrPosef pose;
    bool tracked;
  } cases[] = {
      {"a unit orientation", {{0, 0.6f, 0, 0.8f}, {0, 1.6f, 0}}, true},
      {"twice unit length", {{0, 1.2f, 0, 1.6f}, {0, 1.6f, 0}}, true},
      {"a tiny length that still divides", {{1e-20f, 0, 0, 0}, {0, 1.6f, 0}}, true},
      {"no length", {{0, 0, 0, 0}, {0, 1.6f, 0}}, false},
      {"a length too small for a float", {{1e-30f, 0, 0, 0}, {0, 1.6f, 0}}, false},
      {"a length past a float's range", {{3e19f, 3e19f, 0, 0}, {0, 1.6f, 0}}, false},
      {"an orientation not a number", {{0, nan, 0, 1}, {0, 1.6f, 0}}, false},
      {"an endless orientation", {{0, 0, inf, 1}, {0, 1.6f, 0}}, false},
      {"a position not a number", {{0, 0, 0, 1}, {0, nan, 0}}, false},
      {"an endless position", {{0, 0, 0, 1}, {-inf, 1.6f, 0}}, false},
  };
  for (const auto& c : cases) {
    const auto pose = Pose::tracked(c.pose);
    ASSERT_EQ(pose.has_value(), c.tracked) << c.name;
    if (!pose) continue;
    // Tracked, it is the normalised pose: unit length, as from_xr makes it.
    const auto& o = pose->orientation;
    EXPECT_NEAR(o[0] * o[0] + o[1] * o[1] + o[2] * o[2] + o[3] * o[3], 1.0f, 1e-5f) << c.name;
    EXPECT_EQ(pose->orientation, Pose::from_xr(c.pose).orientation) << c.name;
    EXPECT_EQ(pose->position, Pose::from_xr(c.pose).position) << c.name;
  }
}

TEST(Pose, FromXrNormalisesADoubledQuaternion) {
  const float s = std::sqrt(0.5f);
  // The quaternion has length 2, since both squares are 2 and their sum is 4. Normalising must
  // halve the orientation and leave the position alone.
  const Pose doubled = Pose::from_xr({{0, 2 * s, 0, 2 * s}, {1, 2, 3}});
  const Pose unit = Pose::from_xr({{0, s, 0, s}, {1, 2, 3}});
  for (int i = 0; i < 4; i++) EXPECT_NEAR(doubled.orientation[i], unit.orientation[i], 1e-6f);
  EXPECT_EQ(doubled.position, (std::array<float, 3>{1, 2, 3}));
  // A quarter turn about y takes -z to -x, then the position moves it: (1 - 1, 2, 3).
  const auto p = doubled.matrix();
  const auto moved = transform(p, {0, 0, -1, 1});
  EXPECT_NEAR(moved[0], 0.0f, 1e-5f);
  EXPECT_NEAR(moved[1], 2.0f, 1e-5f);
  EXPECT_NEAR(moved[2], 3.0f, 1e-5f);
  EXPECT_NEAR(moved[3], 1.0f, 1e-6f);
}

// The host's model of an eye: the point taken into the eye's frame by the inverse rotation,
// then perspective-divided against the tangents of the field of view.
std::array<float, 3> model(const XrPosef& eye, const Fov& fov, float n, float f,
                           std::array<float, 3> p) {
  const XrQuaternionf& raw = eye.orientation;
  const double len = std::sqrt(double(raw.x) * raw.x + double(raw.y) * raw.y +
                               double(raw.z) * raw.z + double(raw.w) * raw.w);
  // Negating x, y and z gives the conjugate, which is the inverse rotation only for a unit
  // quaternion; hence the division by the length. The arithmetic is in doubles, so rounding here
  // stays well below the tolerances of the comparison.
  const double qx = -raw.x / len, qy = -raw.y / len, qz = -raw.z / len, qw = raw.w / len;
  const double vx = p[0] - eye.position.x, vy = p[1] - eye.position.y, vz = p[2] - eye.position.z;
  // v' = q v q*, written out.
  const double tx = 2 * (qy * vz - qz * vy), ty = 2 * (qz * vx - qx * vz),
               tz = 2 * (qx * vy - qy * vx);
  const double ex = vx + qw * tx + (qy * tz - qz * ty);
  const double ey = vy + qw * ty + (qz * tx - qx * tz);
  const double ez = vz + qw * tz + (qx * ty - qy * tx);
  const double d = -ez;
  const double l = std::tan(fov.angle_left), r = std::tan(fov.angle_right);
  const double u = std::tan(fov.angle_up), dn = std::tan(fov.angle_down);
  // A point on the right edge has ex / d = r and comes out as (2r - r - l) / (r - l) = 1; one on
  // the left edge gives -1. Depth is 0 at d = n and 1 at d = f.
  return {static_cast<float>((2 * (ex / d) - (r + l)) / (r - l)),
          static_cast<float>((2 * (ey / d) - (u + dn)) / (u - dn)),
          static_cast<float>(f * (d - n) / (d * (f - n)))};
}

TEST(Projection, MatchesTheHostModelOnRandomEyes) {
  for (const std::uint32_t seed : {1u, 77u, 4242u, 90210u}) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1, 1), angle(0.2f, 1.1f), skew(-0.3f, 0.3f);
    for (int trial = 0; trial < 200; trial++) {
      // The added 1.5 keeps w at 0.5 or more, so the quaternion cannot come near zero length.
      const XrPosef eye{{unit(random), unit(random), unit(random), unit(random) + 1.5f},
                        {unit(random), unit(random) + 1.6f, unit(random)}};
      const float l = -angle(random), r = angle(random), u = angle(random), d = -angle(random);
      // The skew moves the left edge by at most 0.15. As l is -0.2 or less, the edge stays left of
      // centre, and at most 1.25 from it, short of a right angle.
      const Fov fov{l + skew(random) * 0.5f, r, u, d};
      const float n = 0.05f, f = 200.0f;
      // A point in front of the eye: along its forward axis, spread sideways.
      const Pose pose = Pose::from_xr(eye);
      // The depth lies between 0.3 and 10.3, inside the near and far planes and clear of a
      // division by zero.
      const float depth = 0.3f + 5 * (unit(random) + 1);
      const auto world = transform(
          pose.matrix(), {unit(random) * depth * 0.5f, unit(random) * depth * 0.5f, -depth, 1});
      // The product applies the right-hand matrix first: world to eye, then eye to clip space.
      const auto clip = transform(multiply(fov.projection(n, f), inverse(pose.matrix())), world);
      const auto expected = model(eye, fov, n, f, {world[0], world[1], world[2]});
      EXPECT_NEAR(clip[0] / clip[3], expected[0], 2e-3f) << seed << " " << trial;
      EXPECT_NEAR(clip[1] / clip[3], expected[1], 2e-3f) << seed << " " << trial;
      EXPECT_NEAR(clip[2] / clip[3], expected[2], 2e-4f) << seed << " " << trial;
    }
  }
}

TEST(Inverse, UndoesAPlacement) {
  // The quaternion's squares add up to 0.9, so the pose is normalised before its matrix is built.
  const Pose pose = Pose::from_xr({{0.1f, 0.7f, -0.2f, 0.6f}, {0.3f, 1.5f, -2}});
  const Mat4 product = multiply(inverse(pose.matrix()), pose.matrix());
  for (int c = 0; c < 4; c++) {
    for (int r = 0; r < 4; r++) EXPECT_NEAR(product[c][r], c == r ? 1.0f : 0.0f, 1e-5f);
  }
}

}  // namespace
}  // namespace qel_xr::math
