// The frame renderer as it is made, and as it follows the displayed area's frame logs: cameras
// kept, panned, cut and forgotten, ops appended to the frame it tracks, and the camera on
// screen.

#include "qel_render/enhanced/frame/frame_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "cameras.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced::frame {
namespace {

namespace usage = qel_gfx::usage;
using qel_gpu::trace::Camera;
using qel_gpu::trace::Class;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_render_testkit::Projection;
using qel_render_testkit::Shape;
using qel_render_testkit::ViewCorner;

constexpr VramRect kScreen{0, 0, 320, 240};
constexpr Projection kProjection{160, 120, 256};
constexpr std::array<float, 3> kPivot{0, 0, 200};
constexpr double kDegree = std::numbers::pi / 180;

// The world points the frames draw.
constexpr std::array<Vec3, 3> kWorld{{{10, 0, 250}, {-10, 5, 230}, {0, -8, 260}}};

// A camera that turns the identity camera by the angle about y around the pivot and moves the
// pivot's image by (shift, 0, 0).
Camera turned(double angle, double shift) {
  const MatrixRows rows = about_y(angle);
  std::array<float, 3> t{};
  for (int i = 0; i < 3; ++i) {
    double image = 0;
    for (int j = 0; j < 3; ++j) image += rows[i][j] * kPivot[j];
    t[i] = static_cast<float>(kPivot[i] + (i == 0 ? shift : 0) - image);
  }
  return camera_of(rows, t, kPivot);
}

// What the rules say a camera turned by the angle with the pivot's image shifted does to a
// world point, in double precision.
Vec3 seen(double angle, double shift, const Vec3& x) {
  const MatrixRows r = about_y(angle);
  Vec3 out{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out[i] += r[i][j] * (x[j] - kPivot[j]);
    out[i] += kPivot[i] + (i == 0 ? shift : 0);
  }
  return out;
}

// A world triangle as the camera traced it.
Primitive triangle(double angle, double shift) {
  std::array<ViewCorner, 3> corners{};
  for (int k = 0; k < 3; ++k) {
    const Vec3 p = seen(angle, shift, kWorld[k]);
    corners[k].point = {static_cast<float>(p[0]), static_cast<float>(p[1]),
                        static_cast<float>(p[2])};
  }
  return qel_render_testkit::scene_primitive(Shape::Triangle, corners, kProjection, Class::kScene);
}

class FrameRenderers : public qel_render_testkit::LavapipeTest {
 protected:
  TraceRenderer& renderer() {
    if (!renderer_) renderer_.emplace(device(), queue(), 1);
    return *renderer_;
  }
  // Makes the displayed area's only log a new frame drawn with the camera.
  FrameLog& frame(std::optional<Camera> camera, std::vector<TraceOp> ops) {
    TraceRenderer& r = renderer();
    r.logs.clear();
    FrameLog log;
    log.rect = kScreen;
    log.identity = ++r.identity_counter;
    log.camera = camera;
    log.ops = std::move(ops);
    log.snapshot = r.snapshot;
    r.logs.push_back(std::move(log));
    return r.logs.back();
  }
  std::optional<TraceRenderer> renderer_;
};

TEST_F(FrameRenderers, AreMadeStillWithEveryResourceAtOneByOne) {
  const FrameRenderer f(device());
  for (const qel_gfx::Texture* t : {&f.color, &f.aux, &f.feedback, &f.feedback_aux}) {
    EXPECT_EQ(t->format(), qel_gfx::TextureFormat::Rgba8Unorm) << t->label();
    EXPECT_EQ(t->usage(),
              usage::kCopySrc | usage::kCopyDst | usage::kTextureBinding | usage::kRenderAttachment)
        << t->label();
    EXPECT_EQ(t->size().width, 1u);
    EXPECT_EQ(t->size().height, 1u);
  }
  EXPECT_EQ(f.color.label(), "frame");
  EXPECT_EQ(f.aux.label(), "frame aux");
  EXPECT_EQ(f.feedback.label(), "frame feedback");
  EXPECT_EQ(f.feedback_aux.label(), "frame feedback aux");
  EXPECT_EQ(f.depth.label(), "frame depth");
  EXPECT_EQ(f.depth.format(), qel_gfx::TextureFormat::Depth32Float);
  EXPECT_EQ(f.depth.usage(), usage::kRenderAttachment);
  EXPECT_EQ(f.color_view.texture().label(), "frame");
  for (const qel_gfx::Buffer* b : {&f.replay_uniform, &f.clear_uniform}) {
    EXPECT_EQ(b->label(), "frame replay");
    EXPECT_EQ(b->size(), 304u);
    EXPECT_EQ(b->usage(), usage::kUniform | usage::kCopyDst);
  }
  EXPECT_NE(f.replay_uniform.state(), f.clear_uniform.state());
  struct Expected {
    const Stream* stream;
    const char* label;
    std::uint32_t usage;
  };
  const Expected streams[] = {
      {&f.replay_vertices, "frame replay vertices", usage::kVertex | usage::kCopyDst},
      {&f.replay_staging, "frame replay staging", usage::kCopySrc | usage::kCopyDst},
      {&f.overlay_vertices, "frame overlay vertices", usage::kVertex | usage::kCopyDst},
      {&f.overlay_staging, "frame overlay staging", usage::kCopySrc | usage::kCopyDst}};
  for (const Expected& e : streams) {
    EXPECT_EQ(e.stream->label(), e.label);
    EXPECT_EQ(e.stream->buffer().label(), e.label);
    EXPECT_EQ(e.stream->buffer().size(), 65'536u) << e.label;
    EXPECT_EQ(e.stream->buffer().usage(), e.usage) << e.label;
  }
  EXPECT_EQ(f.replay_vram.texture.label(), "frame replay vram");
  EXPECT_EQ(f.size, (std::array<std::uint32_t, 2>{1, 1}));
  EXPECT_FALSE(f.hidden_rows || f.copy_scratch || f.tracked || f.snapshot || f.camera || f.area);
  EXPECT_TRUE(f.placements && f.placements->empty());
  EXPECT_EQ(f.previous.second, f.placements);
  for (double t : {0.0, 1.0, 1e9}) EXPECT_FALSE(f.moving(t));
  EXPECT_EQ(f.camera_turn(), 0);
  EXPECT_FALSE(f.drawn_camera(false, 0));
  EXPECT_FALSE(f.drawn_camera(true, 0));
}

TEST_F(FrameRenderers, KeepStillWhenTheCameraStays) {
  FrameRenderer f(device());
  const Camera still = turned(0, 0);
  frame(still, {triangle(0, 0)});
  EXPECT_TRUE(f.track(renderer(), kScreen, 1.0));
  frame(still, {triangle(0, 0)});
  EXPECT_TRUE(f.track(renderer(), kScreen, 1.04));
  for (double t : {1.04, 1.05, 2.0}) {
    EXPECT_FALSE(f.moving(t));
    EXPECT_FALSE(f.moved.motion(t));
    const auto blended = f.drawn_camera(true, t), plain = f.drawn_camera(false, t);
    ASSERT_TRUE(blended && plain);
    EXPECT_EQ(*blended, *plain);
  }
  EXPECT_EQ(f.camera_turn(), 0);
}

TEST_F(FrameRenderers, BlendAPanForTheGapBetweenFrames) {
  FrameRenderer f(device());
  frame(turned(0, 0), {triangle(0, 0)});
  ASSERT_TRUE(f.track(renderer(), kScreen, 1.0));
  frame(turned(20 * kDegree, 4), {triangle(20 * kDegree, 4)});
  ASSERT_TRUE(f.track(renderer(), kScreen, 1.04));
  ASSERT_TRUE(f.moved.camera && f.moved.camera->from);
  EXPECT_NEAR(f.moved.camera->clock.length, 0.04, 1e-9);
  EXPECT_TRUE(f.moving(1.04 + 0.039));
  EXPECT_FALSE(f.moving(1.04 + 0.0401));
  EXPECT_NEAR(f.camera_turn(), 20 * kDegree, 1e-6);

  // Half way the traced points stand where a camera turned by 10 degrees with the pivot's
  // image moved by 2 shows them.
  const std::optional<Motion> motion = f.moved.motion(1.06);
  ASSERT_TRUE(motion);
  std::vector<TraceOp> ops = f.ops;
  motion->apply(ops, f.tracked_offset);
  const auto& p = std::get<Primitive>(ops[0]);
  for (int k = 0; k < 3; ++k) {
    const Vec3 q = seen(10 * kDegree, 2, kWorld[k]);
    ASSERT_TRUE(p.vertices[k].view);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR((*p.vertices[k].view)[i], q[i], 2e-3) << k;
    const double x = 160 + 256 * q[0] / q[2], y = 120 + 256 * q[1] / q[2];
    EXPECT_NEAR(p.vertices[k].position[0], x, 1e-2) << k;
    EXPECT_NEAR(p.vertices[k].position[1], y, 1e-2) << k;
    EXPECT_EQ(p.vertices[k].x, static_cast<int>(std::floor(p.vertices[k].position[0])));
  }
  // The camera on screen is the blend; unblended it is the traced one.
  const auto blended = f.drawn_camera(true, 1.06), plain = f.drawn_camera(false, 1.06);
  ASSERT_TRUE(blended && plain);
  EXPECT_NEAR(std::atan2(blended->first[0][2], blended->first[0][0]), 10 * kDegree, 1e-6);
  EXPECT_NEAR(std::atan2(plain->first[0][2], plain->first[0][0]), 20 * kDegree, 1e-6);
  EXPECT_EQ(f.drawn_camera(true, 2.0), plain);
}

TEST_F(FrameRenderers, AppendTheOpsOfTheSameFrameAndKeepTheClocks) {
  FrameRenderer f(device());
  frame(turned(0, 0), {triangle(0, 0)});
  f.track(renderer(), kScreen, 1.0);
  FrameLog& log = frame(turned(10 * kDegree, 0), {triangle(10 * kDegree, 0)});
  ASSERT_TRUE(f.track(renderer(), kScreen, 1.04));
  const Clock clock = f.moved.camera->clock;
  qel_render_testkit::TraceBuilder more;
  more.upload({10, 10, 2, 1}, {1, 2}).upload({400, 10, 2, 1}, {1, 2}).primitive(triangle(0, 0));
  for (const TraceOp& op : more.ops()) log.ops.push_back(op);
  EXPECT_FALSE(f.track(renderer(), kScreen, 1.05));
  EXPECT_EQ(f.ops.size(), 4u);
  EXPECT_EQ(f.uploads, 1u);  // the second write lies outside the area
  EXPECT_EQ(f.moved.camera->clock.start, clock.start);
  EXPECT_EQ(f.moved.camera->clock.length, clock.length);
  EXPECT_EQ(f.now, 1.05);
  EXPECT_EQ(f.adopted, 1.04);
  // A camera that changes within the frame blends from the frame's adoption.
  log.camera = turned(12 * kDegree, 0);
  EXPECT_FALSE(f.track(renderer(), kScreen, 1.06));
  EXPECT_EQ(f.moved.camera->clock.start, 1.04);
  EXPECT_NEAR(f.camera_turn(), 12 * kDegree, 1e-6);
}

TEST_F(FrameRenderers, CutOnALargeTurnAndForgetWithoutALog) {
  FrameRenderer f(device());
  frame(turned(0, 0), {triangle(0, 0)});
  f.track(renderer(), kScreen, 1.0);
  frame(turned(50 * kDegree, 0), {triangle(50 * kDegree, 0)});
  f.track(renderer(), kScreen, 1.04);
  ASSERT_TRUE(f.moved.camera);
  EXPECT_FALSE(f.moved.camera->from);
  EXPECT_EQ(f.camera_turn(), 0);
  EXPECT_FALSE(f.moving(1.04));
  // A camera of another mode is never the one on screen.
  Camera battle = turned(0, 0);
  battle.mode = 1;
  frame(battle, {triangle(0, 0)});
  f.track(renderer(), kScreen, 1.08);
  EXPECT_FALSE(f.drawn_camera(false, 1.08));
  // No log: everything is forgotten.
  renderer().logs.clear();
  EXPECT_FALSE(f.track(renderer(), kScreen, 1.1));
  EXPECT_FALSE(f.tracked || f.camera || f.moved.camera || f.previous.first.camera);
  EXPECT_TRUE(f.ops.empty());
  EXPECT_EQ(f.now, 1.1);
}

}  // namespace
}  // namespace qel_render::enhanced::frame
