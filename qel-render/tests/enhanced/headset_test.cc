// The game view in the headset on synthetic field frames: the screen view with its per-eye
// first-person looks, the eye targets it keeps, stereo pictures on lavapipe with the interface
// alone in the pane, and the diorama view driven through a scripted door.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cameras.h"
#include "qel_render/enhanced/view/game_view.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/pictures.h"
#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced::view {
namespace {

using qel_gpu::trace::Class;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::Trace;
using qel_gpu::trace::ViewPoint;
using qel_render_testkit::Picture;
using qel_render_testkit::Shape;
using qel_render_testkit::TraceBuilder;
using qel_render_testkit::ViewCorner;

// The 320 by 240 area at the origin is written out again in the fill of push and in the area
// handed to eye_looks, so a change of size or place here has to be made there too.
constexpr qel_gpu::DisplayInfo kDisplay{320, 240, 320, 0, 0, true, false, false, false};
// Travels in the viewpoint of push and has to come back as the subject of each eye's look.
constexpr std::uint32_t kSubject = 7;
constexpr Vec3 kOrigin{0, 20, 400};
// Rows whose length makes the eye 160 units above the placement (74 x 0.9 at 4096).
constexpr float kTall = 4096 * 160 / 66.6f;
constexpr std::array<float, 9> kTallRows{kTall, 0, 0, 0, kTall, 0, 0, 0, kTall};
// World y grows downward, so higher means smaller: 20 - 160 = -140.
constexpr float kEyeY = kOrigin[1] - 160;

// Drawn as part of the scene rather than the interface, which is what sends it to the eyes and
// keeps it out of the pane in first person. The projection is centred on the middle of the 320 by
// 240 picture.
Primitive triangle(std::array<Vec3, 3> points, std::uint32_t colour) {
  std::array<ViewCorner, 3> corners{};
  for (std::size_t i = 0; i < 3; ++i) corners[i] = {points[i], colour};
  return qel_render_testkit::scene_primitive(Shape::Triangle, corners, {160, 120, 256},
                                             Class::kScene);
}

// A square facing the eye at a distance ahead of it, centred on its line of sight or `below`
// it.
std::vector<Primitive> square(float ahead, float half, std::uint32_t colour, float below = 0) {
  // Distances count from the character's eye, not from the world's origin: `ahead` 150 with
  // `below` -40 gives z = 550 and y = -180, which is 40 units above the line of sight.
  const float z = kOrigin[2] + ahead, y = kEyeY + below;
  // Both triangles run along the same diagonal, from the corner at right and smaller y to the one
  // at left and larger y, so together they cover the square without a gap.
  return {triangle({{{-half, y - half, z}, {half, y - half, z}, {-half, y + half, z}}}, colour),
          triangle({{{half, y - half, z}, {half, y + half, z}, {-half, y + half, z}}}, colour)};
}

// The four tangents are symmetric, so the default of 1 spans 2 both ways. Only x is offset; the
// orientation stays at the default, which the tests expect to look straight along the character's
// heading.
HeadsetEye eye_at(float x, float tangent = 1) {
  HeadsetEye e;
  e.left = -tangent, e.right = tangent, e.up = tangent, e.down = -tangent;
  e.position = {x, 0, 0};
  return e;
}

// A diorama whose answers the test sets and whose calls it reads.
struct ScriptedDiorama final : Diorama {
  std::optional<Fallback> fallback(const TraceRenderer&, const frame::FrameRenderer&,
                                   std::string_view, const qel_gpu::trace::VramRect&) override {
    // Each call appends its name and a space, so one comparison of the string checks which calls
    // came, how often and in what order.
    calls += "fallback ";
    return fallback_answer;
  }
  // The flag is true only when there is no fallback, while the share is whatever the test set. A
  // test can therefore pick any mix of the two pictures without letting time pass.
  std::pair<bool, float> ease(std::optional<Fallback> f, bool, double) override {
    calls += "ease ";
    eased_from = f;
    return {!f, share};
  }
  // Keeps only the visibility and whether a picture was handed over. An empty `level` plays a
  // diorama that was not drawn, after which the view gives up its viewer position.
  std::optional<float> present(qel_gfx::Device&, qel_gfx::Queue&, qel_gfx::CommandEncoder&,
                               TraceRenderer&, const std::optional<DioramaPicture>& picture, double,
                               std::span<const DioramaEye>, const Mat4&, const XrView&, float v,
                               bool) override {
    calls += "present ";
    visibility = v;
    pictured = picture.has_value();
    return level;
  }
  // Counted apart from `calls`, so that the exact strings the tests compare do not depend on it.
  void ready_pipelines(qel_gfx::Device&, qel_gfx::CommandEncoder&, TraceRenderer&) override {
    readied++;
  }
  void hide() override { calls += "hide "; }
  void undrawn() override { calls += "undrawn "; }
  void away() override { calls += "away "; }
  void reset() override { calls += "reset "; }
  void recenter() override { calls += "recenter "; }
  std::optional<DioramaSpace> space() const override { return room_space; }
  std::vector<qel_gfx::TextureView> eyes() const override { return eye_views; }
  std::optional<qel_gfx::TextureView> pane() const override { return std::nullopt; }
  // Fixed numbers, recognisable when they come back through the view's diorama_stats.
  DioramaStats stats() const override { return {3, 2}; }

