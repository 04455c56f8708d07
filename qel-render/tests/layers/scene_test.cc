/*
 * Checks the scene's layout sums, mesh, camera and cube placement on the CPU, then draws through
 * SceneRenderer and inspects its counters and pixels. The GPU tests share one path: target makes a
 * grey texture, view_of joins it to the camera at time 0, and render records, submits and reads
 * back the first view's target. Expected colours come from Reference, a ray caster in double
 * precision: a pixel centre becomes a ray, cast finds the nearest surface, and sky, floor_colour
 * or lit shades it in linear light. encoded turns the result into the byte an sRGB target stores.
 */
#include "qel_render/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/pictures.h"

namespace qel_render::scene {
namespace {

using qel_gfx::TextureFormat;
namespace usage = qel_gfx::usage;
using V = std::array<double, 3>;

V add(V a, V b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V sub(V a, V b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V scale(V a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double dot(V a, V b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V cross(V a, V b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// Needs a vector of nonzero length; a zero vector would come out as NaN.
V unit(V a) { return scale(a, 1 / std::sqrt(dot(a, a))); }
V mix(V a, V b, double t) { return add(scale(a, 1 - t), scale(b, t)); }

TEST(SceneStride, RoundsTheViewBlockUpToTheAlignment) {
  // The block takes 144 bytes, and the stride is the next multiple of the alignment: 64 gives 3 ×
  // 64 = 192. Alignment 0 must work like 1 rather than divide by zero.
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {0, 144}, {1, 144}, {16, 144}, {64, 192}, {256, 256}};
  for (const auto& [alignment, stride] : cases)
    EXPECT_EQ(view_stride(alignment), stride) << alignment;
}

TEST(SceneScissor, RoundsOutwardsAndStaysInsideTheTarget) {
  struct Case {
    std::array<float, 4> viewport;
    Scissor scissor;
  };
  // Edges round outwards before the size is taken: 10.5 to 110.7 becomes 10 to 111, so width 101.
  // Clamping comes into it too: -12.5 to 37.5 becomes 0 to 38. A viewport wholly outside keeps an
  // origin within the target and gets size 0.
  const Case cases[] = {
      {{10.5f, 20.25f, 100.2f, 50.0f}, {10, 20, 101, 51}},
      {{0, 0, 320, 240}, {0, 0, 320, 240}},
      {{300.5f, 230, 40, 30}, {300, 230, 20, 10}},
      {{-12.5f, 5, 50, 10}, {0, 5, 38, 10}},
      {{-80, -90, 40, 40}, {0, 0, 0, 0}},
      {{400, 300, 10, 10}, {320, 240, 0, 0}},
  };
  for (const Case& c : cases) {
    const Scissor s = scissor(c.viewport, 320, 240);
    EXPECT_EQ(s, c.scissor) << c.viewport[0] << ", " << c.viewport[1] << ": " << s.x << " " << s.y
                            << " " << s.width << " " << s.height;
  }
}

TEST(SceneMesh, HasSixOutwardCounterClockwiseFaces) {
  const Mesh mesh = cube_mesh();
  ASSERT_EQ(mesh.vertices.size(), 24u);
  ASSERT_EQ(mesh.indices.size(), 36u);
  // Faces go in the order -x, +x, -y, +y, -z, +z with four vertices each, so face / 2 is the axis
  // and an odd face is the positive side.
  const V normals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
  for (std::size_t face = 0; face < 6; face++)
    for (std::size_t v = 0; v < 4; v++) {
      const Vertex& vertex = mesh.vertices[face * 4 + v];
      const V p{vertex.position[0], vertex.position[1], vertex.position[2]};
      EXPECT_EQ((V{vertex.normal[0], vertex.normal[1], vertex.normal[2]}), normals[face]);
      EXPECT_EQ(dot(p, normals[face]), 0.5) << face;
      for (int axis = 0; axis < 3; axis++) EXPECT_EQ(std::abs(p[axis]), 0.5);
    }
  for (std::size_t t = 0; t < 12; t++) {
    V p[3];
    for (int k = 0; k < 3; k++) {
      const std::uint16_t index = mesh.indices[t * 3 + k];
      ASSERT_LT(index, 24u);
      // Vertices / 4 and triangles / 2 both give the face, so this catches a triangle that borrows
      // a corner with another face's normal.
      ASSERT_EQ(index / 4, t / 2) << "triangle " << t << " stays on its face";
      const auto& at = mesh.vertices[index].position;
      p[k] = {at[0], at[1], at[2]};
    }
    // The cross product of two edges points to the side from which the corners run
    // counter-clockwise; a positive dot product means that side is the outside.
    EXPECT_GT(dot(cross(sub(p[1], p[0]), sub(p[2], p[0])), normals[t / 2]), 0) << t;
  }
}

constexpr double kPi = 3.14159265358979;
const V kEye{0, 4, 9};

TEST(SceneCamera, StandsAtItsStartAndTheCubesRestUnturnedAtTimeZero) {
  const Camera camera = demo_camera(4.0f / 3, 0);
  // The view matrix takes the eye to the origin and the target onto -z.
  const Matrix& v = camera.view;
  const auto apply = [&](V p) {
    V out{};
    for (int row = 0; row < 3; row++)
      out[row] = v[row] * p[0] + v[4 + row] * p[1] + v[8 + row] * p[2] + v[12 + row];
    return out;
  };
  for (int i = 0; i < 3; i++) EXPECT_NEAR(apply(kEye)[i], 0, 1e-5);
  const V target = apply({0, 1, 0});
  EXPECT_NEAR(target[0], 0, 1e-5);
  EXPECT_NEAR(target[1], 0, 1e-5);
  // Eye (0, 4, 9) and target (0, 1, 0) differ by 3 and 9, so the target lies sqrt(9 + 81) ahead.
  EXPECT_NEAR(target[2], -std::sqrt(90.0), 1e-4);
  const Matrix& p = camera.projection;
  // 1.7320508 is 1 / tan(30°), a vertical field of view of 60°; the horizontal entry is divided by
  // the aspect 4/3.
  EXPECT_NEAR(p[0], 1.7320508 * 0.75, 1e-6);
  EXPECT_NEAR(p[5], 1.7320508, 1e-6);
  // These two entries fit a near plane at 0.1 and a far plane at 200 with depth running from 0 to
  // 1: -200 / 199.9 and -20 / 199.9.
  EXPECT_NEAR(p[10], -1.0005003, 1e-6);
  EXPECT_NEAR(p[14], -0.10005003, 1e-7);
  EXPECT_EQ(p[11], -1);
  // A quarter circle later the eye stands on +x.
  const Matrix later = inverse(demo_camera(1, static_cast<float>(kPi / 2 / 0.15)).view);
  // The inverse of a view matrix holds the eye's position in its last column. At 0.15 radians per
  // unit of time, a quarter turn takes about 10.47 and carries the eye from z = 9 to x = 9.
  EXPECT_NEAR(later[12], 9, 1e-4);
  EXPECT_NEAR(later[14], 0, 1e-4);

  const std::array<Instance, 5> cubes = cube_instances(0);
  // Position x, y, z and then edge length; the model matrix scales by that length without turning.
  const double table[5][4] = {{0, 1.2, 0, 1.2},
                              {3.5, 0.8, -1, 0.8},
                              {-3, 0.9, 1.5, 0.9},
                              {1.5, 0.6, 3, 0.6},
                              {-1.8, 0.7, -3.2, 0.7}};
  for (int i = 0; i < 5; i++) {
    const Matrix& m = cubes[i].model;
    for (int column = 0; column < 3; column++)
      for (int row = 0; row < 3; row++)
        EXPECT_NEAR(m[column * 4 + row], column == row ? table[i][3] : 0, 1e-6);
    EXPECT_NEAR(m[12], table[i][0], 1e-6);
    // The height bobs with a phase taken from x, so even at time 0 the cube at x = 3.5 sits at 0.8
    // + 0.15 × sin(3.5), about 0.747.
    EXPECT_NEAR(m[13], table[i][1] + 0.15 * std::sin(table[i][0]), 1e-6);
    EXPECT_NEAR(m[14], table[i][2], 1e-6);
    EXPECT_EQ(cubes[i].color[3], 1);
  }
  // sin(0) adds nothing, so the first cube's height is exact and needs no tolerance.
  EXPECT_EQ(cubes[0].model[13], 1.2f);
}

class SceneTest : public qel_render_testkit::LavapipeTest {
 protected:
  qel_gfx::Texture target(std::uint32_t width, std::uint32_t height) {
    qel_gfx::Texture texture =
        device().create_texture({"scene target",
                                 {width, height, 1},
                                 TextureFormat::Rgba8UnormSrgb,
                                 usage::kRenderAttachment | usage::kCopySrc | usage::kCopyDst});
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    // A known flat colour beforehand lets a test tell drawn pixels from untouched ones.
    encoder.clear(texture, kGrey);
    queue().submit(encoder.finish());
    return texture;
  }
  SceneView view_of(const qel_gfx::Texture& texture, std::array<float, 4> viewport) {
    // The aspect comes from the viewport, not from the texture, so a view that covers part of its
    // target is not stretched.
    const Camera camera = demo_camera(viewport[2] / viewport[3], 0);
    return {camera.view, camera.projection, viewport, texture.create_view()};
  }
  qel_render_testkit::Picture render(SceneRenderer& renderer, std::span<const SceneView> views) {
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    renderer.render_views(encoder, views, 0);
    queue().submit(encoder.finish());
    // Reads the first view's target only; views that go to other textures are drawn but not
    // returned.
    return views.empty() ? qel_render_testkit::Picture{}
                         : qel_render_testkit::read_picture(gpu(), views[0].target.texture());
  }

  static constexpr qel_gfx::Color kGrey{0.2, 0.2, 0.2, 1};
};

TEST_F(SceneTest, ViewsGrowTheUniformBufferAndShareDepthByTargetSize) {
  SceneRenderer renderer(device(), queue(), TextureFormat::Rgba8UnormSrgb);
  EXPECT_EQ(renderer.stride(), view_stride(device().uniform_offset_alignment()));
  EXPECT_EQ(renderer.capacity(), 2u);
  EXPECT_EQ(renderer.views_buffer_bytes(), 2u * renderer.stride());

  const qel_gfx::Texture grey = target(32, 24);
  const qel_render_testkit::Picture before = qel_render_testkit::read_picture(gpu(), grey);
  render(renderer, {});
  EXPECT_EQ(renderer.passes(), 0u);
  // Instances are written once per render_views call, even with no views to draw; the three calls
  // in this test end at 3.
  EXPECT_EQ(renderer.instance_writes(), 1u);
  EXPECT_EQ(renderer.depth_textures(), 0u);
  EXPECT_EQ(qel_render_testkit::read_picture(gpu(), grey), before);

  // a and b have the same size and share one depth texture, though a is drawn twice and once with
  // a smaller viewport. c has another size and adds the second.
  const qel_gfx::Texture a = target(32, 24), b = target(32, 24), c = target(16, 16);
  const SceneView three[] = {view_of(a, {0, 0, 32, 24}), view_of(b, {0, 0, 32, 24}),
                             view_of(a, {0, 0, 16, 12})};
  render(renderer, three);
  EXPECT_EQ(renderer.capacity(), 3u);
  EXPECT_EQ(renderer.views_buffer_bytes(), 3u * renderer.stride());
  EXPECT_EQ(renderer.depth_textures(), 1u);
  EXPECT_EQ(renderer.passes(), 3u);
  const SceneView two[] = {view_of(c, {0, 0, 16, 16}), view_of(b, {0, 0, 32, 24})};
  render(renderer, two);
  // Two views fit in the room made for three, so the buffer keeps its size instead of shrinking.
  EXPECT_EQ(renderer.capacity(), 3u);
  EXPECT_EQ(renderer.views_buffer_bytes(), 3u * renderer.stride());
  EXPECT_EQ(renderer.depth_textures(), 2u);
  EXPECT_EQ(renderer.instance_writes(), 3u);
}

TEST_F(SceneTest, PixelsOutsideTheViewportStayAsTheyWere) {
  SceneRenderer renderer(device(), queue(), TextureFormat::Rgba8UnormSrgb);
  const qel_gfx::Texture texture = target(320, 240);
  const qel_render_testkit::Picture before = qel_render_testkit::read_picture(gpu(), texture);
  const SceneView views[] = {view_of(texture, {10.5f, 20.25f, 100.2f, 50.0f})};
  const qel_render_testkit::Picture after = render(renderer, views);
  ASSERT_EQ(after.rgba.size(), before.rgba.size());
  // The lower bound on this count leaves some slack: pixel centres inside the viewport span at
  // least 100 columns (11 to 110) and 50 rows (20 to 69), and 100 × 49 are required.
  std::uint32_t changed = 0;
  for (std::uint32_t y = 0; y < 240; y++)
    for (std::uint32_t x = 0; x < 320; x++) {
      // The same rectangle as the scissor {10, 20, 101, 51}: columns 10 to 110 and rows 20 to 70.
      const bool inside = x >= 10 && x < 111 && y >= 20 && y < 71;
      if (!inside) {
        ASSERT_EQ(after.at(x, y), before.at(x, y)) << x << ", " << y;
      } else if (after.at(x, y) != before.at(x, y)) {
        changed++;
      }
    }
  // Sky, floor and cubes cover the viewport's every whole pixel.
  EXPECT_GE(changed, 100u * 49u);
}

// The scene at time 0 worked out from its description, along the ray through a pixel centre.
struct Reference {
  static constexpr double kWidth = 320, kHeight = 240;
  // Initialisers run in declaration order, so forward has to stay above right, and both above up.
  V forward = unit(sub({0, 1, 0}, kEye));
  V right = unit(cross(forward, {0, 1, 0}));
  V up = cross(right, forward);
  double tan_half = std::tan(kPi / 6);
  V light = unit({0.42, 0.82, 0.38});
  V horizon{0.55, 0.62, 0.72};

  V ray(double px, double py) const {
    // Pixel y grows downwards and the image plane's y upwards, hence the flip. The middle of the
    // picture, (160, 120), gives 0, 0 and so the forward direction itself.
    const double nx = px / kWidth * 2 - 1, ny = 1 - py / kHeight * 2;
    return unit(add(forward,
                    add(scale(right, nx * tan_half * kWidth / kHeight), scale(up, ny * tan_half))));
  }
  std::pair<double, double> pixel_of(V point) const {
    const V d = sub(point, kEye);
    // Undoes ray: dividing by the depth along forward cancels the distance to the point. It holds
    // only for points in front of the eye.
    const double nx = dot(d, right) / dot(d, forward) / (tan_half * kWidth / kHeight);
    const double ny = dot(d, up) / dot(d, forward) / tan_half;
    return {(nx + 1) / 2 * kWidth, (1 - ny) / 2 * kHeight};
  }
  V sky(V direction) const {
    // The square root makes the blue rise quickly above the horizon: a direction with y = 0.25 is
    // already halfway there.
    return mix(horizon, {0.10, 0.22, 0.50}, std::sqrt(std::clamp(direction[1], 0.0, 1.0)));
  }

  struct Hit {
    enum class What { Sky, Floor, Cube } what = What::Sky;
    // Farther than anything in the scene, so the first cube hit replaces it; it stays as it is for
    // sky.
    double distance = 1e30;
    int cube = -1, face = -1;
    V point{};
  };
  // Each row holds the centre before bobbing, the linear colour and the edge length.
  static constexpr double kCubes[5][7] = {{0, 1.2, 0, 0.9, 0.3, 0.25, 1.2},
                                          {3.5, 0.8, -1, 0.25, 0.7, 0.35, 0.8},
                                          {-3, 0.9, 1.5, 0.25, 0.45, 0.9, 0.9},
                                          {1.5, 0.6, 3, 0.95, 0.8, 0.25, 0.6},
                                          {-1.8, 0.7, -3.2, 0.75, 0.35, 0.85, 0.7}};
  static V centre(int cube) {
    const auto& c = kCubes[cube];
    return {c[0], c[1] + 0.15 * std::sin(c[0]), c[2]};
  }
  Hit cast(V d) const {
    Hit hit;
    if (d[1] < 0) {
      // The floor is the plane y = 0, reached when the ray has dropped the eye's height of 4. The
      // direction has unit length, so t is a distance and can be compared with the cubes' hits.
      const double t = -kEye[1] / d[1];
      const V p = add(kEye, scale(d, t));
      if (std::abs(p[0]) <= 40 && std::abs(p[2]) <= 40) hit = {Hit::What::Floor, t, -1, -1, p};
    }
    for (int cube = 0; cube < 5; cube++) {
      const V c = centre(cube);
      const double half = kCubes[cube][6] / 2;
      // Clips the ray against the cube's three pairs of planes: near ends as the latest entry and
      // far as the earliest exit, and the ray misses when near lies beyond far.
      double near = -1e30, far = 1e30;
      int face = -1;
      for (int axis = 0; axis < 3; axis++) {
        const double t1 = (c[axis] - half - kEye[axis]) / d[axis];
        const double t2 = (c[axis] + half - kEye[axis]) / d[axis];
        const double lo = std::min(t1, t2);
        // The axis entered last is the face that is seen. t1 < t2 means the ray travels towards
        // the positive side and comes in through the negative face, the even number.
        if (lo > near) {
          near = lo;
          face = axis * 2 + (t1 < t2 ? 0 : 1);
        }
        far = std::min(far, std::max(t1, t2));
      }
      // near > 0 drops cubes behind the eye; the last condition keeps the nearest surface, the
      // floor included.
      if (near <= far && near > 0 && near < hit.distance)
        hit = {Hit::What::Cube, near, cube, face, add(kEye, scale(d, near))};
    }
    return hit;
  }
  V face_normal(int face) const {
    V n{0, 0, 0};
    n[face / 2] = face % 2 ? 1 : -1;
    return n;
  }
  V lit(int cube, int face, V point) const {
    const V n = face_normal(face);
    const V v = unit(sub(kEye, point));
    const double diffuse = std::max(dot(n, light), 0.0);
    // The highlight compares the normal with the direction halfway between light and viewer. It is
    // added as white, not tinted by the cube.
    const double specular = std::pow(std::max(dot(n, unit(add(light, v))), 0.0), 48) * 0.4;
    // Ambient light depends on the way a face points: 0.30 for the top, 0.18 for the sides and
    // 0.06 for the bottom. The sum in lit may pass 1; encoded clamps it.
    const double ambient = 0.18 + 0.12 * n[1];
    const auto& c = kCubes[cube];
    return add(scale(V{c[3], c[4], c[5]}, ambient + 0.8 * diffuse),
               V{specular, specular, specular});
  }
  // A plain floor tile: no grid line or axis within reach of the pixel's footprint.
  std::optional<V> plain_floor(double px, double py) const {
    const Hit hit = cast(ray(px, py));
    // Neighbouring rays to the right and below show how much floor one pixel spans; all three must
    // land on the floor for the difference to mean anything.
    const Hit dx = cast(ray(px + 1, py)), dy = cast(ray(px, py + 1));
    if (hit.what != Hit::What::Floor || dx.what != Hit::What::Floor || dy.what != Hit::What::Floor)
      return std::nullopt;
    for (int axis : {0, 2}) {
      const double rate =
          std::abs(dx.point[axis] - hit.point[axis]) + std::abs(dy.point[axis] - hit.point[axis]);
      // Grid lines lie at whole coordinates. A point at 2.9 is 0.1 from a line, so with a rate of
      // 0.05 it is refused, since 3 × 0.05 = 0.15.
      const double to_line = std::abs(hit.point[axis] - std::round(hit.point[axis]));
      if (to_line < 3 * rate || std::abs(hit.point[axis]) < 3 * rate) return std::nullopt;
    }
    return floor_colour(std::hypot(hit.point[0] - kEye[0], hit.point[2] - kEye[2]));
  }
  // A tile's colour at a distance from the eye in the floor plane.
  V floor_colour(double distance) const {
    const V c = scale(V{0.10, 0.11, 0.13}, 0.35 + 0.65 * light[1]);
    // A smooth fade into the horizon from distance 12 to 38: at 25 it is half done, at 37 about
    // 99.6 percent.
    const double t = std::clamp((distance - 12) / 26, 0.0, 1.0);
    return mix(c, horizon, t * t * (3 - 2 * t));
  }
};

std::uint8_t encoded(double linear) {
  linear = std::clamp(linear, 0.0, 1.0);
  // The sRGB transfer curve, with its straight part near black. Linear 0.2 becomes about 0.4845
  // and so byte 124.
  const double s = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::lround(s * 255));
}

TEST_F(SceneTest, PixelsFollowTheSkyFloorAndCubeLighting) {
  SceneRenderer renderer(device(), queue(), TextureFormat::Rgba8UnormSrgb);
  const qel_gfx::Texture texture = target(320, 240);
  const SceneView views[] = {view_of(texture, {0, 0, 320, 240})};
  const qel_render_testkit::Picture shown = render(renderer, views);
  ASSERT_EQ(shown.rgba.size(), 320u * 240 * 4);
  EXPECT_TRUE(qel_render_testkit::matches_golden(
      shown, std::filesystem::path(QEL_RENDER_LAYER_GOLDEN_DIR) / "scene_start.png"));
  const Reference ref;
  std::uint32_t checked = 0;
  const auto expect_at = [&](std::uint32_t x, std::uint32_t y, V colour, const char* what) {
    const auto pixel = shown.at(x, y);
    // Two steps of tolerance absorb the difference between the shader's arithmetic and the doubles
    // used here.
    for (int i = 0; i < 3; i++)
      EXPECT_NEAR(pixel[i], encoded(colour[i]), 2)
          << what << " at " << x << ", " << y << " channel " << i;
    EXPECT_EQ(pixel[3], 255);
    checked++;
  };

  for (const auto& [x, y] : {std::pair{160u, 2u}, {5u, 10u}, {300u, 40u}, {40u, 45u}}) {
    const V d = ref.ray(x + 0.5, y + 0.5);
    // Guards the chosen pixels: should a cube or the floor come to cover one, the test stops here
    // instead of comparing with the wrong colour.
    ASSERT_EQ(ref.cast(d).what, Reference::Hit::What::Sky) << x << ", " << y;
    expect_at(x, y, ref.sky(d), "sky");
  }

  // A plain tile near the bottom edge and one close to the floor's far edge.
  const auto first_plain = [&](std::uint32_t from,
                               std::uint32_t to) -> std::optional<std::pair<std::uint32_t, V>> {
    // Walks towards to in either direction and leaves to itself out. Going down, adding -1 to the
    // unsigned y wraps to y - 1, and the != test still ends the loop.
    for (std::uint32_t y = from; y != to; y += from < to ? 1 : -1)
      if (auto colour = ref.plain_floor(20.5, y + 0.5)) return std::pair{y, *colour};
    return std::nullopt;
  };
  const auto near = first_plain(239, 180);
  ASSERT_TRUE(near);
  expect_at(20, near->first, near->second, "near floor");
  // Near the far edge the grid has faded almost wholly into the horizon colour, so its lines
  // no longer count.
  std::optional<std::pair<std::uint32_t, V>> far;
  // Takes the first row from the top whose floor point lies within half a unit of distance 37. A
  // ray that hits a cube there is passed over.
  for (std::uint32_t y = 50; y < 240 && !far; y++) {
    const Reference::Hit hit = ref.cast(ref.ray(20.5, y + 0.5));
    const double distance = std::hypot(hit.point[0] - kEye[0], hit.point[2] - kEye[2]);
    if (hit.what == Reference::Hit::What::Floor && distance > 36.5 && distance < 37.5)
      far = std::pair{y, ref.floor_colour(distance)};
  }
  ASSERT_TRUE(far);
  expect_at(20, far->first, far->second, "far floor");

  std::uint32_t faces = 0;
  for (int cube = 0; cube < 5; cube++)
    for (int face = 0; face < 6; face++) {
      const V n = ref.face_normal(face);
      const V centre = add(Reference::centre(cube), scale(n, Reference::kCubes[cube][6] / 2));
      // Skips faces turned away from the eye; at most three faces of a cube can be seen at once.
      if (dot(n, sub(kEye, centre)) <= 0) continue;
      const auto [px, py] = ref.pixel_of(centre);
      if (px < 0 || py < 0 || px >= 320 || py >= 240) continue;
      // The bounds check has to come first, as converting a negative value to unsigned is
      // undefined.
      const auto x = static_cast<std::uint32_t>(px), y = static_cast<std::uint32_t>(py);
      const Reference::Hit hit = ref.cast(ref.ray(x + 0.5, y + 0.5));
      // Another cube may hide the face centre, and the pixel's centre is not quite the projected
      // point, so the face is compared only if the ray really lands on it.
      if (hit.what != Reference::Hit::What::Cube || hit.cube != cube || hit.face != face) continue;
      expect_at(x, y, ref.lit(cube, face, hit.point), "cube face");
      faces++;
    }
  EXPECT_GE(faces, 8u);
  // Four sky pixels, two floor pixels and at least eight cube faces.
  EXPECT_GE(checked, 14u);
}

}  // namespace
}  // namespace qel_render::scene
