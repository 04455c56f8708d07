// The field camera: projection with its depth limit, clipping at depth 1, screen rays that
// project back to their screen points, and the camera of a re-centred view.
#include <random>

#include "pick_fixture.h"

namespace qel_core::field {
namespace camera_test {
namespace {

using namespace testing;

TEST(CameraProject, PointsAtDepthOneOrLessDoNotProject) {
  const Camera camera = top_down();
  // The camera sits at (160, -200, 112) and looks toward +y, so depth is y + 200. For (60, 200,
  // 12) the depth is 400 and x becomes 160 - 100 * 200 / 400 = 110.
  const struct {
    V3 point;
    std::optional<ScreenPoint> screen;
  } cases[] = {
      {{50, 0, 30}, ScreenPoint{50, 30}},
      {{60, 200, 12}, ScreenPoint{110, 62}},  // depth 400: half way to the centre
      {{50, -199, 30}, std::nullopt},         // depth exactly 1
      {{50, -250, 30}, std::nullopt},         // behind the camera
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point.y);
    EXPECT_EQ(camera.project(c.point), c.screen);
  }
  // The view transform itself has no depth limit; only the projection refuses this point.
  EXPECT_EQ(camera.view({50, -199, 30}), (V3{-110, -82, 1}));
}

TEST(CameraProjectClipped, KeepsWhatLiesDeeperThanOne) {
  const Camera camera = top_down();
  const auto clipped = [&](V3 a, V3 b, V3 c) {
    const ScreenPolygon p = camera.project_clipped(a, b, c);
    // The points are copied out because the polygon they belong to ends with this call.
    return std::vector<ScreenPoint>(p.view().begin(), p.view().end());
  };
  // Wholly at depth 1 or less.
  EXPECT_TRUE(clipped({0, -199, 0}, {10, -300, 0}, {0, -199, 10}).empty());
  // Wholly in front: the corners' projections.
  EXPECT_EQ(clipped({0, 0, 0}, {10, 0, 0}, {0, 0, 10}),
            (std::vector<ScreenPoint>{{0, 0}, {10, 0}, {0, 10}}));
  // One corner behind: the sides into and out of it are cut where the depth is 1.
  const auto one_behind = clipped({160, 201, 112}, {161, 201, 112}, {160, -209, 113});
  // The depths are 401 at the front corners and -9 at the back one. A side reaches depth 1 after
  // 400 of its 410 units, so this is the fraction travelled from the front corner.
  const float cut = 400.0f / 410;
  // Cutting off one corner leaves four. The count must be asserted first, since the lines below
  // index up to 3.
  ASSERT_EQ(one_behind.size(), 4u);
  EXPECT_EQ(one_behind[0], (ScreenPoint{160, 112}));
  EXPECT_NEAR(one_behind[1].x, 160 + 200.0f / 401, 1e-3);
  // At depth 1 an offset is multiplied by the full projection of 200. The side from the second to
  // the third corner has moved x back by cut and z forward by cut, which gives about (164.9,
  // 307.1).
  EXPECT_NEAR(one_behind[2].x, 160 + 200 * (1 - cut), 1e-3);
  EXPECT_NEAR(one_behind[2].y, 112 + 200 * cut, 1e-3);
  EXPECT_NEAR(one_behind[3].x, 160, 1e-3);
  EXPECT_NEAR(one_behind[3].y, 112 + 200 * cut, 1e-3);
  // Two corners behind: a triangle again.
  EXPECT_EQ(clipped({160, 201, 112}, {161, -209, 112}, {160, -209, 113}).size(), 3u);
}

TEST(CameraRay, StartsAtTheCameraAndGoesOneDepthUnitPerUnit) {
  const Camera camera = top_down();
  // The direction is (-110 / 200, 1, -82 / 200), scaled so that t equals the depth.
  const auto ray = camera.ray({50, 30});
  ASSERT_TRUE(ray);
  EXPECT_EQ(ray->origin, (V3{160, -200, 112}));
  // Depth 200 at t = 200, on the ground under the screen point.
  EXPECT_NEAR(ray->origin.x + 200 * ray->direction.x, 50, 1e-4);
  EXPECT_NEAR(ray->origin.y + 200 * ray->direction.y, 0, 1e-4);
  EXPECT_NEAR(ray->origin.z + 200 * ray->direction.z, 30, 1e-4);

  Camera singular = camera;
  // Two equal rows make the determinant zero, so the rotation has no inverse and there is no ray.
  singular.rotation[2] = singular.rotation[0];
  EXPECT_EQ(singular.ray({50, 30}), std::nullopt);
  const auto scaled = [&](float s) {
    Camera c = camera;
    // This matrix has determinant s cubed, so the two calls below fall on either side of the limit
    // under which a rotation counts as singular.
    c.rotation = {{{s, 0, 0}, {0, s, 0}, {0, 0, s}}};
    return c.ray({50, 30});
  };
  EXPECT_EQ(scaled(9e-4f), std::nullopt);    // det 7.3e-10
  EXPECT_NE(scaled(1.1e-3f), std::nullopt);  // det 1.3e-9
}

TEST(CameraSeen, TheIdentityViewAboutTheCentreIsTheSameCamera) {
  Camera camera = top_down();
  // The angle takes no part in the projection. A value other than the default shows whether seen()
  // carries it over.
  camera.angle = 1234;
  const Matrix3 identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // Projection 200 and centre (160, 112) are the camera's own, so the result must be equal in
  // every member.
  EXPECT_EQ(camera.seen(identity, {0, 0, 0}, 200, {160, 112}), camera);
}

// A rotation of three random angles scaled by a random factor: never singular.
Matrix3 random_rotation(std::mt19937& random) {
  std::uniform_real_distribution<float> angle(-3.1f, 3.1f), scale(0.5f, 2.0f);
  const float a = angle(random), b = angle(random), c = angle(random), s = scale(random);
  const Matrix3 x{{{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}}};
  const Matrix3 y{{{std::cos(b), 0, std::sin(b)}, {0, 1, 0}, {-std::sin(b), 0, std::cos(b)}}};
  const Matrix3 z{{{std::cos(c), -std::sin(c), 0}, {std::sin(c), std::cos(c), 0}, {0, 0, 1}}};
  Matrix3 out{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // The triple product is summed in double and rounded once at the end, which keeps float
      // error out of the tight tolerances of the tests below.
      double sum = 0;
      for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 3; ++l) sum += double{x[i][k]} * y[k][l] * z[l][j];
      }
      out[i][j] = static_cast<float>(sum) * s;
    }
  }
  return out;
}