  std::optional<Fallback> fallback_answer;
  float share = 0;
  std::optional<float> level;
  std::optional<DioramaSpace> room_space;
  std::vector<qel_gfx::TextureView> eye_views;
  std::string calls;
  std::optional<Fallback> eased_from;
  // Starts outside 0 to 1, so a present that never came cannot pass for one with a visibility.
  float visibility = -1;
  bool pictured = false;
  int readied = 0;
};

// The translation sits in elements 12 to 14, which standing_at relies on.
constexpr Mat4 kIdentity4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A space that places the world in the room by the matrix, seen by an identity camera.
DioramaSpace space_of(const Mat4& room_from_world) {
  DioramaSpace s;
  s.room_from_world = room_from_world;
  s.camera.rotation = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  // A quarter turn about y: the middle axis stays and the other two change places, one with its
  // sign flipped. The viewer positions expected below carry x and z over unturned, so these axes
  // play no part in them.
  s.table_axes = {0, 0, -1, 0, 1, 0, 1, 0, 0};
  return s;
}

// Room into eye for an eye standing at p.
DioramaEye standing_at(const Vec3& p) {
  DioramaEye e;
  e.view = kIdentity4;
  // The matrix moves the world by minus p, which brings p itself to the eye's origin. To learn
  // where the eye stands the view has to undo this.
  e.view[12] = -p[0], e.view[13] = -p[1], e.view[14] = -p[2];
  return e;
}

// A test pushes a frame into the rig and then presents it through headset() or diorama(); only the
// presenting takes the pushed ops in, so what the view reports about a frame is read after it.
class Headset : public qel_render_testkit::LavapipeTest {
 protected:
  // Keeps the view together with the builder that feeds it, as the whole memory copy and the frame
  // count belong to that one pair. A test can so run a second rig beside the first.
  struct Rig {
    GameView view;
    TraceBuilder builder;
    bool primed = false;
    std::uint32_t count = 0;
  };

  // Only the first call in a test builds the rig, so a scripted diorama has to be passed there;
  // one passed later would be dropped.
  Rig& rig(std::unique_ptr<Diorama> door = nullptr) {
    if (!rig_) {
      rig_ = std::make_unique<Rig>(Rig{GameView(device(), queue(), std::nullopt, std::move(door)),
                                       TraceBuilder{}, false, 0});
      configure(*rig_);
    }
    return *rig_;
  }
  // Every rig gets the headset's configuration, also the one presented as a desktop would, so that
  // two rigs differ only in how they are presented.
  void configure(Rig& r) {
    r.view.configure(
        ViewConfig::resolve(qel_settings::graphics::Graphics{}, kHeadsetEye, 320, 240, 1));
  }
  // Builds one whole frame: clear, camera, viewpoint, primitives, vertical blank. The clear has to
  // come before the primitives, or it would wipe them.
  void push(Rig& r, const std::vector<Primitive>& primitives, bool eye = true) {
    // A new view needs all of video memory before it can draw, so the first trace begins with a
    // whole copy; later ones build on it.
    if (!r.primed) {
      r.builder.upload({0, 0, 1024, 512}, std::vector<std::uint16_t>(1024 * 512));
      r.primed = true;
    }
    // Raising the count here gives each frame its own clear colour, 0x101011 for the first, so
    // that no two are alike, and also moves the clock of now() on.
    r.builder.fill({0, 0, 320, 240}, 0x101010 + ++r.count);
    qel_gpu::trace::Camera c = frame::camera_of(frame::kIdentity, {0, 0, 0}, {0, 0, 400});
    c.around = 1;
    r.builder.camera(c);
    if (eye) r.builder.eye(ViewPoint{kOrigin, kTallRows, kSubject});
    for (const Primitive& p : primitives) r.builder.primitive(p);
    r.builder.vblank();
    r.view.push(r.builder.end());
  }
  // Time follows the pushed frames at 60 a second. Presenting twice without a push therefore
  // happens at the same moment, with the same frame.
  double now(const Rig& r) const { return r.count / 60.0; }
  std::optional<HeadsetPresented> headset(Rig& r, std::span<const HeadsetEye> eyes) {
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    auto p = r.view.present_headset(encoder, kDisplay, "field:1", now(r), eyes);
    // The presenting only records into the encoder; without this submit a picture read back
    // afterwards would not hold the frame.
    queue().submit(encoder.finish());
    return p;
  }
  std::optional<DioramaPresented> diorama(Rig& r, std::span<const DioramaEye> eyes) {
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    auto p = r.view.present_diorama(encoder, kDisplay, "field:1", now(r), eyes, kIdentity4);
    queue().submit(encoder.finish());
    return p;
  }

