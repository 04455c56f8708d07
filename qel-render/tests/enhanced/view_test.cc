// The frame renderer's camera maths: affine transforms, cameras decomposed and blended, cuts,
// blend clocks, the frame's projection and the framing records' equality.

#include "qel_render/enhanced/frame/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "cameras.h"
#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced::frame {
namespace {

using qel_gpu::trace::Camera;
using qel_gpu::trace::Class;
using qel_render_testkit::Projection;
using qel_render_testkit::Shape;
using qel_render_testkit::ViewCorner;

// matrix[j][i] is column j, row i. `what` goes into each message because a failure reports the
// helper's line, not the call that led there.
void expect_near(const Affine& a, const Affine& b, double tolerance, const std::string& what) {
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.matrix[j][i], b.matrix[j][i], tolerance) << what;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.translation[i], b.translation[i], tolerance) << what;
}

TEST(Affines, ComposeInvertBlendAndGoToRows) {
  // Scale by 2 then shift by (1, 0, 0), and the other way about.
  Affine scale;
  scale.matrix = {{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}};
  Affine shift;
  shift.translation = {1, 0, 0};
  // `then` applies the left side first: (1, 1, 1) doubles to (2, 2, 2) and shifts to (3, 2, 2).
  // The other order shifts to (2, 1, 1) and doubles to (4, 2, 2).
  EXPECT_EQ(scale.then(shift).apply({1, 1, 1}), (Vec3{3, 2, 2}));
  EXPECT_EQ(shift.then(scale).apply({1, 1, 1}), (Vec3{4, 2, 2}));
  const Affine both = scale.then(shift);
  const std::optional<Affine> inverse = both.inverse();
  ASSERT_TRUE(inverse);
  EXPECT_EQ(inverse->apply({3, 2, 2}), (Vec3{1, 1, 1}));
  EXPECT_EQ(both.lerp(Affine{}, 0.5).apply({0, 0, 0}), (Vec3{0.5, 0, 0}));
  EXPECT_EQ(both.lerp(Affine{}, 0.5).matrix[1][1], 1.5);
  // Row i holds element i of each column, then the translation.
  Affine shear;
  shear.matrix[1][0] = 0.25;  // column 1, row 0
  shear.translation = {7, 8, 9};
  const Rows rows = shear.rows();
  EXPECT_EQ(rows[0], (std::array<float, 4>{1, 0.25f, 0, 7}));
  EXPECT_EQ(rows[2], (std::array<float, 4>{0, 0, 1, 9}));
  EXPECT_EQ(mapped(rows, {0, 4, 0}), (std::array<float, 3>{8, 12, 9}));
  // No inverse for a (near) singular or NaN matrix.
  Affine flat;
  // The determinant is 1e-13, not zero, so inverse() has to refuse by a threshold rather than by
  // comparing with 0. The NaN case below needs a check that NaN cannot slip past, since ordered
  // comparisons with it are false.
  flat.matrix[2] = {0, 0, 1e-13};
  EXPECT_FALSE(flat.inverse());
  Affine nan;
  nan.matrix[0][0] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(nan.inverse());
}

TEST(Views, AnIdentityCameraDecomposesPlainly) {
  const std::optional<View> v = View::of(camera_of(kIdentity, {1, 2, 3}, {0, 0, 5}));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->scale, 1);
  EXPECT_EQ(v->residual, Mat3{});
  EXPECT_FALSE(v->mirrored);
  EXPECT_EQ(v->pivot, (Vec3{0, 0, 5}));
  // The eye is the point the camera maps to the origin: with no rotation, p + (1, 2, 3) = 0 gives
  // (-1, -2, -3).
  EXPECT_EQ(v->eye, (Vec3{-1, -2, -3}));
  EXPECT_NEAR(turn(v->rotation, {1, 0, 0, 0}), 0, 1e-12);
}

