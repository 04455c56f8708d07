// What the recogniser measures of a hand: curls from the finger's straightness, the palm's
// normal with each hand's sign, its centre and direction, and the thumb's distances.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "qel_assist/gesture.h"
#include "qel_assist/synthetic.h"

namespace qel_assist {
namespace shape_test {
namespace {

using gesture::Joints;
using gesture::Shape;

void expect_near(Vec3 got, Vec3 want) {
  EXPECT_NEAR(got.x, want.x, 1e-5f);
  EXPECT_NEAR(got.y, want.y, 1e-5f);
  EXPECT_NEAR(got.z, want.z, 1e-5f);
}

TEST(GestureShape, OpenHandsOfEitherSidePointForwardPalmDown) {
  const Joints right = synthetic::open();
  for (const bool is_right : {true, false}) {
    SCOPED_TRACE(is_right ? "right" : "left");
    const Shape s = Shape::of(is_right ? right : synthetic::left(right), is_right);
    EXPECT_EQ(s.curl, (std::array<float, 4>{0, 0, 0, 0}));
    expect_near(s.normal, {0, -1, 0});
    const float x = is_right ? -0.0014f : 0.0014f;
    expect_near(s.centre, {x, 0, -0.049f});
    expect_near(s.pointing,
                Vec3{is_right ? -0.012f : 0.012f, 0, -0.064f} * (1 / std::hypot(0.012f, 0.064f)));
  }
  // The same joints taken as the other hand: the normal flips.
  expect_near(Shape::of(right, false).normal, {0, 1, 0});
}

TEST(GestureShape, PalmUpAndFist) {
  const Quat flip = Quat::about({0, 0, 1}, std::numbers::pi_v<float>);
  expect_near(Shape::of(synthetic::place(synthetic::open(), flip, {}), true).normal, {0, 1, 0});
  const Shape fist = Shape::of(synthetic::fist(), true);
  for (float c : fist.curl) EXPECT_EQ(c, 1.0f);
  EXPECT_NEAR(fist.thumb_gap, std::hypot(0.01f, 0.012f), 1e-6f);
}

// An index finger of four unit segments zigzagging at an angle whose cosine is its
// straightness; the other fingers straight.
Joints zigzag_index(float straightness) {
  Joints j = synthetic::open();
  const float across = std::sqrt(1 - straightness * straightness);
  Vec3 p{};
  for (std::size_t k = 0; k < 5; ++k) {
    j[5 + k] = p;
    p += Vec3{straightness, k % 2 == 0 ? across : -across, 0};
  }
  return j;
}

TEST(GestureShape, CurlFollowsStraightness) {
  struct Case {
    float straightness, curl;
  };
  for (const Case c : {Case{1, 0}, Case{0.95f, 0}, Case{0.92f, 0}, Case{0.685f, 0.5f},
                       Case{0.45f, 1}, Case{0.1f, 1}}) {
    SCOPED_TRACE(c.straightness);
    const Shape s = Shape::of(zigzag_index(c.straightness), true);
    EXPECT_NEAR(s.curl[0], c.curl, 1e-5f);
    EXPECT_EQ(s.curl[1], 0.0f);
  }
}

TEST(GestureShape, ThumbDistances) {
  Joints j = synthetic::open();
  j[4] = j[9] + Vec3{0, 0.01f, 0};
  // The farthest of the index, middle and ring tips (the little tip does not count).
  Shape s = Shape::of(j, true);
  EXPECT_NEAR(s.spread, distance(j[4], j[19]), 1e-7f);
  EXPECT_NEAR(s.thumb_gap, std::fmin(distance(j[4], j[7]), distance(j[4], j[12])), 1e-7f);
  // An index joint that is not a number leaves the middle one.
  j[7] = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
  s = Shape::of(j, true);
  EXPECT_NEAR(s.thumb_gap, distance(j[4], j[12]), 1e-7f);
}

TEST(GestureShape, DegeneratePalmGivesZeroDirections) {
  Joints j = synthetic::open();
  j[21] = j[6] * 2.0f;  // the little knuckle in line with the wrist and the index knuckle
  j[11] = j[0];
  const Shape s = Shape::of(j, true);
  EXPECT_EQ(s.normal, Vec3{});
  EXPECT_EQ(s.pointing, Vec3{});
}

}  // namespace
}  // namespace shape_test
}  // namespace qel_assist