  std::unique_ptr<Rig> rig_;
};

// Two views get equal traces, one presented to the headset and one to a window. Their counts rise
// together, so clear colours and times agree and the pictures may be compared directly. The second
// frame covers a trace without the whole copy.
TEST_F(Headset, FirstPersonOffGivesTheFlatPictureAsPresentWould) {
  Rig& headset_rig = rig();
  Rig desk{GameView(device(), queue()), TraceBuilder{}, false, 0};
  configure(desk);
  const std::vector<HeadsetEye> eyes{eye_at(-0.032f), eye_at(0.032f)};
  for (int frame = 0; frame < 2; ++frame) {
    const std::vector<Primitive> scene = square(200, 40, 0x0000FF);
    push(headset_rig, scene);
    push(desk, scene);
    const auto h = headset(headset_rig, eyes);
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    const auto p = desk.view.present(encoder, kDisplay, "field:1", now(desk));
    queue().submit(encoder.finish());
    ASSERT_TRUE(h && p);
    EXPECT_TRUE(h->eyes.empty());
    EXPECT_EQ(h->flat.size, p->size);
    EXPECT_EQ(h->flat.moved, p->moved);
    EXPECT_FALSE(h->flat.movie);
    EXPECT_FALSE(headset_rig.view.eyes_presented());
    // Targets for the eyes are made only once eyes are drawn, so a headset showing the flat
    // picture holds none.
    EXPECT_EQ(headset_rig.view.eye_targets(), 0u);
    EXPECT_FALSE(headset_rig.view.eye_texture(0));
    EXPECT_TRUE(qel_render_testkit::same_picture(
        "headset_flat",
        qel_render_testkit::read_picture(gpu(), *headset_rig.view.presented_texture()),
        qel_render_testkit::read_picture(gpu(), *desk.view.presented_texture())));
  }
}

TEST_F(Headset, EyesStandAroundTheCharactersEyeAtItsScale) {
  Rig& r = rig();
  r.view.set_first_person(true);
  r.view.look_around(0.5f, 0.3f);  // the pitch plays no part in the eyes' frame
  push(r, square(200, 40, 0x0000FF));
  // Without eyes nothing is drawn for them, but the pushed trace is taken in, and the base and the
  // looks below are worked out from its viewpoint.
  headset(r, {});
  const std::optional<Base> b = r.view.base(true);
  ASSERT_TRUE(b);
  ASSERT_NEAR(b->height, 160, 1e-2);
  const std::vector<HeadsetEye> eyes{eye_at(-0.032f), eye_at(0.032f)};
  const qel_gpu::trace::VramRect area{0, 0, 320, 240};
  const auto looks = r.view.eye_looks(eyes, area);
  ASSERT_TRUE(looks);
  ASSERT_EQ(looks->size(), 2u);
  // Level axes of the turned character, whose rows are upright: right and forward in x, z.
  const float yaw = b->yaw;
  // At a yaw of 0 right is +x and forward is +z. Up is -y, so the middle row of a look, which
  // points down, is compared with minus `up`.
  const Vec3 right{std::cos(yaw), 0, -std::sin(yaw)};
  const Vec3 forward{std::sin(yaw), 0, std::cos(yaw)};
  const Vec3 up{0, -1, 0};
  const float side = float(r.view.side());
  for (std::size_t i = 0; i < 2; ++i) {
    const frame::Look& l = (*looks)[i];
    // At an eye height of 160 one unit of headset position is 100 world units, so 0.032 to the
    // side becomes 3.2.
    const float along = i == 0 ? -3.2f : 3.2f;
    ASSERT_TRUE(l.pivot);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR((*l.pivot)[k], b->eye[k], 1e-3) << k;
      EXPECT_NEAR(l.eye[k], b->eye[k] + along * right[k], 1e-3) << i << k;
      EXPECT_NEAR(l.rows[0][k], right[k], 1e-5);
      EXPECT_NEAR(l.rows[1][k], -up[k], 1e-5);
      EXPECT_NEAR(l.rows[2][k], forward[k], 1e-5);
    }
    EXPECT_EQ(l.up, up);
    // Pixels divided by the span of the tangents: from -1 to 1 is 2, so 240 rows give 120, and the
    // width counts the columns added on both sides.
    EXPECT_FLOAT_EQ(l.focal[0], (320 + 2 * side) / 2);
    EXPECT_FLOAT_EQ(l.focal[1], 120);
    EXPECT_NEAR(l.near, 5.0f, 1e-4);
    EXPECT_EQ(l.subject, kSubject);
  }
  // A quarter turn of the head to the left: the eye's right is the character's forward.
  HeadsetEye turned = eye_at(0);
  // The angle is half of 90 degrees, as quaternions take it. The factor of 2 makes the length 2 on
  // purpose: the looks must come out the same as for a unit quaternion.
  turned.orientation = {0, 2 * std::sin(0.7853982f), 0, 2 * std::cos(0.7853982f)};
  const auto quarter = r.view.eye_looks(std::span(&turned, 1), area);
  ASSERT_TRUE(quarter);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR((*quarter)[0].rows[0][k], forward[k], 1e-5);
    EXPECT_NEAR((*quarter)[0].rows[2][k], -right[k], 1e-5);
  }

  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    HeadsetEye second;
  };
  HeadsetEye narrow = eye_at(0.032f), flat = eye_at(0.032f), blank = eye_at(0.032f),
             unknown = eye_at(0.032f), nowhere = eye_at(0.032f);
  // A span of zero would divide by zero in the focal length. The next two spans, 0.001 and 0.0005,
  // are above zero and must be refused as well, so a plain test for equality would not do.
  narrow.right = narrow.left;
  flat.up = flat.down + 0.001f;
  blank.right = blank.left + 0.0005f;
  unknown.left = nan;
  // A quaternion of length zero cannot be normalised, so it names no direction.
  nowhere.orientation = {0, 0, 0, 0};
  const Case cases[] = {{"left = right", narrow},
                        {"up = down", flat},
                        {"a sliver", blank},
                        {"no tangent", unknown},
                        {"no orientation", nowhere}};
  for (const Case& c : cases) {
    // The first eye is good each time: one bad eye is enough to refuse the looks of all of them.
    const std::vector<HeadsetEye> pair{eye_at(-0.032f), c.second};
    EXPECT_FALSE(r.view.eye_looks(pair, area)) << c.name;
  }
  EXPECT_FALSE(r.view.eye_looks({}, area));
  // One to four eyes are taken; none at all or a fifth gives no looks.
  EXPECT_TRUE(r.view.eye_looks(std::vector<HeadsetEye>(4, eye_at(0)), area));
  EXPECT_FALSE(r.view.eye_looks(std::vector<HeadsetEye>(5, eye_at(0)), area));

  // A degenerate eye: the frame is shown flat.
  const std::vector<HeadsetEye> degenerate{eye_at(-0.032f), narrow};
  push(r, square(200, 40, 0x0000FF));
  const auto shown = headset(r, degenerate);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->eyes.empty());
  EXPECT_FALSE(r.view.eyes_presented());
}

