// The headset diorama on lavapipe: what a frame allows, the easing, the cached build and when
// it is rebuilt, the eye and pane targets, the share after a jump, and the synthetic field seen
// by two eyes 64 mm apart.

#include "qel_render/enhanced/diorama/diorama.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "cameras.h"
#include "diorama_frames.h"
#include "qel_render/enhanced/view/config.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/pictures.h"
#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced::diorama {
namespace {

using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using namespace qel_render_testkit;

constexpr float kPi = 3.14159265f;
// The display rectangle of the synthetic field, used both as the picture's area and as the area
// that showability is asked about.
constexpr VramRect kArea = diorama_frames::kDisplay;

// Clip from eye for a symmetric view of the half-angle's tangent, depth 0 to 1, looking along -z.
Mat4 projection(float tangent, float near = 0.05f, float far = 10) {
  // Elements not set below must be 0, hence the braces.
  Mat4 m{};
  m[0] = 1 / tangent;
  m[5] = 1 / tangent;
  // With m[11] = -1 the divisor w is -z. At z = -near the two depth terms cancel and give 0; at z
  // = -far they add up to far, which divided by w is 1.
  m[10] = far / (near - far);
  m[11] = -1;
  m[14] = near * far / (near - far);
  return m;
}

// An eye at the room position, turned by the yaw about y, looking down by the pitch.
DioramaEye eye_at(const Vec3& p, float yaw = 0, float pitch = 0.6f, std::uint32_t size = 96) {
  // Reads from the right: the eye is pitched first, then turned by the yaw, then moved to its
  // place. The pitch thus stays relative to where the eye is heading, and neither turn moves the
  // eye.
  const Mat4 pose = multiply(multiply(translation(p),
                                      [&] {
                                        // A turn about y in column order: at yaw 0 the eye looks
                                        // along -z, and a positive yaw swings that direction
                                        // toward -x.
                                        Mat4 r = kIdentity4;
                                        const float c = std::cos(yaw), s = std::sin(yaw);
                                        r[0] = c, r[2] = -s, r[8] = s, r[10] = c;
                                        return r;
                                      }()),
                             rotation_x(-pitch));
  DioramaEye e;
  // The pose takes the eye into the room; the renderer wants the opposite direction, from room to
  // eye.
  e.view = inverse(pose);
  e.projection = projection(0.8f);
  e.width = size, e.height = size;
  return e;
}

// The table 0.45 m below and 0.7 m ahead of the seat at the origin.
const Table kTable{1, -0.45f, 0.7f, 0, 0};

// Holds one trace renderer and one frame that the tests edit in place, then hand to any number of
// Diorama objects through present().
class DioramaTest : public LavapipeTest {
 protected:
  // The base class comes first because device() and queue() are used right after it. Every test
  // then starts from the synthetic field under log number 1.
  void SetUp() override {
    LavapipeTest::SetUp();
    trace.emplace(device(), queue(), 1);
    frame.emplace(device());
    show(diorama_frames::field());
  }

  // The log number is part of what identifies a frame. Showing other content under the same number
  // would look like the same frame, so a test that wants a rebuild passes a new one. Only the
  // operations, camera, snapshot and tracking are replaced.
  void show(const diorama_frames::Field& f, std::uint64_t log = 1) {
    frame->ops = f.ops;
    frame->camera = f.camera;
    frame->snapshot = std::make_shared<const VramSnapshot>();
    frame->tracked = std::pair{std::array<std::uint16_t, 2>{0, 0}, log};
  }

  // Stands in for one headset frame: records into a fresh encoder, submits it and returns the
  // share, or nothing if the diorama had nothing to draw. With source false no picture is passed,
  // so the diorama has to live on what it kept.
  std::optional<float> present(Diorama& d, std::span<const DioramaEye> eyes, double now,
                               bool source = true, const Table& table = kTable, float amount = 1) {
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    std::optional<view::DioramaPicture> picture;
    if (source) picture = view::DioramaPicture{&*frame, "field:4", kArea, true};
    const std::optional<float> share = d.present(device(), queue(), encoder, *trace, picture, now,
                                                 eyes, kIdentity4, table, amount, false);
    // Submitted whether or not a share came back, so a picture read afterwards shows the work of
    // this call.
    queue().submit(encoder.finish());
    return share;
  }

  // Reads the eye's target back from the GPU, so it must follow a present() that drew that eye;
  // at() throws for an index without a target.
  Picture eye_picture(const Diorama& d, std::size_t i) {
    return read_picture(gpu(), d.eyes().at(i).texture());
  }