TEST(Views, AMirroredCameraKeepsItsRotationAndIsReproduced) {
  auto rows = about_y(0.6);
  const std::optional<View> plain = View::of(camera_of(rows, {4, 5, 6}));
  // Negating the third element of each row flips the z column and the sign of the determinant. The
  // turn of 0.6 must still be recovered, as the quaternion (cos 0.3, 0, sin 0.3, 0).
  for (auto& row : rows) row[2] = -row[2];
  const Camera mirror_camera = camera_of(rows, {4, 5, 6});
  const std::optional<View> mirror = View::of(mirror_camera);
  ASSERT_TRUE(plain && mirror);
  EXPECT_FALSE(plain->mirrored);
  EXPECT_TRUE(mirror->mirrored);
  EXPECT_NEAR(turn(plain->rotation, mirror->rotation), 0, 1e-7);
  EXPECT_NEAR(turn(mirror->rotation, {std::cos(0.3), 0, std::sin(0.3), 0}), 0, 1e-6);
  const Mat3 r = rotation_matrix(mirror->rotation);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // The mirror sits in column 2, so scale * rotation is negated there before the residual is
      // added. The sum must equal the affine exactly, without a tolerance: the residual takes up
      // what the rounded rotation and scale leave over, and is near zero for a camera without
      // shear.
      const double d = j == 2 ? -1 : 1;
      EXPECT_EQ(mirror->scale * r[j][i] * d + mirror->residual[j][i], mirror->affine.matrix[j][i]);
      EXPECT_NEAR(mirror->residual[j][i], 0, 1e-7);
    }
  EXPECT_EQ(mirror->affine, camera_affine(mirror_camera));
}

TEST(Views, ADegenerateCameraHasNone) {
  EXPECT_FALSE(View::of(Camera{}));
  EXPECT_FALSE(View::of(camera_of({{{1e-7, 0, 0}, {0, 1e-7, 0}, {0, 0, 1e-7}}}, {})));
  Camera nan = camera_of(kIdentity, {});
  nan.rotation[4] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(View::of(nan));
}

TEST(Views, ATurnAboutThePivotKeepsItsImage) {
  const Vec3 pivot{10, -4, 30};
  const std::array<float, 3> focus{10, -4, 30};
  const View a = *View::of(camera_of(kIdentity, {1, 2, 3}, focus));
  // b turns a quarter about y and keeps the pivot where a puts it.
  const auto rows = about_y(std::numbers::pi / 2);
  Affine turned;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) turned.matrix[j][i] = rows[i][j];
  // kept is (10, -4, 30) + (1, 2, 3) = (11, -2, 33) and moved is about (30, -4, -10). Their
  // difference, (-19, 2, 43), becomes b's translation, so b sends the pivot to (11, -2, 33) too.
  const Vec3 kept = a.affine.apply(pivot);
  const Vec3 moved = turned.apply(pivot);
  const View b = *View::of(
      camera_of(rows,
                {static_cast<float>(kept[0] - moved[0]), static_cast<float>(kept[1] - moved[1]),
                 static_cast<float>(kept[2] - moved[2])},
                focus));
  // The turn is a cut, but the blend between the two is still defined.
  expect_near(View::between(a, b, 0), a.affine, 1e-12, "alpha 0");
  expect_near(View::between(a, b, 1), b.affine, 1e-12, "alpha 1");
  for (double alpha : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    const Affine c = View::between(a, b, alpha);
    const Vec3 image = c.apply(pivot);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(image[i], kept[i], 1e-9) << alpha;
    // Half way the camera has turned an eighth.
    if (alpha == 0.5) {
      EXPECT_NEAR(std::atan2(c.matrix[2][0], c.matrix[0][0]), std::numbers::pi / 4, 1e-9);
    }
  }
}

TEST(Views, SignFlippedRotationsAreTheSameTurn) {
  View a = *View::of(camera_of(about_y(0.5), {}));
  View b = a;
  // q and -q describe one rotation, but their dot product is -1. An angle taken from it without
  // the absolute value would be a full turn, and cut_to would report a cut.
  for (double& v : b.rotation) v = -v;
  EXPECT_NEAR(turn(a.rotation, b.rotation), 0, 1e-7);
  EXPECT_FALSE(a.cut_to(b));
  // The short arc: half way between q and -q is the same rotation, not a half turn.
  expect_near(View::between(a, b, 0.5), a.affine, 1e-9, "sign flipped");
}

// A turn about y by the degrees.
Quaternion half_turn(double degrees) {
  // The argument is the whole turn; the quaternion, w first, stores half of it, so 44 degrees
  // becomes (cos 22, 0, sin 22, 0).
  const double half = degrees / 2 * std::numbers::pi / 180;
  return {std::cos(half), 0, std::sin(half), 0};
}