// The order of the steps matters: two eyes, then three, then two again, where the third target
// must stay while only two pictures are handed out.
TEST_F(Headset, EyeTargetsGrowAndStay) {
  Rig& r = rig();
  r.view.set_first_person(true);
  const std::vector<HeadsetEye> two{eye_at(-0.032f), eye_at(0.032f)};
  const std::vector<HeadsetEye> three{eye_at(-0.032f), eye_at(0), eye_at(0.032f)};
  struct Step {
    const std::vector<HeadsetEye>* eyes;
    std::size_t targets;
  };
  for (const Step& s : {Step{&two, 2}, Step{&three, 3}, Step{&two, 3}}) {
    push(r, square(200, 40, 0x0000FF));
    const auto p = headset(r, *s.eyes);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->eyes.size(), s.eyes->size());
    EXPECT_EQ(r.view.eye_targets(), s.targets);
    EXPECT_TRUE(r.view.eyes_presented());
    EXPECT_TRUE(r.view.eye_texture(s.eyes->size() - 1));
    // Targets count from 0, so this index is one past the last.
    EXPECT_FALSE(r.view.eye_texture(s.targets));
  }
  // The listener takes its pitch from the headset while the eyes are shown.
  r.view.look_around(0, 0.5f);
  const std::optional<Base> b = r.view.base(true);
  const auto listener = r.view.listener_axes();
  ASSERT_TRUE(b && listener);
  EXPECT_EQ(listener->first, b->axes(b->yaw, 0));
  // Shows that the line above can fail: with the pitch of 0.5 set by look_around the axes would be
  // different ones.
  EXPECT_NE(listener->first, b->axes(b->yaw, 0.5f));
}