  // Optional because both need the device, which is there once SetUp runs and not when the fixture
  // is constructed.
  std::optional<TraceRenderer> trace;
  std::optional<frame::FrameRenderer> frame;
};

// The word before the colon is compared whole: "fieldx" is not "field", and "worldmap" is shown
// where "world" is not. The part after the colon may be missing, as in "battle:", and an empty key
// is flat.
TEST_F(DioramaTest, TheSceneKeysWordDecidesFirst) {
  struct Case {
    const char* key;
    Showability expected;
  };
  const Case cases[] = {{"fieldx", Showability::Flat},
                        {"world", Showability::Flat},
                        {"field:719", Showability::Scene},
                        {"battle:75", Showability::Scene},
                        {"battle:", Showability::Scene},
                        {"worldmap", Showability::Scene},
                        {"", Showability::Flat}};
  for (const Case& c : cases)
    EXPECT_EQ(Diorama::showability(*trace, *frame, c.key, kArea), c.expected)
        << '"' << c.key << '"';
}

TEST_F(DioramaTest, AFrameWithoutAUsableSceneIsAGapAndACopiedPictureIsFlat) {
  EXPECT_EQ(Diorama::showability(*trace, *frame, "field", kArea), Showability::Scene);
  // A copy, so that the camera can be put back after the two camera cases and the snapshot case
  // fails for its own reason alone.
  const auto camera = frame->camera;
  // The value 1 has bit 0 set and bit 1 clear. Bit 1 is the one that has to be set for the scene
  // to be usable.
  frame->camera->around = 1;
  EXPECT_EQ(Diorama::showability(*trace, *frame, "field", kArea), Showability::Gap)
      << "flag bit 1 clear";
  frame->camera.reset();
  EXPECT_EQ(Diorama::showability(*trace, *frame, "field", kArea), Showability::Gap) << "no camera";
  frame->camera = camera;
  frame->snapshot.reset();
  EXPECT_EQ(Diorama::showability(*trace, *frame, "field", kArea), Showability::Gap)
      << "no snapshot";
  frame->snapshot = std::make_shared<const VramSnapshot>();

  // A primitive sampling a captured rectangle.
  Look look;
  look.textured = true;
  // Page 8 begins at x 8 x 64 = 512, so the triangle reads x 512 to 543 and y 0 to 31.
  look.draw_mode = 8 | 2 << 7;  // 15-bit at x 512
  const ScreenCorner corners[] = {
      {0, 0, 0x808080, 0, 0}, {32, 0, 0x808080, 31, 0}, {0, 32, 0x808080, 0, 31}};
  frame->ops.push_back(interface_primitive(Shape::Triangle, corners, look));
  EXPECT_EQ(Diorama::showability(*trace, *frame, "field", kArea), Showability::Scene);
  // The same primitive turns the frame flat once the captured rectangle, x 512 to 831 and y 0 to
  // 239, covers what it reads. It was harmless just before, when no capture lay there.
  trace->capture.rect = VramRect{512, 0, 320, 240};
  EXPECT_EQ(Diorama::showability(*trace, *frame, "field", kArea), Showability::Flat);
}

TEST_F(DioramaTest, AFrameLogShowingHalfTheAreaCountsForTheFrameBufferEffect) {
  // After the scene, a primitive reads the displayed picture back.
  Look look;
  look.textured = true;
  // Page 0 at 15 bits, so u and v from 10 to 40 are read straight from the displayed picture
  // itself.
  look.draw_mode = 2 << 7;  // 15-bit at the display's page
  const ScreenCorner corners[] = {
      {0, 0, 0x808080, 10, 10}, {32, 0, 0x808080, 40, 10}, {0, 32, 0x808080, 10, 40}};
  frame->ops.push_back(interface_primitive(Shape::Triangle, corners, look));
  struct Case {
    const char* name;
    VramRect log;
    Showability expected;
  };
  // The area is 320 x 240, so 120 lines are half of it and count, while 119 do not. The last log
  // is far larger than the area but starts at x 1 and misses the corner, which rules it out
  // whatever its size.
  const Case cases[] = {
      {"exactly half", {0, 0, 320, 120}, Showability::Flat},
      {"less than half", {0, 0, 320, 119}, Showability::Scene},
      {"without the top-left corner", {1, 0, 640, 480}, Showability::Scene},
  };
  for (const Case& c : cases) {
    // Each case leaves a single log, so an earlier one cannot decide for it.
    trace->logs.clear();
    FrameLog log;
    log.rect = c.log;
    trace->logs.push_back(std::move(log));
    EXPECT_EQ(Diorama::showability(*trace, *frame, "field", kArea), c.expected) << c.name;
  }
}

TEST_F(DioramaTest, EasesOverThreeTenthsOfASecondAndHoldsThroughThreeNewFrames) {
  Diorama d;
  // The second value is the weight of the flat picture: 1 shows it alone, 0 shows the diorama
  // alone. The first call has no earlier time to measure from, so it leaves the weight at 1.
  EXPECT_EQ(d.ease_by(Showability::Scene, true, 5).second, 1.0f) << "the first ease has no step";
  float w = 1;
  // Each step of 1/60 s takes off 1/18, since the full way lasts 0.3 s. After 17 steps about 0.056
  // is left, and the 18th brings it to 0.
  for (int i = 1; i <= 17; ++i) w = d.ease_by(Showability::Scene, true, 5 + i / 60.0).second;
  EXPECT_GT(w, 0.0f);
  w = d.ease_by(Showability::Scene, true, 5 + 18 / 60.0).second;
  EXPECT_NEAR(w, 0, 1e-5) << "18 frames at 60 a second";
  EXPECT_EQ(d.ease_by(Showability::Scene, true, 5 + 19 / 60.0).second, 0.0f) << "never below 0";

  // A gap without a built scene rises at once.
  EXPECT_GT(d.ease_by(Showability::Gap, true, 5 + 20 / 60.0).second, 0.0f);

  // With a built scene: the weight keeps falling for three new frames, then rises; frames that
  // are not new leave the count alone.
  Diorama built;
  // Presenting once gives this object a built scene, the one thing that sets it apart from d and
  // lets a gap be held.
  ASSERT_TRUE(present(built, std::vector<DioramaEye>{eye_at({0, 0, 0})}, 0));
  double t = 0;
  // Thirty steps are half a second, more than the 0.3 s needed, so the weight rests at exactly 0
  // before the gap starts.
  for (int i = 0; i < 30; ++i) built.ease_by(Showability::Scene, true, t += 1 / 60.0);
  ASSERT_EQ(built.flat_weight(), 0.0f);
  // The second argument says whether the frame is new. A repeated frame in a gap neither raises
  // the weight nor uses up one of the three held frames.
  EXPECT_EQ(built.ease_by(Showability::Gap, false, t += 0.01).second, 0.0f);
  EXPECT_EQ(built.held(), 0u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(built.ease_by(Showability::Gap, true, t += 0.01).second, 0.0f) << i;
  EXPECT_EQ(built.held(), 3u);
  // The step is 0.03 s, and 0.03 / 0.3 = 0.1. The time of the held frames is not caught up: the
  // rise counts from the previous call.
  EXPECT_NEAR(built.ease_by(Showability::Gap, true, t += 0.03).second, 0.1f, 1e-5)
      << "the fourth rises";

  // `reset` keeps no targets it did not have, and drops the build of those it has.
  Diorama fresh;
  fresh.reset();
  EXPECT_FALSE(fresh.targets());
  built.reset();
  // The targets outlive a reset while their build, the weight and the counters go back to the
  // start.
  ASSERT_TRUE(built.targets());
  EXPECT_FALSE(built.targets()->built);
  EXPECT_EQ(built.flat_weight(), 1.0f);
  EXPECT_EQ(built.stats(), DioramaStats{});
}

TEST(DioramaReuse, TheCachedBuildServesUntilAnythingItDependsOnMovedEnough) {
  constexpr float kDegree = kPi / 180;
  // The identity joins the tracked display corner and log number with a picture count; a
  // difference in any of them means another frame.
  const FrameIdentity identity{std::pair{std::array<std::uint16_t, 2>{0, 256}, 7}, 40};
  Built built;
  built.identity = identity;
  built.area = kArea;
  // Chosen just short of the half turn, so a small further turn comes out negative and the wrap
  // has to be handled.
  built.yaw = 179 * kDegree;
  built.facing = {0, 0, 1};
  built.scale = 1.25f;
  const RenderOptions options;
  built.options = options;
  // The facing is a direction in the floor plane, made by turning (0, 0, 1) about y, so a case can
  // give it as an angle.
  const auto placed = [&](float yaw, float facing, float scale) {
    Placed p;
    p.yaw = yaw;
    p.facing = {std::sin(facing), 0, std::cos(facing)};
    p.scale = scale;
    return p;
  };
  // Flipped, not set, so the options differ whichever way the default stands.
  RenderOptions fifteen = options;
  fifteen.fidelity.color_15bit = !options.fidelity.color_15bit;
  struct Case {
    const char* name;
    FrameIdentity identity;
    VramRect area;
    bool room;
    RenderOptions options;
    Placed placed;
    bool reused;
  };
  const Placed same = placed(179 * kDegree, 0, 1.25f);
  // Each case changes one thing from the cached build. Yaw -172 is the same as 188, 9 degrees from
  // 179, though the plain difference is 351. Scales compare as cached over placed: 1.25 / 1 is on
  // the limit and still serves, 1.26 does not, and 0.75 is the tested ratio below.
  const Case cases[] = {
      {"the same", identity, kArea, false, options, same, true},
      {"a new picture", {identity.first, 41}, kArea, false, options, same, false},
      {"another display corner",
       {std::pair{std::array<std::uint16_t, 2>{0, 0}, 7}, 40},
       kArea,
       false,
       options,
       same,
       false},
      {"another area", identity, {0, 0, 320, 224}, false, options, same, false},
      {"the room shown", identity, kArea, true, options, same, false},
      {"another renderer option", identity, kArea, false, fifteen, same, false},
      {"9 degrees of yaw across the half turn", identity, kArea, false, options,
       placed(-172 * kDegree, 0, 1.25f), true},
      {"11 degrees of yaw across the half turn", identity, kArea, false, options,
       placed(-170 * kDegree, 0, 1.25f), false},
      {"the facing 9 degrees on", identity, kArea, false, options,
       placed(179 * kDegree, 9 * kDegree, 1.25f), true},
      {"the facing 11 degrees on", identity, kArea, false, options,
       placed(179 * kDegree, 11 * kDegree, 1.25f), false},
      {"a cached scale 25% above", identity, kArea, false, options, placed(179 * kDegree, 0, 1),
       true},
      {"a cached scale 26% above", identity, kArea, false, options,
       placed(179 * kDegree, 0, 1.25f / 1.26f), false},
      {"a cached scale 25% below", identity, kArea, false, options,
       placed(179 * kDegree, 0, 1.25f / 0.75f), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(reusable(built, c.identity, c.area, c.room, c.options, c.placed), c.reused) << c.name;
}

TEST_F(DioramaTest, HideAwayAndRecenterForgetWhatTheyShould) {
  Diorama d;
  const std::vector<DioramaEye> eyes{eye_at({0, 0, 0})};
  double t = 0;
  // Half a second of easing brings the flat weight to 0, so hide() below has something to put back
  // to 1.
  for (int i = 0; i < 30; ++i) d.ease_by(Showability::Scene, true, t += 1 / 60.0);
  ASSERT_TRUE(present(d, eyes, t));
  ASSERT_TRUE(d.space());
  ASSERT_TRUE(d.placement().last_update);

  // Hidden: no space, the flat picture whole, the next placement step 0; the easing goes on
  // from the last time.
  d.hide();
  EXPECT_FALSE(d.space());
  EXPECT_EQ(d.flat_weight(), 1.0f);
  // Without a last time the next placement does not treat the hidden stretch as one long step.
  EXPECT_FALSE(d.placement().last_update);
  EXPECT_TRUE(d.placement().position) << "the placement is kept";
  // Half of the 0.3 s has passed since the last easing at t, so the weight falls from 1 to 0.5.
  // Had hide() dropped that time too, it would still be 1.
  EXPECT_NEAR(d.ease_by(Showability::Scene, true, t + 0.15).second, 0.5f, 1e-5);

  // Away: the easing starts again with a step of 0.
  d.away();
  // Five seconds have gone by, yet nothing moves, because away() dropped the last time. The call
  // after it has a time to measure from and falls again.
  EXPECT_EQ(d.ease_by(Showability::Scene, true, t + 5).second, 1.0f);
  EXPECT_LT(d.ease_by(Showability::Scene, true, t + 5.1).second, 1.0f);

  // Recentred: the smoothed position and yaw are forgotten, the build and the space kept.
  ASSERT_TRUE(present(d, eyes, t + 5.2));
  // Needs a presented scene first, otherwise there would be no position or yaw to forget.
  d.recenter();
  EXPECT_FALSE(d.placement().position);
  EXPECT_FALSE(d.placement().yaw);
  EXPECT_TRUE(d.space());
  EXPECT_TRUE(d.targets()->built);
}

TEST_F(DioramaTest, DrawsNothingWithoutASourceOrACamera) {
  Diorama d;
  // Without a picture the diorama falls back on its last build, and a new object has none, so no
  // share comes back.
  EXPECT_FALSE(present(d, {}, 0, false)) << "no source, no cache";
  frame->camera.reset();
  // This time the picture is there but has no camera to place the scene by. Neither call may leave
  // targets or a space behind, which the lines below check.
  EXPECT_FALSE(present(d, {}, 0)) << "no camera";
  EXPECT_TRUE(d.eyes().empty());
  EXPECT_FALSE(d.pane());
  EXPECT_FALSE(d.space());
}

TEST_F(DioramaTest, TargetsFollowTheEyesAndThePictureScale) {
  Diorama d;
  // No eyes: only the pane.
  ASSERT_TRUE(present(d, {}, 0));
  EXPECT_TRUE(d.eyes().empty());
  ASSERT_TRUE(d.pane());
  EXPECT_EQ(d.pane()->texture().size().width, 320u);
  // Eyes of 0 x 0: targets of 1 x 1.
  std::vector<DioramaEye> eyes{eye_at({0, 0, 0}, 0, 0.6f, 0)};
  ASSERT_TRUE(present(d, eyes, 0.01));
  ASSERT_EQ(d.eyes().size(), 1u);
  EXPECT_EQ(d.eyes()[0].texture().size().width, 1u);
  // A picture scale of 4: 1280 x 960.
  trace->set_options(trace->options, 4);
  ASSERT_TRUE(present(d, eyes, 0.02));
  // The pane's texture follows the picture scale, 320 x 4 by 240 x 4.
  EXPECT_EQ(d.pane()->texture().size().width, 1280u);
  EXPECT_EQ(d.pane()->texture().size().height, 960u);
  const std::optional<DioramaSpace> s = d.space();
  ASSERT_TRUE(s);
  // The space keeps the unscaled width of 320, so the pane's size in the room does not depend on
  // the resolution: 0.6 x 240 / 320 = 0.45.
  EXPECT_EQ(s->picture_width, 320);
  EXPECT_FLOAT_EQ(s->pane_height, 0.45f);
}

TEST_F(DioramaTest, RebuildsOnlyWhenTheFrameThePlacementOrTheViewMovedEnough) {
  Diorama d;
  const auto pair_at = [](float around) {
    // Two eyes on a circle about the table's centre (0, -0.45, -0.7), looking at it.
    const Vec3 centre{0, -0.45f, -0.7f};
    std::vector<DioramaEye> eyes;
    for (const float side : {-0.032f, 0.032f}) {
      const float c = std::cos(around), s = std::sin(around);
      // The pair stands 0.7 from the centre in the floor plane, at height 0, and each eye is
      // pushed 32 mm along its own right-hand axis (c, 0, -s). At angle 0 that is x = -0.032 and
      // 0.032 at the origin. The same angle serves as yaw, so the pair keeps facing the table.
      const Vec3 p{centre[0] + 0.7f * s + side * c, 0, centre[2] + 0.7f * c - side * s};
      eyes.push_back(eye_at(p, around));
    }
    return eyes;
  };
  ASSERT_TRUE(present(d, pair_at(0), 0));
  EXPECT_EQ(d.stats().builds, 1u);
  EXPECT_GT(d.stats().placed, 60u);
  struct Step {
    const char* name;
    std::vector<DioramaEye> eyes;
    Table table;
    bool new_frame;
    std::uint32_t builds;
  };
  // The cached scale over the placed one.
  Table quarter = kTable;
  // The build is cached at a table scale of 1, so the ratio of cached to placed is 1.249, just
  // inside the limit of 1.25.
  quarter.scale = 1 / 1.249f;
  Table beyond = kTable;
  beyond.scale = 1 / 1.26f;
  std::vector<DioramaEye> turned = pair_at(0);
  // Multiplying from the left by a pure turn rotates the view about the eye and leaves the eye
  // where it is. 0.52 rad is a little under 30 degrees, three times the limit for walking around,
  // and still must not rebuild.
  for (DioramaEye& e : turned)
    e.view = multiply(inverse(eye_at({0, 0, 0}, 0.52f).view), e.view);  // 30 deg in place
  const float step = 11 * kPi / 180;
  // The counts are running totals, and each pose is measured against the last build, not the last
  // frame. From 9 to 11 degrees is a step of 2, but 11 from the build at 0 passes the limit of 10.
  // That rebuild is then the base for the scale steps.
  const Step steps[] = {
      {"the same", pair_at(0), kTable, false, 1},
      {"the head turned in place by 30 degrees", turned, kTable, false, 1},
      {"walked 9 degrees around", pair_at(9 * kPi / 180), kTable, false, 1},
      {"walked 11 degrees around", pair_at(step), kTable, false, 2},
      {"a scale ratio of 1.249", pair_at(step), quarter, false, 2},
      {"a scale ratio of 1.26", pair_at(step), beyond, false, 3},
      {"a new frame", pair_at(step), beyond, true, 4},
  };
  double now = 0;
  std::uint64_t log = 1;
  for (const Step& s : steps) {
    // The field's content is the same as before; the new log number alone makes it a new frame.
    if (s.new_frame) show(diorama_frames::field(), ++log);
    ASSERT_TRUE(present(d, s.eyes, now += 0.01, true, s.table)) << s.name;
    EXPECT_EQ(d.stats().builds, s.builds) << s.name;
  }
}

TEST_F(DioramaTest, ACameraTurnRebuildsOnceTheSmoothedYawPassesTenDegrees) {
  Diorama d;
  const std::vector<DioramaEye> eyes{eye_at({0, 0, 0})};
  ASSERT_TRUE(present(d, eyes, 0));
  // The same frame's camera turned by 11 degrees: the placement glides toward it.
  const frame::MatrixRows turned = [] {
    const frame::MatrixRows r = diorama_frames::field_rows(), t = frame::about_y(11 * kPi / 180);
    frame::MatrixRows out{};
    // Multiplies the two rotations, the turn on the right so that it acts on the world before the
    // field's own camera does. The sums rely on out starting at zero.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) out[i][j] += r[i][k] * t[k][j];
    return out;
  }();
  const qel_gpu::trace::Camera before = *frame->camera;
  // camera_of is given the rotation, translation and focus, so the focus depth and the flags are
  // carried over from the old camera afterwards.
  frame->camera = frame::camera_of(turned, before.translation, before.focus);
  frame->camera->focus_depth = before.focus_depth;
  frame->camera->around = before.around;
  ASSERT_TRUE(present(d, eyes, 0.25));
  // The log number is unchanged, so the smoothed yaw is the one thing that can call for a rebuild.
  // It covers 6 of the 11 degrees in the first quarter second and 9 after the second, both within
  // 10.
  EXPECT_EQ(d.stats().builds, 1u) << "6 degrees on";
  ASSERT_TRUE(present(d, eyes, 0.5));
  EXPECT_EQ(d.stats().builds, 1u) << "9 degrees on";
  ASSERT_TRUE(present(d, eyes, 0.75));
  EXPECT_EQ(d.stats().builds, 2u) << "past 10 degrees";
}

TEST_F(DioramaTest, AJumpDipsTheShareForAQuarterSecond) {
  // A battle's table is made on its first frame: a jump.
  diorama_frames::Field f = diorama_frames::field();
  // The stage and mode make this a battle camera, whose placement comes from the two stage points.
  f.camera.mode = 1;
  qel_gpu::trace::Stage stage;
  stage.point_a = {0, 0, 0};
  stage.point_b = {0, 0, -600};
  f.camera.stage = stage;
  // The list of operations carries camera entries too, and they have to agree with the frame's own
  // camera.
  for (TraceOp& op : f.ops)
    if (auto* c = std::get_if<qel_gpu::trace::Camera>(&op)) *c = f.camera;
  show(f);
  Diorama d;
  const std::vector<DioramaEye> eyes{eye_at({0, 0, 0})};
  // The share starts at 0.3 of the amount asked for and climbs in a straight line over 0.25 s.
  // Halfway it is 0.3 + 0.7 x 0.5 = 0.65, and at the end the whole 0.8 is back.
  EXPECT_FLOAT_EQ(*present(d, eyes, 2.0, true, kTable, 0.8f), 0.8f * 0.3f);
  EXPECT_FLOAT_EQ(*present(d, eyes, 2.125, true, kTable, 0.8f), 0.8f * 0.65f);
  EXPECT_FLOAT_EQ(*present(d, eyes, 2.25, true, kTable, 0.8f), 0.8f);
}

// The mean x of the pixels the predicate picks.
std::optional<float> centre_x(const Picture& p, bool (*pick)(const Pixel&)) {
  // Summed as a double so that many pixels do not lose precision. If nothing is picked there is no
  // mean, and the caller gets an empty result, not a division by zero.
  double sum = 0;
  std::uint64_t n = 0;
  for (std::uint32_t y = 0; y < p.height; ++y)
    for (std::uint32_t x = 0; x < p.width; ++x)
      if (pick(p.at(x, y))) sum += x, n++;
  if (n == 0) return std::nullopt;
  return float(sum / double(n));
}

// The box's faces are red (0x2020C0 is red 0xC0).
bool box_red(const Pixel& c) { return c[3] > 0 && c[0] > 150 && c[1] < 100 && c[2] < 100; }
// The alpha test keeps out pixels that were not drawn, here as for the box.
bool sprite_white(const Pixel& c) { return c[3] > 0 && c[0] > 170 && c[1] > 170 && c[2] > 170; }

TEST_F(DioramaTest, TheTwoEyesSeeTheFieldWithParallaxAndNoHoles) {
  Diorama d;
  // The eyes lie 32 mm to either side of the origin, so distances can later be measured from the
  // origin for both.
  const std::vector<DioramaEye> eyes{eye_at({-0.032f, 0, 0}, 0, 0.6f, 160),
                                     eye_at({0.032f, 0, 0}, 0, 0.6f, 160)};
  ASSERT_TRUE(present(d, eyes, 0));
  const Picture left = eye_picture(d, 0), right = eye_picture(d, 1);
  EXPECT_FALSE(left == right);
  EXPECT_TRUE(matches_golden(
      opaque(left), std::filesystem::path(QEL_RENDER_GOLDEN_DIR) / "diorama_left_eye.png"));

  // Disparity: the nearer of the box and the sprite shifts more between the eyes.
  const auto disparity = [&](bool (*pick)(const Pixel&)) {
    const auto l = centre_x(left, pick), r = centre_x(right, pick);
    EXPECT_TRUE(l && r);
    // A point in front of both eyes appears further right in the left eye, so left minus right is
    // positive and grows as the point comes nearer. If one eye does not show the object, the check
    // above fails and 0 is returned, so no empty value is read.
    return l && r ? *l - *r : 0.0f;
  };
  const float box = disparity(box_red), sprite = disparity(sprite_white);
  EXPECT_GT(box, 0);
  EXPECT_GT(sprite, 0);
  const DioramaSpace s = *d.space();
  const auto distance = [&](const Vec3& world) {
    // World units mean nothing to the eyes, so the point is first carried into the room, where
    // lengths are metres.
    const Vec3 p = transform_point(s.room_from_world, world);
    return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  };
  const float box_distance = distance({-100, -60, -50}), sprite_distance = distance({100, -40, 50});
  // At equal distances the comparison that follows would say nothing about parallax.
  ASSERT_NE(box_distance, sprite_distance);
  // Compares two yes-or-no answers, so it holds whichever object the placement happens to bring
  // nearer.
  EXPECT_EQ(box > sprite, box_distance < sprite_distance)
      << "box " << box << " at " << box_distance << ", sprite " << sprite << " at "
      << sprite_distance;

  // No holes: every pixel inside the floor's outline is drawn.
  std::uint32_t holes = 0, covered = 0;
  for (std::uint32_t y = 0; y < left.height; ++y) {
    // For each line the first and last drawn pixels are taken as the outline, and a clear pixel
    // between them is a hole. Lines without a drawn pixel are skipped.
    std::optional<std::uint32_t> first, last;
    for (std::uint32_t x = 0; x < left.width; ++x)
      if (left.at(x, y)[3] > 0) {
        if (!first) first = x;
        last = x;
      }
    if (!first) continue;
    for (std::uint32_t x = *first; x <= *last; ++x) {
      covered++;
      if (left.at(x, y)[3] == 0) holes++;
    }
  }
  // Guards the hole count: an almost empty picture would have no holes either.
  EXPECT_GT(covered, 3000u);
  EXPECT_EQ(holes, 0u);
}

// The targets already hold what the same build, eyes and table would draw: a frame that changes
// none of them reuses them, with the pictures a fresh drawing gives; each change in turn draws
// again, once.
TEST_F(DioramaTest, AnUnchangedViewReusesTheDrawnPictures) {
  Diorama d;
  const std::vector<DioramaEye> eyes{eye_at({-0.032f, 0, 0}, 0, 0.6f, 96),
                                     eye_at({0.032f, 0, 0}, 0, 0.6f, 96)};
  ASSERT_TRUE(present(d, eyes, 0));
  // Counts how often the targets were drawn, not how often present() was called.
  ASSERT_EQ(d.drawings(), 1u);
  const Picture left = eye_picture(d, 0), right = eye_picture(d, 1);
  const Picture pane = read_picture(gpu(), d.pane()->texture());
  ASSERT_TRUE(present(d, eyes, 0.011));
  EXPECT_EQ(d.drawings(), 1u);
  EXPECT_TRUE(same_picture("reused left", eye_picture(d, 0), left));
  EXPECT_TRUE(same_picture("reused right", eye_picture(d, 1), right));
  EXPECT_TRUE(same_picture("reused pane", read_picture(gpu(), d.pane()->texture()), pane));
  // A second object with nothing kept draws the same view from scratch. If the reused pictures had
  // gone stale, they would differ from these.
  Diorama fresh;
  ASSERT_TRUE(present(fresh, eyes, 0.011));
  EXPECT_TRUE(same_picture("fresh left", eye_picture(fresh, 0), left));
  EXPECT_TRUE(same_picture("fresh right", eye_picture(fresh, 1), right));

  struct Step {
    const char* name;
    std::function<void(std::vector<DioramaEye>&, Table&)> change;
  };
  // The changes pile up, since neither the eyes nor the table is put back between steps. Each step
  // is presented twice: the first must draw once, and the second, with only the time moved on,
  // must not draw at all.
  const Step steps[] = {
      {"an eye moved", [](std::vector<DioramaEye>& e, Table&) { e[1].view[12] += 0.01f; }},
      {"an eye's size", [](std::vector<DioramaEye>& e, Table&) { e[0].width = e[0].height = 80; }},
      {"the table lower", [](std::vector<DioramaEye>&, Table& t) { t.height -= 0.02f; }},
      {"a new frame",
       [this](std::vector<DioramaEye>&, Table&) { show(diorama_frames::field(), 7); }},
  };
  double now = 0.011;
  std::uint64_t drawings = d.drawings();
  std::vector<DioramaEye> changed = eyes;
  Table table = kTable;
  for (const Step& s : steps) {
    s.change(changed, table);
    ASSERT_TRUE(present(d, changed, now += 0.011, true, table)) << s.name;
    EXPECT_EQ(d.drawings(), ++drawings) << s.name;
    ASSERT_TRUE(present(d, changed, now += 0.011, true, table)) << s.name;
    EXPECT_EQ(d.drawings(), drawings) << s.name << " again";
  }
  // A reset starts the count again and draws the kept targets anew.
  d.reset();
  ASSERT_TRUE(present(d, eyes, now += 0.011));
  EXPECT_EQ(d.drawings(), 1u) << "after a reset";
}

// Readied pipelines, made ahead and drawn once into the 1 x 1 target, leave the pictures what
// pipelines made on the first draw give, whether the readying finished or had barely begun; the
// field's every key is among those readied.
TEST_F(DioramaTest, ReadiedPipelinesDrawWhatPipelinesMadeOnDemandDraw) {
  const std::vector<DioramaEye> eyes{eye_at({-0.032f, 0, 0}, 0, 0.6f, 96),
                                     eye_at({0.032f, 0, 0}, 0, 0.6f, 96)};
  // The reference: nothing is readied, so its pipelines are made when the first draw asks for
  // them.
  Diorama plain;
  ASSERT_TRUE(present(plain, eyes, 0));
  const Picture left = eye_picture(plain, 0), right = eye_picture(plain, 1);
  const Picture pane = read_picture(gpu(), plain.pane()->texture());
  const std::vector<PipelineKey> keys = pipeline_keys();
  // The list has to fit the limit on pipelines made ahead.
  EXPECT_LE(keys.size(), Pipelines::kMostAhead);
  // Looks up the key of every draw in the built field. A key missing from the list would have to
  // wait for its first draw, and the message prints its parts so it can be added.
  for (const Command& c : plain.targets()->built->commands)
    if (const auto* d = std::get_if<command::Draw>(&c)) {
      EXPECT_NE(std::ranges::find(keys, d->key), keys.end())
          << int(d->key.program) << " " << d->key.blend << " " << int(d->key.depth) << " "
          << int(d->key.space);
    }

  for (const bool finished : {true, false}) {
    SCOPED_TRACE(finished ? "readied in full" : "barely begun");
    // A new renderer for each pass, so pipelines made through the old one cannot stand in for
    // readying.
    trace.emplace(device(), queue(), 1);
    Diorama d;
    // Readying takes as many frames as it needs, so the loop is bounded by time. Should it not
    // finish in two minutes, the check below fails instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The body runs at least once. With finished false it runs exactly once, which is the barely
    // begun case.
    do {
      qel_gfx::CommandEncoder encoder = device().create_command_encoder();
      d.ready_pipelines(device(), encoder, *trace);
      queue().submit(encoder.finish());
    } while (finished && d.unwarmed() > 0 && std::chrono::steady_clock::now() < deadline);
    // Checks both ways: the full pass must leave nothing unwarmed, and a single call must leave
    // something, otherwise the second case would repeat the first.
    EXPECT_EQ(d.unwarmed() == 0, finished);
    ASSERT_TRUE(present(d, eyes, 0));
    EXPECT_TRUE(same_picture("readied left", eye_picture(d, 0), left));
    EXPECT_TRUE(same_picture("readied right", eye_picture(d, 1), right));
    EXPECT_TRUE(same_picture("readied pane", read_picture(gpu(), d.pane()->texture()), pane));
  }
}

TEST_F(DioramaTest, EasingOutFreezesTheLastBuild) {
  Diorama d;
  const std::vector<DioramaEye> eyes{eye_at({0, 0, 0})};
  ASSERT_TRUE(present(d, eyes, 0));
  const Picture built = eye_picture(d, 0);
  // The game moves on, but no source is given while the diorama eases out.
  frame->ops.resize(5);
  // Frame and log number both change, so if the diorama looked at the frame it would rebuild and
  // the picture would differ.
  frame->tracked->second = 99;
  // The eyes are the same as before, so the kept build has to give the very same picture, and the
  // build count stays at 1.
  ASSERT_TRUE(present(d, eyes, 0.1, false));
  EXPECT_TRUE(same_picture("diorama_frozen", eye_picture(d, 0), built));
  EXPECT_EQ(d.stats().builds, 1u);
}

TEST_F(DioramaTest, RunsOfPaneOrWorldCommandsDrawOnlyTheirTargets) {
  // The scene alone: the pane stays clear.
  diorama_frames::Field f = diorama_frames::field();
  // Strips the field of everything meant for the pane: the last operation, then those at index 1
  // and 2, as the end of the erased range is not included.
  f.ops.pop_back();                                   // the window
  f.ops.erase(f.ops.begin() + 1, f.ops.begin() + 3);  // the backdrop fill and strip
  show(f);
  Diorama d;
  const std::vector<DioramaEye> eyes{eye_at({0, 0, 0})};
  ASSERT_TRUE(present(d, eyes, 0));
  const Picture pane = read_picture(gpu(), d.pane()->texture());
  // The pane is cleared to alpha 0, so a pixel with any alpha was drawn by something.
  std::uint32_t drawn = 0;
  for (std::uint32_t y = 0; y < pane.height; ++y)
    for (std::uint32_t x = 0; x < pane.width; ++x) drawn += pane.at(x, y)[3] != 0;
  EXPECT_EQ(drawn, 0u);
  // If no red pixel is found, -1 stands in and the comparison fails, so this also proves that the
  // scene reached the eye.
  EXPECT_GT(centre_x(eye_picture(d, 0), box_red).value_or(-1), 0);

  // The whole field: the window reaches only the pane, the scene only the eye.
  show(diorama_frames::field(), 2);
  Diorama e;
  ASSERT_TRUE(present(e, eyes, 0));
  EXPECT_EQ(e.stats().flat, 1u);
  // A dark red with some room for rounding, narrow enough to tell the window from the other
  // colours of the field.
  const auto window = [](const Pixel& c) {
    return c[0] >= 90 && c[0] <= 104 && c[1] <= 24 && c[2] <= 24;
  };
  const Picture eye = eye_picture(e, 0);
  const Picture flat = read_picture(gpu(), e.pane()->texture());
  std::uint32_t in_eye = 0, in_pane = 0, other = 0;
  for (std::uint32_t y = 0; y < eye.height; ++y)
    for (std::uint32_t x = 0; x < eye.width; ++x)
      in_eye += eye.at(x, y)[3] != 0 && window(eye.at(x, y));
  for (std::uint32_t y = 0; y < flat.height; ++y)
    for (std::uint32_t x = 0; x < flat.width; ++x) {
      // Undrawn pixels are left out, and each remaining one counts either as window or as other.
      if (flat.at(x, y)[3] == 0) continue;
      (window(flat.at(x, y)) ? in_pane : other)++;
    }
  EXPECT_EQ(in_eye, 0u);
  // The window covers 280 x 50 = 14000 pixels at a picture scale of 1, so the exact count also
  // shows that it is whole. With other at 0, nothing of the scene has strayed onto the pane.
  EXPECT_EQ(in_pane, 280u * 50u);
  EXPECT_EQ(other, 0u);
}

// The shipped path: frames pushed through the game view, which eases into the diorama.
TEST_F(DioramaTest, TheGameViewEasesIntoTheDioramaOfPushedFrames) {
  constexpr qel_gpu::DisplayInfo kShown{320, 240, 320, 0, 0, true, false, false, false};
  auto owned = std::make_unique<Diorama>();
  // Taken before the pointer is moved into the view. The object itself stays where it is, so the
  // reference holds as long as v lives.
  Diorama& d = *owned;
  view::GameView v(device(), queue(), std::nullopt, std::move(owned));
  v.configure(view::ViewConfig::resolve(qel_settings::graphics::Graphics{}, view::kHeadsetEye, 320,
                                        240, 1));
  v.set_xr_view(kTable);
  const std::vector<DioramaEye> eyes{eye_at({-0.032f, 0, 0}), eye_at({0.032f, 0, 0})};
  TraceBuilder b;
  // The trace starts with all of video memory set to 0, so what the frames sample does not depend
  // on anything earlier.
  b.upload({0, 0, 1024, 512}, std::vector<std::uint16_t>(1024 * 512));
  std::optional<view::DioramaPresented> shown;
  for (int i = 0; i < 30; ++i) {
    const diorama_frames::Field f = diorama_frames::field();
    // Replays the field through the builder, passing on cameras, primitives and fills.
    for (const TraceOp& op : f.ops) {
      if (const auto* c = std::get_if<qel_gpu::trace::Camera>(&op)) b.camera(*c);
      if (const auto* p = std::get_if<Primitive>(&op)) b.primitive(*p);
      // The colour moves by one each time, so every pushed frame differs from the one before.
      if (const auto* fill = std::get_if<qel_gpu::trace::Fill>(&op))
        b.fill(fill->rect, fill->colour + i);
    }
    b.vblank();
    // The frame is pushed before it is presented, so each round shows the trace that was just
    // closed by the vblank.
    v.push(b.end());
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    shown = v.present_diorama(encoder, kShown, "field:4", i / 60.0, eyes, kIdentity4);
    queue().submit(encoder.finish());
    ASSERT_TRUE(shown) << i;
  }
  // The last round is at 29 / 60 = 0.48 s, past the 0.3 s of easing, so nothing of the flat
  // picture is left.
  EXPECT_EQ(shown->share, 0.0f) << "the diorama alone after half a second";
  ASSERT_EQ(shown->eyes.size(), 2u);
  EXPECT_TRUE(shown->space);
  // At least one build is asked for, not an exact count, since the frames keep changing and each
  // may call for another.
  EXPECT_GE(d.stats().builds, 1u);
  EXPECT_GT(d.stats().placed, 60u);
  EXPECT_GT(centre_x(read_picture(gpu(), shown->eyes[0].texture()), box_red).value_or(-1), 0);
}

}  // namespace
}  // namespace qel_render::enhanced::diorama