Camera random_camera(std::mt19937& random) {
  std::uniform_real_distribution<float> offset(-300, 300), projection(150, 600);
  return {.rotation = random_rotation(random),
          .translation = {offset(random), offset(random), offset(random)},
          .projection = projection(random)};
}

TEST(CameraSeen, ProjectsAsTheViewedCameraAboutItsOwnCentre) {
  // The fixed seed makes a failure repeatable.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-200, 200), centre(0, 320);
  for (int n = 0; n < 50; ++n) {
    const Camera camera = random_camera(random);
    const Matrix3 extra = random_rotation(random);
    // The depth offset of 600 moves many points in front of the second view, so that enough of
    // them can be compared.
    const std::array<float, 3> offset{coordinate(random), coordinate(random), 600};
    const float projection = 300;
    const ScreenPoint at{centre(random), centre(random)};
    const Camera seen = camera.seen(extra, offset, projection, at);
    const V3 p{coordinate(random), coordinate(random), coordinate(random)};
    const V3 v = camera.view(p);
    // The expected point is worked out in two steps, first the camera's view, then the extra
    // rotation and offset. seen() has to fold both into a single camera.
    const float u[3] = {v.x, v.y, v.z};
    float w[3];
    for (int i = 0; i < 3; ++i)
      w[i] = extra[i][0] * u[0] + extra[i][1] * u[1] + extra[i][2] * u[2] + offset[i];
    // Points at depth 1 or less do not project, so they cannot be compared.
    if (!(w[2] > 1)) continue;
    const auto screen = seen.project(p);
    ASSERT_TRUE(screen);
    // Rounding error grows as the depth shrinks, so the tolerance grows with projection / depth.
    // At depth 300 the scale is 200 and the tolerance 0.02 pixels.
    const float scale = std::max(1.0f, std::fabs(projection / w[2]) * 200);
    EXPECT_NEAR(screen->x, projection * w[0] / w[2] + at.x, 1e-4 * scale);
    EXPECT_NEAR(screen->y, projection * w[1] / w[2] + at.y, 1e-4 * scale);
  }
}

TEST(CameraRay, WhereARayMeetsAPlaneProjectsBackToItsScreenPoint) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> sx(0, 320), sy(0, 224), height(-100, 100);
  int met = 0;
  for (int n = 0; n < 400; ++n) {
    const Camera camera = random_camera(random);
    const ScreenPoint s{sx(random), sy(random)};
    const auto ray = camera.ray(s);
    ASSERT_TRUE(ray);
    // The plane y = h, met far enough in front to project.
    const float t = (height(random) - ray->origin.y) / ray->direction.y;
    // t is also the depth, so the lower bound stays well clear of the limit of 1. A ray nearly
    // parallel to the plane gives a huge, infinite or NaN t, and the negated test skips those too.
    if (!(t > 10 && t < 500)) continue;
    ++met;
    const V3 p{ray->origin.x + t * ray->direction.x, ray->origin.y + t * ray->direction.y,
               ray->origin.z + t * ray->direction.z};
    const auto back = camera.project(p);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->x, s.x, 1e-3);
    EXPECT_NEAR(back->y, s.y, 1e-3);
  }
  // Without this check the loop could skip every ray and still pass.
  EXPECT_GT(met, 100);
}

}  // namespace
}  // namespace camera_test
}  // namespace qel_core::field