// The mean x of the pixels that match, or none.
std::optional<float> centre_x(const Picture& p, bool (*matches)(const qel_render_testkit::Pixel&)) {
  double sum = 0;
  std::uint32_t count = 0;
  for (std::uint32_t y = 0; y < p.height; ++y)
    for (std::uint32_t x = 0; x < p.width; ++x)
      if (matches(p.at(x, y))) sum += x, count++;
  // No match is kept apart from a mean of 0, and the division by zero is avoided.
  if (count == 0) return std::nullopt;
  return float(sum / count);
}
// Trace colours carry red in the low byte, so 0x0000FF is the red of the near square and 0xFF0000
// the blue of the interface. An even blend of two colours, about 128 in both, matches none of the
// three tests.
bool reddish(const qel_render_testkit::Pixel& c) { return c[0] > 150 && c[1] < 80 && c[2] < 80; }
bool greenish(const qel_render_testkit::Pixel& c) { return c[1] > 150 && c[0] < 80 && c[2] < 80; }
bool bluish(const qel_render_testkit::Pixel& c) { return c[2] > 150 && c[0] < 80 && c[1] < 80; }

// The eyes stand 20 world units apart. At a focal length of 160 the square 150 ahead shifts by 20
// / 150 x 160, about 21 pixels, and the one 1600 ahead by 2, which leaves room for the bounds
// below.
TEST_F(Headset, EyesSeeNearThingsApartMoreThanFarOnes) {
  Rig& r = rig();
  r.view.set_first_person(true);
  // Apart on the screen, so that neither hides part of the other.
  std::vector<Primitive> scene = square(1600, 240, 0x00FF00, 600);
  for (const Primitive& p : square(150, 14, 0x0000FF, -40)) scene.push_back(p);
  // Covers 8 to 40 both ways, so the pane is read inside it at (20, 20) and well outside it at
  // (200, 200).
  const qel_render_testkit::ScreenCorner corners[] = {{8, 8, 0xFF0000}, {40, 40, 0xFF0000}};
  scene.push_back(qel_render_testkit::interface_primitive(Shape::Rectangle, corners));
  const std::vector<HeadsetEye> eyes{eye_at(-0.1f), eye_at(0.1f)};
  push(r, scene);
  const auto p = headset(r, eyes);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->eyes.size(), 2u);
  const Picture left = qel_render_testkit::read_picture(gpu(), *r.view.eye_texture(0));
  const Picture right = qel_render_testkit::read_picture(gpu(), *r.view.eye_texture(1));
  EXPECT_TRUE(qel_render_testkit::matches_golden(qel_render_testkit::opaque(left),
                                                 QEL_RENDER_GOLDEN_DIR "/headset_left_eye.png"));
  const auto near_left = centre_x(left, reddish), near_right = centre_x(right, reddish);
  const auto far_left = centre_x(left, greenish), far_right = centre_x(right, greenish);
  ASSERT_TRUE(near_left && near_right && far_left && far_right);
  // The left eye sees things further right, the near square most.
  const float near_shift = *near_left - *near_right, far_shift = *far_left - *far_right;
  EXPECT_GT(near_shift, 8.0f);
  EXPECT_GE(far_shift, 0.0f);
  EXPECT_GT(near_shift, far_shift + 6.0f);
  // The interface is drawn only into the pane.
  EXPECT_FALSE(centre_x(left, bluish));
  EXPECT_FALSE(centre_x(right, bluish));
  // While eyes are shown the presented texture is the pane, not the flat picture.
  const Picture pane = qel_render_testkit::read_picture(gpu(), *r.view.presented_texture());
  EXPECT_TRUE(bluish(pane.at(20, 20)));
  EXPECT_EQ(pane.at(20, 20)[3], 255);
  // Coverage in alpha: nothing but the interface.
  EXPECT_EQ(pane.at(200, 200), (qel_render_testkit::Pixel{0, 0, 0, 0}));
  EXPECT_FALSE(centre_x(pane, reddish));
}