TEST(Views, CutsByModeScaleAngleAndDistance) {
  View base;
  base.pivot = {0, 0, 4};  // d = max(|eye - pivot|, 1) = 4
  // Each case changes the view gone from (`self`) or the one gone to (`next`); the other is
  // the base, whose eye (0, 0, 0) and pivot (0, 0, 4) give d = 4 as `next`.
  enum Side { kSelf, kNext };
  struct Case {
    const char* name;
    Side side;
    void (*change)(View&);
    bool cut;
  };
  // The limits are bracketed from both sides. The scale bounds are not symmetric: 1.25 itself
  // cuts, 0.8 itself does not. NaN has to count as a cut, so the check must ask whether the ratio
  // is in range, not whether it is out of it.
  const Case cases[] = {
      {"same", kSelf, [](View&) {}, false},
      {"mode", kSelf, [](View& v) { v.mode = 1; }, true},
      {"mirrored", kSelf, [](View& v) { v.mirrored = true; }, true},
      {"turn 44 degrees", kNext, [](View& v) { v.rotation = half_turn(44); }, false},
      {"turn 46 degrees", kNext, [](View& v) { v.rotation = half_turn(46); }, true},
      {"ratio 1.25", kNext, [](View& v) { v.scale = 1.25; }, true},
      {"ratio just below 1.25", kNext, [](View& v) { v.scale = 1.2499999; }, false},
      {"ratio 0.8", kNext, [](View& v) { v.scale = 0.8; }, false},
      {"ratio just below 0.8", kNext, [](View& v) { v.scale = 0.7999999; }, true},
      {"ratio NaN", kNext, [](View& v) { v.scale = std::numeric_limits<double>::quiet_NaN(); },
       true},
      {"eye moved by d", kSelf,
       [](View& v) {
         // d is measured on the view gone to, so the eye and pivot cases change `self`. Moving the
         // next view's eye to (4, 0, 0) would also stretch d to sqrt(32), about 5.66, and the
         // limit of 4 would go untested.
         v.eye = {4, 0, 0};
       },
       false},
      {"eye moved beyond d", kSelf,
       [](View& v) {
         v.eye = {4.000001, 0, 0};
       },
       true},
      {"pivot moved by d", kSelf,
       [](View& v) {
         v.pivot = {0, 4, 4};
       },
       false},
      {"pivot moved beyond d", kSelf,
       [](View& v) {
         v.pivot = {0, 4.000001, 4};
       },
       true},
  };
  for (const Case& c : cases) {
    View changed = base;
    c.change(changed);
    EXPECT_EQ(c.side == kSelf ? changed.cut_to(base) : base.cut_to(changed), c.cut) << c.name;
  }
}

TEST(Views, RandomCamerasBlendBackToThemselves) {
  std::mt19937 random(162);
  std::uniform_real_distribution<double> unit(-1, 1);
  const auto random_rows = [&](bool mirror) {
    // A random rotation (from a random quaternion), then scales and a shear.
    Quaternion q{unit(random), unit(random), unit(random), unit(random)};
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& v : q) v /= n;
    const Mat3 r = rotation_matrix(q);
    const int kind = static_cast<int>(random() % 3);  // uniform, unequal, sheared
    const double s = 0.5 + (unit(random) + 1);
    std::array<double, 3> axes{s, s, s};
    if (kind > 0) axes = {s, s * (1.2 + 0.3 * unit(random)), s * (0.8 + 0.1 * unit(random))};
    const double shear = kind == 2 ? 0.3 * unit(random) : 0;
    MatrixRows rows{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        // The axis scales are positive, and the shear adds a multiple of rotated column 0 to
        // column 1, which leaves the determinant alone. Its sign therefore depends on `mirror` and
        // the negated column 2, which is what the check of `mirrored` relies on.
        const double m = r[j][i] * axes[j] + (j == 1 ? shear * r[0][i] : 0);
        rows[i][j] = mirror && j == 2 ? -m : m;
      }
    return rows;
  };
  const auto random_camera = [&](bool mirror) {
    const auto t = [&] { return static_cast<float>(500 * unit(random)); };
    return camera_of(random_rows(mirror), {t(), t(), t()}, {t(), t(), t()});
  };
  for (int n = 0; n < 500; ++n) {
    // Both cameras of a pair share their handedness, as a change of it is a cut. n = 3, 7, 11 and
    // so on are mirrored, 125 of the 500 pairs.
    const bool mirror = n % 4 == 3;
    const Camera ca = random_camera(mirror), cb = random_camera(mirror);
    const std::optional<View> a = View::of(ca), b = View::of(cb);
    ASSERT_TRUE(a && b) << n;
    EXPECT_EQ(a->mirrored, mirror);
    // The ends are held against the affine read back from the Camera, whose floats have already
    // rounded the generated doubles; the doubles themselves would miss the 1e-9 tolerance.
    expect_near(View::between(*a, *b, 0), camera_affine(ca), 1e-9, "from " + std::to_string(n));
    expect_near(View::between(*a, *b, 1), camera_affine(cb), 1e-9, "to " + std::to_string(n));
  }
}