TEST_F(Headset, DioramaEasesWithTheFlatPicture) {
  auto owned = std::make_unique<ScriptedDiorama>();
  // Taken before the pointer is moved into the view, which then owns the diorama; good for as long
  // as the rig lives.
  ScriptedDiorama& door = *owned;
  Rig& r = rig(std::move(owned));
  // Their mean is x = 11 and z = 2.5, which rounds to the position (11, 3) expected once the
  // diorama is drawn.
  const std::vector<DioramaEye> eyes{standing_at({10.4f, 0, 2.5f}), standing_at({11.6f, 0, 2.5f})};

  // No view settings: hidden, the flat picture in full.
  door.share = 0;
  door.level = 0.75f;
  push(r, square(200, 40, 0x0000FF));
  auto p = diorama(r, eyes);
  ASSERT_TRUE(p);
  EXPECT_EQ(door.calls, "fallback ease hide ");
  // The scripted share is 0 and its level 0.75, yet the view answers 1 and 0: while the diorama is
  // hidden the script's numbers do not count.
  EXPECT_EQ(p->share, 1.0f);
  EXPECT_EQ(p->level, 0.0f);
  EXPECT_TRUE(p->eyes.empty());
  EXPECT_TRUE(p->flat);
  EXPECT_FALSE(r.view.viewed());

  // The diorama covers the view: no flat picture, and the flat frame forgets it was shown.
  r.view.set_xr_view(XrView{});
  door.calls.clear();
  door.room_space = space_of(kIdentity4);
  // Any texture view would serve, as only the number is looked at. One view against two eyes
  // passed in shows that the pictures come from the diorama and are not counted from the poses.
  door.eye_views = {r.view.frame().view().value()};
  const std::uint64_t before = r.view.frame().preparations;
  push(r, square(200, 40, 0x0000FF));
  p = diorama(r, eyes);
  ASSERT_TRUE(p);
  EXPECT_EQ(door.calls, "fallback ease present ");
  EXPECT_TRUE(door.pictured);
  EXPECT_EQ(door.visibility, 1.0f);
  EXPECT_FALSE(p->flat);
  EXPECT_EQ(p->eyes.size(), 1u);
  EXPECT_EQ(p->share, 0.0f);
  EXPECT_EQ(p->level, 0.75f);
  EXPECT_FALSE(r.view.frame().shown);
  EXPECT_EQ(r.view.frame().preparations, before);
  EXPECT_EQ(r.view.viewed(), (std::pair<std::int32_t, std::int32_t>{11, 3}));

  // Half and half: the same frame is prepared again for the flat picture.
  door.share = 0.5f;
  p = diorama(r, eyes);
  ASSERT_TRUE(p && p->flat);
  // The visibility is what the flat picture's share leaves, 1 - 0.5 here and 1 - 0 before.
  EXPECT_EQ(door.visibility, 0.5f);
  EXPECT_EQ(r.view.frame().preparations, before + 1);

  // On a field with the diorama's settings the listener is the room's.
  const std::optional<ListenerAxes> room = door.room_space->listener_axes();
  ASSERT_TRUE(room);
  EXPECT_EQ(r.view.listener_axes(), room);

  // First person on: the flat picture at once, whatever the scene.
  r.view.set_first_person(true);
  door.calls.clear();
  diorama(r, eyes);
  // The diorama is not asked for a fallback this time: the view decides on Now by itself, and ease
  // answers that with a false flag, so no picture is passed on.
  EXPECT_EQ(door.calls, "ease present ");
  EXPECT_EQ(door.eased_from, Fallback::Now);
  EXPECT_FALSE(door.pictured);
  r.view.set_first_person(false);

  // Settings gone: the diorama resets once.
  door.calls.clear();
  r.view.set_xr_view(std::nullopt);
  r.view.set_xr_view(std::nullopt);
  EXPECT_EQ(door.calls, "reset ");
  EXPECT_FALSE(r.view.listener_axes());
  EXPECT_EQ(r.view.diorama_stats(), (DioramaStats{3, 2}));
}

// All cases run through one view, so a case without a position also has to clear the one left by
// the case before it.
TEST_F(Headset, ViewerPositionIsTheEyesMeanOnTheTable) {
  auto owned = std::make_unique<ScriptedDiorama>();
  ScriptedDiorama& door = *owned;
  Rig& r = rig(std::move(owned));
  r.view.set_xr_view(XrView{});
  door.share = 0.25f;
  door.level = 1;
  Mat4 doubled = kIdentity4;  // the world twice as large in the room
  doubled[0] = doubled[5] = doubled[10] = 2;
  struct Case {
    const char* name;
    std::optional<DioramaSpace> space;
    std::vector<DioramaEye> eyes;
    std::optional<std::pair<std::int32_t, std::int32_t>> viewed;
  };
  // Halves go away from zero, -2.5 to -3, and the height 7 is left out. In the doubled room the
  // mean (12, -30) halves to (6, -15). Far positions stop at 2 to the 24th either way. Without a
  // space, without eyes to average, or with an all-zero matrix that has no inverse, there is no
  // position.
  const std::vector<Case> cases = {
      {"rounded half away",
       space_of(kIdentity4),
       {standing_at({-2.5f, 7, 2.5f})},
       std::pair{-3, 3}},
      {"through the space",
       space_of(doubled),
       {standing_at({10, 0, -30}), standing_at({14, 0, -30})},
       std::pair{6, -15}},
      {"beyond the reach",
       space_of(kIdentity4),
       {standing_at({3e7f, 0, -5e7f})},
       std::pair{16'777'216, -16'777'216}},
      {"no space", std::nullopt, {standing_at({1, 0, 1})}, std::nullopt},
      {"no eyes", space_of(kIdentity4), {}, std::nullopt},
      {"a singular space", space_of(Mat4{}), {standing_at({1, 0, 1})}, std::nullopt},
  };
  for (const Case& c : cases) {
    door.room_space = c.space;
    push(r, square(200, 40, 0x0000FF));
    const auto p = diorama(r, c.eyes);
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ(r.view.viewed(), c.viewed) << c.name;
    EXPECT_EQ(p->share, 0.25f);
  }
  // Not drawn: the position goes.
  door.room_space = space_of(kIdentity4);
  push(r, square(200, 40, 0x0000FF));
  diorama(r, std::vector<DioramaEye>{standing_at({1, 0, 1})});
  ASSERT_TRUE(r.view.viewed());
  // No new frame is pushed: the missing level alone must take the position away.
  door.level.reset();
  diorama(r, std::vector<DioramaEye>{standing_at({1, 0, 1})});
  EXPECT_FALSE(r.view.viewed());
}

// Needs no device, as it only turns settings into numbers: percent and centimetres are divided by
// 100, degrees become radians, and Fixed turns come out as 2.
TEST(XrView, FromTheGraphicsSettings) {
  qel_settings::graphics::Graphics g;
  EXPECT_FALSE(xr_view(g));
  g.xr.view = qel_settings::graphics::HeadsetView::Diorama;
  g.xr.diorama_scale = 250;
  g.xr.diorama_height_cm = -45;
  g.xr.diorama_distance_cm = 60;
  g.xr.diorama_tilt_deg = 90;
  g.xr.diorama_turns = qel_settings::graphics::DioramaTurns::Fixed;
  const auto v = xr_view(g);
  ASSERT_TRUE(v);
  EXPECT_FLOAT_EQ(v->scale, 2.5f);
  EXPECT_FLOAT_EQ(v->height, -0.45f);
  EXPECT_FLOAT_EQ(v->distance, 0.6f);
  EXPECT_NEAR(v->tilt, 1.5707964f, 1e-6);
  EXPECT_EQ(v->turns, 2);
  // The diorama settings are still in place, but with the original renderer chosen they give no
  // view.
  g.renderer = qel_settings::graphics::Renderer::Original;
  EXPECT_FALSE(xr_view(g));
}

}  // namespace
}  // namespace qel_render::enhanced::view