TEST(Clocks, MovedAfterAGapAndTheirAlpha) {
  const Clock previous{0, 0.04};
  struct Case {
    double gap, length;
  };
  // The previous clock starts at 0, so the time of the move equals the gap. 0.05 and 1/15 are
  // taken as they are, 0.005 is raised to 1/60, and 0.2 is too long to serve as a length, so the
  // previous 0.04 carries on.
  const Case cases[] = {{0.05, 0.05}, {0.005, 1.0 / 60}, {0.2, 0.04}, {1.0 / 15, 1.0 / 15}};
  for (const Case& c : cases) {
    const Clock next = Clock::moved(previous, c.gap);
    EXPECT_EQ(next.start, c.gap);
    EXPECT_NEAR(next.length, c.length, 1e-12) << c.gap;
  }
  // alpha is (time - start) / length held to 0..1: 0.02 / 0.04 = 0.5, while -1 stays at 0 and 0.5
  // / 0.04 = 12.5 stops at 1.
  EXPECT_EQ(previous.alpha(-1), 0);
  EXPECT_NEAR(previous.alpha(0.02), 0.5, 1e-12);
  EXPECT_EQ(previous.alpha(0.5), 1);
  EXPECT_EQ(Clock::fresh(3).length, 1.0 / 30);
}

TEST(Projections, TakeTheFirstWorldPrimitiveAtTheSceneOffset) {
  using qel_render_testkit::scene_primitive;
  const ViewCorner corners[] = {{{0, 0, 100}}, {{10, 0, 100}}, {{0, 10, 100}}};
  qel_render_testkit::Look look;
  look.offset_x = 3, look.offset_y = -2;
  // The primitive under test goes between two models at (160, 120), so the scene's offset stays
  // there whatever the middle one carries.
  const auto frame = [&](Class world_class, Projection world) {
    qel_render_testkit::TraceBuilder b;
    const Projection scene{160, 120, 256};
    b.primitive(scene_primitive(Shape::Triangle, corners, scene, Class::kModel, look));
    b.primitive(scene_primitive(Shape::Triangle, corners, world, world_class, look));
    b.primitive(scene_primitive(Shape::Triangle, corners, scene, Class::kModel, look));
    return b.ops();
  };
  // World primitives only at another offset than the scene's: none.
  EXPECT_FALSE(projection(frame(Class::kScene, {100, 100, 256})));
  // A model at the scene offset is not the world.
  EXPECT_FALSE(projection(frame(Class::kModel, {160, 120, 300})));
  // A world primitive at the scene offset with H 0 keeps H 0; the drawing offset is added.
  const auto found = projection(frame(Class::kScene, {160, 120, 0}));
  ASSERT_TRUE(found);
  // 160 + 3 and 120 - 2. H comes back as 0 inside a filled optional, so a caller can tell it from
  // no projection at all.
  EXPECT_EQ(found->first, (std::array<float, 2>{163, 118}));
  EXPECT_EQ(found->second, 0);
  EXPECT_EQ(projection_centre(frame(Class::kScene, {160, 120, 0})), found->first);
  EXPECT_FALSE(projection({}));
}

TEST(Framings, CompareFloatsAsNumbers) {
  Framing a;
  a.pull_back = std::numeric_limits<float>::quiet_NaN();
  // Equality has to go through float comparison: a bytewise one would call this NaN equal to
  // itself and hold 0.0 and -0.0 apart, the reverse of both results here.
  EXPECT_NE(a, a);
  Framing plus, minus;
  plus.pull_back = 0.0f;
  minus.pull_back = -0.0f;
  EXPECT_EQ(plus, minus);
  Framing looking = plus;
  looking.look = Look{};
  EXPECT_NE(looking, plus);
  Framing other_look = looking;
  other_look.look->near = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(other_look, other_look);
  Framing hidden = plus;
  hidden.interface = Interface::Hidden;
  EXPECT_NE(hidden, plus);
}

}  // namespace
}  // namespace qel_render::enhanced::frame
